/*
 * Builds the three texts of a hex-view row. RowAddress numbers the row from the top row, its
 * offset on screen and the addressing divisor, and AddressText pads that number to the digit
 * count. HexText and CharacterText render the row's bytes, and FormatRow joins the three.
 */
#include "hexview/hex_text.h"

#include <cstdio>

namespace inscribo::hexview {

uint32_t RowAddress(const Addressing& addressing, uint32_t topRow, uint32_t screenRow,
                    uint32_t rowLength) {
  const uint32_t divisor = addressing.divisor == 0 ? 1 : addressing.divisor;
  // The product is taken in 64 bits before dividing, so topRow × rowLength cannot wrap. Example
  // with words, base 0x1000, top 3, row 1, length 16: 48 / 2 = 24, plus a step of 8, gives 0x1020.
  const uint64_t first = static_cast<uint64_t>(topRow) * rowLength / divisor;
  const uint64_t step = rowLength / divisor;
  return static_cast<uint32_t>(addressing.base + first + screenRow * step);
}

RowTexts FormatRow(std::span<const uint8_t> bytes, const Addressing& addressing, uint32_t topRow,
                   uint32_t screenRow, uint32_t rowLength) {
  return {AddressText(RowAddress(addressing, topRow, screenRow, rowLength), addressing.digits),
          HexText(bytes), CharacterText(bytes)};
}

std::string AddressText(uint32_t address, unsigned digits) {
  char text[32];
  const int width = static_cast<int>(digits > 31 ? 31 : digits);
  std::snprintf(text, sizeof text, "%0*X", width, static_cast<unsigned>(address));
  return text;
}

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Returning here keeps 3 × 0 - 1 from wrapping the unsigned size.
  if (bytes.empty()) return text;
  text.resize(3 * bytes.size() - 1, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[3 * i] = kDigits[bytes[i] >> 4];
    text[3 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

char CharacterOf(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

std::string CharacterText(std::span<const uint8_t> bytes) {
  std::string text(bytes.size(), '.');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = CharacterOf(bytes[i]);
  return text;
}

}  // namespace inscribo::hexview
