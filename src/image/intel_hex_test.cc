/*
 * Checks the Intel HEX reader and writer against hand-made record texts. A parameterised table
 * gives ReadIntelHexRecords one text per case. It then compares the outcome and every byte of a
 * 0xEE-filled destination with the expected stores. Separate cases cover a short destination, the
 * five-digit variant with its record limit, and the exact text of single records and whole images.
 * A write-then-read round trip closes the file, and Record builds correctly summed lines for the
 * long variant text.
 */
#include "image/intel_hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace inscribo {
namespace {

// One reader case: the input text, whether the address-0 format check is on, and the expected
// highest address, fault flag and stored bytes.
struct ReadCase {
  const char* what;
  std::string text;
  bool formatCheck;
  uint32_t highest;
  bool formatFault;
  std::map<uint32_t, uint8_t> stored;  // every byte that must differ from the 0xEE fill
};

class IntelHexRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IntelHexRead, StoresDataRecordsOnly) {
  const ReadCase& c = GetParam();
  // A 0x20000-byte destination filled with 0xEE, so any byte the reader writes outside `stored`
  // shows up in the full scan below.
  std::vector<uint8_t> memory(0x20000, 0xEE);
  std::istringstream in(c.text);
  IntelHexReadOptions options;
  options.formatCheck = c.formatCheck;
  const IntelHexReadOutcome outcome = ReadIntelHexRecords(in, memory, options);
  EXPECT_EQ(outcome.highest, c.highest);
  EXPECT_EQ(outcome.formatFault, c.formatFault);
  // Scans every address, not just the expected ones, so a stray store anywhere fails and reports
  // its address.
  for (uint32_t a = 0; a < memory.size(); ++a) {
    const auto want = c.stored.find(a);
    const uint8_t expected = want == c.stored.end() ? 0xEE : want->second;
    ASSERT_EQ(memory[a], expected) << "address 0x" << std::hex << a;
  }
}

