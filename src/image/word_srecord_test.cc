/*
 * Checks ReadWordSRecords with a table of texts, then the record and whole-image formatters, then
 * a save-and-load round trip. Each read case starts from an image whose words are all 0xFFFF and
 * afterwards checks every word in both the word array and its high-byte-first byte pair. A store
 * to the wrong word, or to only one of the two forms, therefore fails. The round trip shows the
 * fixed trailer record ends the reading.
 */
#include "image/word_srecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "image/image_test_util.h"

namespace inscribo {
namespace {

using testing::ImageFor;

struct ReadCase {
  const char* what;
  std::string text;
  // Expected `outcome.highest`, the highest word address read even if nothing was stored there.
  uint32_t highest;
  std::map<uint32_t, uint16_t> stored;  // every word that must differ from 0xFFFF
};

class WordSRecordRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WordSRecordRead, StoresOneWordPerDataRecordWhileAddressesRise) {
  const ReadCase& c = GetParam();
  auto image = ImageFor(23);
  // Filling with 0xFFFF makes an untouched word recognisable; no case expects 0xFFFF to be stored.
  for (uint32_t w = 0; w < kImageWords; ++w) image->StoreWord(w, 0xFFFF);
  std::istringstream in(c.text);
  const WordSRecordReadOutcome outcome = ReadWordSRecords(in, *image);
  EXPECT_EQ(outcome.highest, c.highest);
  for (uint32_t w = 0; w < kImageWords; ++w) {
    const auto want = c.stored.find(w);
    const uint32_t expected = want == c.stored.end() ? 0xFFFF : want->second;
    ASSERT_EQ(image->m_WordImage[w], expected) << "word 0x" << std::hex << w;
    // The byte form holds each word high byte first, at 2w and 2w + 1.
    ASSERT_EQ(image->m_WordImageBytes[2 * w], expected >> 8);
    ASSERT_EQ(image->m_WordImageBytes[2 * w + 1], expected & 0xFF);
  }
}

// Several texts carry checksum 00, which the reader does not check. In "cut short", "S1051001AB"
// reads type 1, address 0x1001 and high byte 0xAB, then finds no low digits, so it raises
// `highest` to 0x1001 but stores nothing. In "non-hex digit", the "S" of "Some" and the stray "S"
// before the line end give no type digit and are skipped; "S10510000G" sets `highest` to 0x1000
// but stores nothing, and the next record at 0x1001 still rises.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordSRecordRead,
    ::testing::Values(
        ReadCase{"header, data, end",
                 "S0030000FC\r\nS10510000203E5\r\nS10510011234A2\r\nS9030000FC\r\n", 0x1001,
                 {{0x1000, 0x0203}, {0x1001, 0x1234}}},
        ReadCase{"lower address ends the reading",
                 "S10510020001E6\r\nS10510010002E6\r\nS10510030003E3\r\n", 0x1002,
                 {{0x1002, 0x0001}}},
        ReadCase{"equal address ends the reading",
                 "S10510020001E6\r\nS10510020002E5\r\n", 0x1002, {{0x1002, 0x0001}}},
        ReadCase{"first record at 0 accepted, second at 0 ends",
                 "S1050000AAAA00\r\nS1050000BBBB00\r\n", 0, {{0x0000, 0xAAAA}}},
        ReadCase{"first at 0, then rising", "S1050000AAAA00\r\nS1050001BBBB00\r\n", 1,
                 {{0x0000, 0xAAAA}, {0x0001, 0xBBBB}}},
        ReadCase{"count 07 loads only the first word", "S10710001234567800\r\n", 0x1000,
                 {{0x1000, 0x1234}}},
        ReadCase{"word 0x0FFF is stored", "S1050FFF0102EA\r\nS10510000304E3\r\n", 0x1000,
                 {{0x0FFF, 0x0102}, {0x1000, 0x0304}}},
        ReadCase{"header skipped anywhere, other types read but not stored",
                 "S10510000001E9\r\nS0030000FC\r\nS20510010002E6\r\nS10510020003E5\r\n",
                 0x1002, {{0x1000, 0x0001}, {0x1002, 0x0003}}},
        ReadCase{"other type below the last address ends the reading",
                 "S10510050001E9\r\nS50510010002E6\r\nS10510060003E5\r\n", 0x1005,
                 {{0x1005, 0x0001}}},
        ReadCase{"type 9 ends, later records ignored",
                 "S10510000001E9\r\nS9030000FC\r\nS10510010002E6\r\n", 0x1000,
                 {{0x1000, 0x0001}}},
        ReadCase{"lower-case digits", "S1051abcdeadbe00\r\n", 0x1ABC, {{0x1ABC, 0xDEAD}}},
        ReadCase{"no end record: stops at the end of the text", "S10510000001E9", 0x1000,
                 {{0x1000, 0x0001}}},
        ReadCase{"cut short by the end of the text", "S10510000001E9\nS1051001AB", 0x1001,
                 {{0x1000, 0x0001}}},
        ReadCase{"non-hex digit ends the number; stray S is no record",
                 "Some text S\r\nS10510000G\r\nS10510010002E6\r\n", 0x1001,
                 {{0x1001, 0x0002}}},
        ReadCase{"garbage only", "hello\r\nworld", 0, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      // Test names may hold only letters, digits and underscores, so the cases are named by index
      // and not by their descriptions.
      return "case" + std::to_string(info.index);
    });

TEST(WordSRecordWrite, RecordLayout) {
  // Checksum of the first record: 0x05 + 0x10 + 0x00 + 0x02 + 0x03 = 0x1A, whose complement's low
  // byte is 0xE5; in the second, 0x05 + 0x2A + 0xBC + 0xDE + 0xAD = 0x276, which gives 0x89, with
  // the address in lower case.
  EXPECT_EQ(FormatWordSRecord(0x1000, 0x02, 0x03), "S10510000203E5");
  EXPECT_EQ(FormatWordSRecord(0x2ABC, 0xDE, 0xAD), "S1052abcDEAD89");
}

TEST(WordSRecordWrite, HeaderOneRecordPerWordTrailerAndEndWithCrLf) {
  auto image = ImageFor(23);  // Velmaris400: words 0x1000..0x2FFF
  image->StoreWord(0x1000, 0x0203);
  const std::string text = FormatWordSRecordImage(image->m_WordImageBytes.data(), 0x3000);
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits only at CRLF; a bare LF left inside a line fails the check below.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    ASSERT_EQ(line.find('\n'), std::string::npos);
    lines.push_back(line);
  }
  // `start` reaches the text's size only when the last CRLF is its final two characters.
  EXPECT_EQ(start, text.size());  // the text ends with a line end
  // Words 0x1000 to 0x2FFF give 0x2000 = 8192 data lines, plus the header, trailer and end
  // records.
  ASSERT_EQ(lines.size(), 8192u + 3);
  EXPECT_EQ(lines[0], "S0030000FC");
  EXPECT_EQ(lines[1], "S10510000203E5");
  EXPECT_EQ(lines[2], "S1051001FFFFEB");
  // The last word is 0x2FFF at index 8192; its checksum is 0x05 + 0x2F + 0xFF + 0xFF + 0xFF =
  // 0x331, whose complement's low byte is 0xCE.
  EXPECT_EQ(lines[8192], "S1052fffFFFFCE");
  EXPECT_EQ(lines[8193], "S1030800f4");
  EXPECT_EQ(lines[8194], "S9030000FC");
}

