/*
 * Checks the two image readers and the file loader against small hand-made images: good records
 * must land at the addresses they name, with everything else left at the chip's erased value, and
 * each bad record must be refused with the expected "line N: ..." message while the chip stays
 * untouched.
 */
#include "sim/image_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace inscribo::sim {
namespace {

// Looks up a catalogue row by its exact name; the found index is dereferenced unchecked, so the
// name must exist in the catalogue.
const DeviceRecord& Row(const char* name) { return device::row(*device::findByName(name)); }

// Covers CRLF endings, leading spaces, an extended-address record of zero, the last byte of a
// 0x4000-byte device and the end-of-file record.
TEST(ImageLoaderTest, IntelHexRecordsLandAtTheirAddresses) {
  Chip chip(Row("QZ3xxK"));
  LoadResult r = LoadIntelHex(
      ":03001000010203E7\r\n"
      ":020000040000FA\n"
      "  :013FFF00AA17\n"
      ":00000001FF\n",
      &chip);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(chip.bytes()[0x10], 0x01);
  EXPECT_EQ(chip.bytes()[0x12], 0x03);
  // The data record carried three bytes from 0x10, so 0x13 keeps the erased value 0xFF.
  EXPECT_EQ(chip.bytes()[0x13], 0xFF);
  EXPECT_EQ(chip.bytes()[0x3FFF], 0xAA);
}

TEST(ImageLoaderTest, BadIntelHexIsRejectedWithItsLineAndLoadsNothing) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {":03001000010203E8\n", "line 1: checksum mismatch"},
      {":0300100001020\n", "line 1: not a record of hex digit pairs"},
      {":03001000010G03E7\n", "line 1: not a record of hex digit pairs"},
      {"03001000010203E7\n", "line 1: a record must start with ':'"},
      {":04001000010203E6\n", "line 1: the count does not match the record length"},
      {":02400000AAAA6A\n", "line 1: data at 0x4000 lie outside the device (end 0x4000)"},
      {":020000040001F9\n:0100000000FF\n", "line 2: data at 0x10000 lie outside the device (end 0x4000)"},
      {":00000001FF\n:0100000000FF\n", "line 2: text after the end-of-file record"},
      {":0100000700F8\n", "line 1: unknown record type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Chip chip(Row("QZ3xxK"));
    const std::string good = ":0100200011CE\n";
    // A good record comes first so the test can see that records before the bad line are not
    // applied either.
    LoadResult r = LoadIntelHex(good + c.text, &chip);
    EXPECT_FALSE(r.ok);
    // The good record comes first, so every line number moves by one.
    std::string expected = c.error;
    expected[5] = static_cast<char>(expected[5] + 1);
    EXPECT_EQ(r.error, expected);
    EXPECT_EQ(chip.bytes()[0x20], 0xFF) << "nothing is loaded from a bad file";
  }
}

// The record at word address 0x1000 lands at byte address 0x2000, high byte first; a record with
// no data words and lowercase hex digits is accepted.
TEST(ImageLoaderTest, WordRecordsCarryWordsAtWordAddresses) {
  Chip chip(Row("Velmaris400"));
  LoadResult r = LoadWordSRecords(
      "S0030000FC\r\nS10510000203E5\r\nS1030800f4\r\nS9030000FC\r\n", &chip);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(chip.bytes()[0x2000], 0x02);
  EXPECT_EQ(chip.bytes()[0x2001], 0x03);
  EXPECT_EQ(chip.bytes()[0x2002], 0xFF);
}

TEST(ImageLoaderTest, BadWordRecordsAreRejected) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"S10510000203E6\n", "line 1: checksum mismatch"},
      {"S2060010000203E4\n", "line 1: only S0, S1 and S9 records belong in a word file"},
      {"S1070010000203E4\n", "line 1: the count does not match the record length"},
      {"S10510000G03E5\n", "line 1: not a record of hex digit pairs"},
      {"S104100002E9\n", "line 1: a word record carries whole words"},
      {"X10510000203E5\n", "line 1: a record must start with 'S'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Chip chip(Row("Velmaris400"));
    LoadResult r = LoadWordSRecords(c.text, &chip);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(ImageLoaderTest, FileErrorsNameTheFile) {
  Chip chip(Row("QZ3xxK"));
  LoadResult missing = LoadImageFile("/nonexistent/image.hex", &chip);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "cannot open /nonexistent/image.hex");

  const std::string path = ::testing::TempDir() + "loader_test.hex";
  std::ofstream(path) << ":03001000010203E8\n";
  LoadResult bad = LoadImageFile(path, &chip);
  // File errors carry the path and ": " in front of the reader's own message.
  EXPECT_EQ(bad.error, path + ": line 1: checksum mismatch");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace inscribo::sim
