/*
 * Table tests of ImageFileWarnings, one table per file format. Each case is a whole file text and
 * the exact list of warnings, in their fixed order. Line numbers in the expected text count from
 * 1, with CRLF line ends treated the same as LF. Row looks a catalogue row up by its name.
 */
#include "image/image_warnings.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

const DeviceRecord& Row(const char* name) { return device::row(*device::findByName(name)); }

using Warnings = std::vector<std::string>;

TEST(ImageFileWarnings, IntelHexFindingsOneWarningPerKind) {
  // A valid data record of four bytes at address 0, so any warning in a case comes from the other
  // lines.
  const std::string good = ":0400000002A5FF5BFB\n";
  const std::string end = ":00000001FF\n";
  struct Case {
    std::string name;
    std::string text;
    Warnings warnings;
  };
  const Case cases[] = {
      {"clean", good + end, {}},
      {"crlf and a harmless upper address of 0", ":020000040000FA\r\n" + good + end, {}},
      {"checksum", ":0400000002A5FF5BFA\n" + good + ":0400100002A5FF5B00\n" + end,
       {"record checksum wrong on 2 lines (first: line 1)"}},
      {"not hex", good + "garbage\n:04001000G2A5FF5BEB\n" + end,
       {"characters that are not hex digits on 2 lines (first: line 2)"}},
      {"cut short", ":0400000002A5FF\n" + good + end,
       {"record length does not match its byte count on 1 line (first: line 1)"}},
      {"extended", ":020000040001F9\n" + good + ":020000021000EC\n" + end,
       {"extended-address record ignored (its data is taken at 16-bit addresses) on 2 lines "
        "(first: line 1)"}},
      {"after end", good + end + good,
       {"records after the end of the file's data ignored on 1 line (first: line 3)"}},
      {"no end", good, {"no end record: the file may be cut short"}},
      {"empty", end, {"the image holds no data"}},
      {"nothing at all", "", {"the image holds no data"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageFileWarnings(c.text, Row("QZ3xxK")), c.warnings) << c.name;
  }
}

TEST(ImageFileWarnings, WordSRecordFindings) {
  // Records as Save writes them: header, data, trailer, end.
  const std::string head = "S0030000FC\r\n";
  // Two data records at word addresses 0x1000 and 0x1001, rising and inside the device.
  const std::string data = "S10510000203E5\r\nS10510011234A3\r\n";
  const std::string tail = "S1030800f4\r\nS9030000FC\r\n";
  struct Case {
    std::string name;
    std::string text;
    Warnings warnings;
  };
  const Case cases[] = {
      {"clean", head + data + tail, {}},
      {"checksum", head + "S10510000203E6\r\n" + tail,
       {"record checksum wrong on 1 line (first: line 2)"}},
      {"below the device", head + "S10500100203E5\r\n" + data + tail,
       {"data outside the device dropped on 1 line (first: line 2)"}},
      {"falling address", head + data + "S10510000203E5\r\n" + tail,
       {"records after the end of the file's data ignored on 1 line (first: line 4)"}},
      {"not hex", head + "S1051000020XE5\r\n" + data + tail,
       {"characters that are not hex digits on 1 line (first: line 2)"}},
      {"no data", head + tail, {"the image holds no data"}},
      {"no end", head + data, {"no end record: the file may be cut short"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageFileWarnings(c.text, Row("Velmaris400")), c.warnings) << c.name;
  }
}

}  // namespace
}  // namespace inscribo