TEST(WordSRecordRoundTrip, SavedTextLoadsBackAndStopsAtTheTrailer) {
  auto image = ImageFor(48);  // Velmaris500: device end 0x5600
  // w * 3 cut to 16 bits gives each word a different value, so a shifted or skipped record would
  // show.
  for (uint32_t w = 0x1000; w < 0x5600; ++w) image->StoreWord(w, static_cast<uint16_t>(w * 3));
  const std::string text = FormatWordSRecordImage(image->m_WordImageBytes.data(), 0x5600);

  auto back = ImageFor(48);
  // The trailer record "S1030800f4" names word 0x0800, which is below the highest address 0x55FF,
  // so it ends the reading; setting a marker there shows that the trailer's data was not stored.
  back->StoreWord(0x0800, 0x1111);
  std::istringstream in(text);
  const WordSRecordReadOutcome outcome = ReadWordSRecords(in, *back);
  EXPECT_EQ(outcome.highest, 0x55FFu);
  // 0x5600 - 0x1000 = 0x4600 data records, each storing one word.
  EXPECT_EQ(outcome.wordsStored, 0x4600u);
  EXPECT_TRUE(std::equal(image->m_WordImage.begin() + 0x1000, image->m_WordImage.end(),
                         back->m_WordImage.begin() + 0x1000));
  EXPECT_TRUE(std::equal(image->m_WordImageBytes.begin() + 0x2000,
                         image->m_WordImageBytes.end(), back->m_WordImageBytes.begin() + 0x2000));
  EXPECT_EQ(back->m_WordImage[0x0800], 0x1111u);  // "S1030800f4" ended the reading
}

}  // namespace
}  // namespace inscribo
