// Row texts of the hex view: addresses, hex digits and characters.
#include "hexview/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace inscribo::hexview {
namespace {

// Addresses are zero-padded to the digit count. An address that needs more digits prints whole,
// and a width above 31 is cut to 31.
TEST(HexTextTest, AddressesWithTheirDigits) {
  EXPECT_EQ(AddressText(0x1234, 8), "00001234");
  EXPECT_EQ(AddressText(0xABCDEF01, 8), "ABCDEF01");
  EXPECT_EQ(AddressText(0x12345, 4), "12345");  // wider than its digits: whole
  EXPECT_EQ(AddressText(0x1, 0), "1");
  EXPECT_EQ(AddressText(0x1, 200).size(), 31u);  // at most 31 characters
}

// Word addressing halves the byte offset: top 3, row 1 is (48 + 16) / 2 = 0x20 words past 0x1000.
// Byte addressing with base 0x2000 and top row 1 gives 0x2010.
TEST(HexTextTest, RowAddressesCountBytesOrWords) {
  const Addressing bytes{0, 1, 8};
  const Addressing words{0x1000, 2, 8};
  struct Case {
    const Addressing& addressing;
    uint32_t top, row, rowLength, address;
  } const cases[] = {
      {bytes, 0, 0, 16, 0x00},   {bytes, 0, 2, 16, 0x20},    {bytes, 5, 1, 16, 0x60},
      {words, 0, 0, 16, 0x1000}, {words, 0, 1, 16, 0x1008},  {words, 0, 2, 16, 0x1010},
      {words, 3, 1, 16, 0x1020}, {Addressing{0x2000, 1, 8}, 1, 0, 16, 0x2010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowAddress(c.addressing, c.top, c.row, c.rowLength), c.address)
        << c.top << "/" << c.row;
  }
}

TEST(HexTextTest, HexDigitsAndCharacters) {
  const std::vector<uint8_t> bytes{0x41, 0x20, 0x00, 0x7F, 0x80, 0xFF, 0x7E, 0x0A, 0x61};
  // Nine bytes give 9 × 3 - 1 = 26 characters of hex.
  EXPECT_EQ(HexText(bytes), "41 20 00 7F 80 FF 7E 0A 61");
  EXPECT_EQ(CharacterText(bytes), "A ....~.a");
  EXPECT_EQ(HexText({}), "");
  EXPECT_EQ(CharacterText({}), "");
  // Checks every byte value against the printable range 0x20..0x7E.
  for (int b = 0; b < 256; ++b) {
    const char c = CharacterOf(static_cast<uint8_t>(b));
    EXPECT_EQ(c, b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.') << b;
  }
}

}  // namespace
}  // namespace inscribo::hexview
