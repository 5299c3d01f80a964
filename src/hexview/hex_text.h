// The texts of the hex view's rows: an address, the bytes as two upper-case
// hex digits each, and the bytes as characters. The view paints them and the
// command line's dump prints them, so a terminal shows an image as the
// window does.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace inscribo::hexview {

// How a row's first byte is numbered: `base` is the address of the buffer's
// first byte; `divisor` is 2 where the address counts 16-bit words and each
// byte of the row is half a word (the word-organised family), else 1.
struct Addressing {
  uint32_t base = 0;
  uint32_t divisor = 1;
  unsigned digits = 8;
};

// The address shown on screen row `screenRow` when `topRow` is the first row
// shown: the top row's first byte divided by the divisor, plus a row's
// length divided by it for every row below.
uint32_t RowAddress(const Addressing& addressing, uint32_t topRow, uint32_t screenRow,
                    uint32_t rowLength);
// The three texts of one row.
struct RowTexts {
  std::string address;
  std::string hex;
  std::string characters;
};
// Row texts of `bytes` (one row's worth, the last row may be shorter) shown
// as screen row `screenRow` below top row `topRow`.
RowTexts FormatRow(std::span<const uint8_t> bytes, const Addressing& addressing, uint32_t topRow,
                   uint32_t screenRow, uint32_t rowLength);

// "%0*X" of the address with `digits` digits, at most 31 characters.
std::string AddressText(uint32_t address, unsigned digits);
// "41 42 FF": two digits a byte, a blank between bytes.
std::string HexText(std::span<const uint8_t> bytes);
// A byte of 0x20..0x7E as itself, every other as '.'.
char CharacterOf(uint8_t byte);
std::string CharacterText(std::span<const uint8_t> bytes);

}  // namespace inscribo::hexview