// Data field of a 16-byte record holding 0x00..0x0F; in the first case its checksum is 0x100 -
// ((0x10 + 120) & 0xFF) = 0x78.
const std::string kSixteen = "000102030405060708090A0B0C0D0E0F";
// Expected stores for n bytes counting up from 0 at consecutive addresses starting at `from`.
std::map<uint32_t, uint8_t> Counting(uint32_t from, int n) {
  std::map<uint32_t, uint8_t> m;
  for (int i = 0; i < n; ++i) m[from + i] = static_cast<uint8_t>(i);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntelHexRead,
    ::testing::Values(
        ReadCase{"sixteen bytes at 0", ":10000000" + kSixteen + "78\n:00000001FF\n", false,
                 0x0F, false, Counting(0, 16)},
        ReadCase{"three bytes at 0x10", ":03001000010203E7\r\n:00000001FF\r\n", false, 0x12,
                 false, {{0x10, 1}, {0x11, 2}, {0x12, 3}}},
        ReadCase{"lower-case digits, blanks between records",
                 "  :02fffe00abcd89 \r\n\r\n:00000001ff", false, 0xFFFF, false,
                 {{0xFFFE, 0xAB}, {0xFFFF, 0xCD}}},
        ReadCase{"later record overwrites, any order",
                 ":0100200011CE\n:0100100022CD\n:0100200033AC\n:00000001FF\n", false, 0x20,
                 false, {{0x10, 0x22}, {0x20, 0x33}}},
        ReadCase{"extended address records change nothing but count for the range",
                 ":020000040000FA\n:020000021000EC\n:0100050044B6\n:00000001FF\n", false, 5,
                 false, {{5, 0x44}}},
        ReadCase{"type 04 at 0000 with byte 00 is a format fault",
                 ":020000040000FA\n:0100000002FD\n:00000001FF\n", true, 1, true, {{0, 2}}},
        ReadCase{"byte 0 is 0x02: no fault", ":0100000002FD\n:00000001FF\n", true, 0, false,
                 {{0, 2}}},
        ReadCase{"byte 0 is 0xFF: fault", ":01000000FF00\n:00000001FF\n", true, 0, true,
                 {{0, 0xFF}}},
        ReadCase{"byte 0 is 0xFF, check off", ":01000000FF00\n:00000001FF\n", false, 0,
                 false, {{0, 0xFF}}},
        ReadCase{"nothing at address 0: no fault", ":0100010011ED\n:00000001FF\n", true, 1,
                 false, {{1, 0x11}}},
        ReadCase{"end record ends the text", ":00000001FF\n:0100010011ED\n", false, 0, false,
                 {}},
        ReadCase{"no end record: stops at the end of the text", ":0100010011ED", false, 1,
                 false, {{1, 0x11}}},
        ReadCase{"record cut short by the end of the text", ":10000000AABB", false, 0x0F,
                 false, {{0, 0xAA}, {1, 0xBB}}},
        ReadCase{"record cut short by a line end: nothing invented",
                 ":04000000AABB\n:01000300CC30\n", false, 3, false,
                 {{0, 0xAA}, {1, 0xBB}, {3, 0xCC}}},
        ReadCase{"non-hex digit ends the number, next record still read",
                 ":02000000AZ12\n:0100010011ED\n", false, 1, false, {{0, 0x0A}, {1, 0x11}}},
        ReadCase{"record start inside a damaged record is found again",
                 ":0G:0100010011ED\n", false, 1, false, {{1, 0x11}}},
        ReadCase{"empty data record at address 0 covers nothing", ":0000000000\n:00000001FF\n",
                 false, 0, false, {}},
        ReadCase{"garbage only", "hello\r\nworld\r\n", false, 0, false, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      // Parameter names may hold only letters, digits and underscores, so the spaced descriptions
      // cannot serve and the index does.
      return "case" + std::to_string(info.index);
    });

TEST(IntelHexReadBounds, AddressesBeyondTheDestinationAreNotStored) {
  std::vector<uint8_t> memory(16, 0xEE);
  // The 4-byte record at 0x0E covers 0x0E..0x11. The highest address counts all four (0x11), while
  // only 14 and 15 fit in the 16-byte destination.
  std::istringstream in(":04000E0011223344F0\n:00000001FF\n");
  const IntelHexReadOutcome outcome = ReadIntelHexRecords(in, memory, {});
  EXPECT_EQ(outcome.highest, 0x11u);
  EXPECT_EQ(memory[14], 0x11);
  EXPECT_EQ(memory[15], 0x22);
}

// Record text with a correct checksum; `high` is written with `highDigits`.
std::string Record(uint32_t high, int highDigits, uint32_t low, uint32_t type,
                   std::vector<uint8_t> data) {
  char field[16];
  std::string r = ":";
  std::snprintf(field, sizeof field, "%2.2X", static_cast<unsigned>(data.size()));
  r += field;
  // "%0*X" takes the digit count from the argument, so a high part of 0x123 is written as "123"
  // and 0x00 with two digits as "00".
  std::snprintf(field, sizeof field, "%0*X", highDigits, high);
  r += field;
  std::snprintf(field, sizeof field, "%2.2X%2.2X", low, type);
  r += field;
  // Adds count, high, low, type and data as whole values; only the low byte of this sum enters the
  // checksum.
  uint32_t sum = static_cast<uint32_t>(data.size()) + high + low + type;
  for (uint8_t b : data) {
    std::snprintf(field, sizeof field, "%2.2X", b);
    r += field;
    sum += b;
  }
  // The outer mask turns a sum whose low byte is 0 into checksum 00 instead of 0x100.
  std::snprintf(field, sizeof field, "%2.2X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return r + field;
}

TEST(IntelHexFiveDigitVariant, HighPartGrowsAfter4096RecordsAndReadingStopsAt8192) {
  std::string text;
  // The first 4096 records keep two-digit high parts, and each stores 0x01 at address 0.
  for (uint32_t i = 0; i < 4096; ++i) text += Record(0x00, 2, 0x00, 0, {0x01});
  text += Record(0x123, 3, 0x45, 0, {0xAB});  // record 4097: address 0x12345
  text += Record(0x200, 3, 0x00, 0, {0xCD});  // 0x20000: beyond the byte image
  // Records 4099..8192 each store 0x02 at address 1, so memory[1] shows they were read with
  // three-digit high parts.
  for (uint32_t i = 4099; i <= 8192; ++i) text += Record(0x000, 3, 0x01, 0, {0x02});
  text += Record(0x000, 3, 0x02, 0, {0x03});  // record 8193: not read
  text += Record(0x000, 2, 0x00, 1, {});

  std::vector<uint8_t> memory(0x20000, 0xEE);
  std::istringstream in(text);
  IntelHexReadOptions options;
  options.fiveDigitVariant = true;
  const IntelHexReadOutcome outcome = ReadIntelHexRecords(in, memory, options);
  // The 8193rd record is counted, but its byte at 0x0002 is not stored, and the end record after
  // it is never reached.
  EXPECT_EQ(outcome.records, 8193u);
  EXPECT_FALSE(outcome.endRecordSeen);
  // The record at 0x20000 sets the highest address (0x20000 + 1 - 1), even though its byte lies
  // past the destination.
  EXPECT_EQ(outcome.highest, 0x20000u);
  EXPECT_EQ(memory[0x12345], 0xAB);
  EXPECT_EQ(memory[0x0001], 0x02);
  EXPECT_EQ(memory[0x0002], 0xEE);

  // Without the variant the same text is read with two-digit high parts: the
  // three-digit records are misread (their type field is off by one digit,
  // so nothing is stored) and the record limit does not apply.
  std::fill(memory.begin(), memory.end(), 0xEE);
  std::istringstream again(text);
  const IntelHexReadOutcome plain = ReadIntelHexRecords(again, memory, {});
  EXPECT_TRUE(plain.endRecordSeen);
  // 8193 data records plus the end record, since no limit applies here.
  EXPECT_EQ(plain.records, 8194u);
  EXPECT_EQ(memory[0x12345], 0xEE);
  EXPECT_EQ(memory[0x0001], 0xEE);
  // Only the two-digit records, all at address 0, still store.
  EXPECT_EQ(memory[0x0000], 0x01);
}

TEST(IntelHexWrite, RecordsCarryUpperCaseDigitsAndTwosComplementChecksum) {
  const uint8_t ff[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Sixteen 0xFF bytes: 0x10 + 16 × 0xFF = 0x1000, whose low byte 0 gives checksum 00.
  EXPECT_EQ(FormatIntelHexRecord(0, ff, 16), ":10000000" + std::string(32, 'F') + "00");
  const uint8_t three[] = {1, 2, 3};
  EXPECT_EQ(FormatIntelHexRecord(0x10, three, 3), ":03001000010203E7");
  const uint8_t ab[] = {0xAB, 0xCD};
  // 0x02 + 0xFF + 0xFE + 0xAB + 0xCD = 0x377, and 0x100 - 0x77 = 0x89.
  EXPECT_EQ(FormatIntelHexRecord(0xFFFE, ab, 2), ":02FFFE00ABCD89");
}

TEST(IntelHexWrite, WholeRangeIn16ByteRecordsWithLineFeeds) {
  std::vector<uint8_t> image(0x3000, 0xFF);
  const std::string text = FormatIntelHexImage(image.data(), 0x3000);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // 0x3000 / 16 = 768 full records, the last one at 0x2FF0.
  ASSERT_EQ(all.size(), 769u);  // 768 data records and the end record
  EXPECT_EQ(all[0], ":10000000" + std::string(32, 'F') + "00");
  EXPECT_EQ(all[767].substr(0, 9), ":102FF000");
  EXPECT_EQ(all[768], ":00000001FF");
  EXPECT_EQ(text.back(), '\n');
}

TEST(IntelHexWrite, ShorterLastRecord) {
  std::vector<uint8_t> image(0x15, 0x00);
  image[0x14] = 0x5A;
  // 0x15 bytes make one 16-byte record (checksum 0x100 - 0x10 = F0) and a 5-byte one at 0x10,
  // where 0x05 + 0x10 + 0x5A = 0x6F gives checksum 0x91.
  EXPECT_EQ(FormatIntelHexImage(image.data(), 0x15),
            ":10000000" + std::string(32, '0') + "F0\n"
            ":05001000000000005A91\n"
            ":00000001FF\n");
}

TEST(IntelHexRoundTrip, WrittenTextReadsBackUnchanged) {
  std::vector<uint8_t> image(0x4000);
  // The pattern changes with both the low and the high address byte, so a record written or read
  // at the wrong address shows up as a mismatch.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  const std::string text = FormatIntelHexImage(image.data(), 0x4000);
  std::vector<uint8_t> back(0x20000, 0xEE);
  std::istringstream in(text);
  const IntelHexReadOutcome outcome = ReadIntelHexRecords(in, back, {});
  EXPECT_TRUE(outcome.endRecordSeen);
  EXPECT_EQ(outcome.highest, 0x3FFFu);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), back.begin()));
  // The byte just past deviceEnd keeps its fill, so the writer covers no more than the image.
  EXPECT_EQ(back[0x4000], 0xEE);
}

}  // namespace
}  // namespace inscribo
