// The simulated chip behind the box: its memory, information block and lock.
//
// Byte-organised chips have the device range of their catalogue row (flash,
// then data EEPROM). Word-organised chips have the whole 64 Ki-word space,
// since their information block lives in flash above the device range; a
// word is kept as two bytes, high byte first. Every byte erases to the
// row's erased value (device::blankValue). Memory behaves like flash:
// programming only moves bits away from the erased value (AND where it is
// 0xFF, OR where it is 0x00) and only an erase restores them.
// Data-EEPROM bytes written with the EEPROM command are rewritten whole.
//
// The information block of byte-organised chips is its own 64 KiB address
// space (erased 0xFF); the box rewrites an information byte whole. For the
// word-organised family an information address is a word address, and the
// information byte is the word's low byte.
//
// A Chip is plain state with no lock; the Box guards it with its mutex.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "device/device_catalogue.h"

namespace inscribo::sim {

inline constexpr uint32_t kInfoSpace = 0x10000;
inline constexpr uint32_t kWordSpace = 0x10000;

// Where the ring-oscillator trim pair of a row sits in the information
// space: a valid pair holds v at every `value` address and 0xFF - v at
// every `complement` address, with v neither 0x00 nor 0xFF. The addresses
// are those from which the tool's information reads take the pair it judges
// (and bytes 14 and 15 of its plain eight-plus-eight read).
struct TrimLayout {
  std::vector<uint32_t> value;
  std::vector<uint32_t> complement;
};
TrimLayout TrimLayoutOf(const DeviceRecord& row);

class Chip {
 public:
  explicit Chip(const DeviceRecord& row);

  const DeviceRecord& row() const { return *row_; }
  bool wordFamily() const;
  // Program units: bytes of the device range, or words of the word space.
  uint32_t unitCount() const;
  // What an erase leaves in every byte: the row's erased value, the same
  // one the tool's writer, Verify and blank check use.
  uint8_t erasedValue() const { return device::blankValue(*row_); }

  // The memory in byte form (word w at 2w and 2w+1 for the word family).
  const std::vector<uint8_t>& bytes() const { return mem_; }
  // Sets bytes as they are (test set-up, preloading). False when any byte
  // would lie outside; nothing is changed then.
  bool Overwrite(uint32_t byteOffset, std::span<const uint8_t> data);

  // Programs `data` from unit `unit` (two bytes per word for the word
  // family). False, with nothing changed, when it does not fit.
  bool Program(uint32_t unit, std::span<const uint8_t> data);
  // `count` units from `unit`; units past the end read erased. False when
  // `unit` itself is outside.
  bool Read(uint32_t unit, uint32_t count, std::vector<uint8_t>* out) const;
  // Rewrites data-EEPROM bytes; false when any lies outside the EEPROM area.
  bool WriteEeprom(uint32_t address, std::span<const uint8_t> data);

  // Erases units first..last (clipped to the memory) and unlocks. Rows whose
  // erase wipes the information block too (those the tool writes it back
  // for) lose it when the whole device range is erased.
  void Erase(uint32_t first, uint32_t last);
  // Erases memory and information block, and unlocks.
  void EraseAll();

  bool infoByte(uint32_t address, uint8_t* value) const;
  bool setInfoByte(uint32_t address, uint8_t value);
  // Erases the row's information range (infoStart..infoEnd).
  void EraseInfo();
  // Writes the trim pair; `valid` false writes a pair that does not match.
  void WriteTrim(uint8_t value, bool valid);
  bool trimValid() const;

  // (sum of 0xFFFF - word) mod 0x10000 over words 0x1000..lastWord.
  uint16_t WordChecksum(uint32_t lastWord) const;

  bool locked() const { return locked_; }
  void setLocked(bool locked) { locked_ = locked; }

  // The information space of a byte-organised chip; empty for the word
  // family, whose block lives in its memory.
  const std::vector<uint8_t>& infoSpace() const { return info_; }
  // Puts back what a chip of the same row held (bytes(), infoSpace(),
  // locked()). False, with nothing changed, when a size does not fit.
  bool Restore(std::vector<uint8_t> memory, std::vector<uint8_t> info, bool locked);

 private:
  const DeviceRecord* row_;
  std::vector<uint8_t> mem_;
  std::vector<uint8_t> info_;  // byte-organised chips only
  bool locked_ = false;
};

}  // namespace inscribo::sim
