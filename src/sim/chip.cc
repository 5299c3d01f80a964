/*
 * Models a chip's memory, information bytes and lock for the simulated box, with flash-like
 * programming where bits only move away from the row's erased value. Byte-organised rows keep
 * device memory in mem_ and a separate information space in info_. Word-organised rows keep the
 * whole word space in mem_, two bytes per word with the high byte first, and store each
 * information byte as a word's low byte there. TrimLayoutOf tells WriteTrim and trimValid which
 * information addresses carry the trim pair. Erase and EraseAll reset memory to the erased value
 * and clear the lock.
 */
#include "sim/chip.h"

#include <algorithm>

namespace inscribo::sim {

// Word rows keep the pair at infoStart+14 and infoStart+15. Byte rows start from the block's last
// two addresses and add extra addresses chosen by device id or family code. Every path leaves at
// least one value address, which trimValid relies on when it reads value.front().
TrimLayout TrimLayoutOf(const DeviceRecord& row) {
  const uint32_t end = row.infoEnd;
  if (device::isWordFamily(row)) return {{row.infoStart + 14}, {row.infoStart + 15}};
  // The tool's plain read takes its bytes 14 and 15 from the last two
  // addresses of the block; the page reads judge the pairs added per row.
  TrimLayout t{{end - 1}, {end}};
  switch (row.deviceId) {
    case 32: t.value.push_back(0x08); t.complement.push_back(0x09); return t;
    case 59: case 62: case 65: case 67:
      t.value.push_back(0x02); t.complement.push_back(0x03); return t;
    case 60: case 64: t.value.push_back(0x00); t.complement.push_back(0x01); return t;
    case 50: t.value.push_back(0x04); t.complement.push_back(0x05); return t;
    // Eight-plus-eight page reads of 0x00..0x16: bytes 14, 15 are 0x15, 0x16.
    case 66: case 69: case 70:
      t.value.push_back(0x15); t.complement.push_back(0x16); return t;
    // Byte 14 joins the high nibble of 0x17 to the low nibble of 0x16;
    // byte 15 is the byte at 0x100.
    case 68: t.value.push_back(0x16); t.value.push_back(0x17); return t;
    default: break;
  }
  if (row.familyCode == 0x10) t.complement.push_back(end - 2);  // byte 13 equals byte 15
  if (row.familyCode == 0x17) {
    t.value.push_back(0x0A);
    t.complement.push_back(0x0B);
  }
  return t;
}

// Word rows get 2 * kWordSpace bytes and no separate info_. Byte rows get deviceEnd() bytes plus a
// 64 KiB information space that starts at FF, whatever the row's erased value.
Chip::Chip(const DeviceRecord& row) : row_(&row) {
  if (wordFamily()) {
    mem_.assign(2 * kWordSpace, erasedValue());
  } else {
    mem_.assign(row.deviceEnd(), erasedValue());
    info_.assign(kInfoSpace, 0xFF);
  }
}

bool Chip::wordFamily() const { return device::isWordFamily(*row_); }

uint32_t Chip::unitCount() const {
  return wordFamily() ? kWordSpace : static_cast<uint32_t>(mem_.size());
}

// The size subtraction happens only after byteOffset is known to fit, so a large offset cannot
// wrap the arithmetic.
bool Chip::Overwrite(uint32_t byteOffset, std::span<const uint8_t> data) {
  if (byteOffset > mem_.size() || data.size() > mem_.size() - byteOffset) return false;
  std::copy(data.begin(), data.end(), mem_.begin() + byteOffset);
  return true;
}

// Unit is a word address on word rows, so data must hold whole words. The first byte is computed
// in 64 bits so that a unit near 0xFFFFFFFF times 2 cannot overflow. Example: a word row, unit
// 0x1000 and 4 bytes cover bytes 0x2000..0x2003.
bool Chip::Program(uint32_t unit, std::span<const uint8_t> data) {
  const uint32_t width = wordFamily() ? 2 : 1;
  if (data.size() % width != 0) return false;
  const uint64_t first = static_cast<uint64_t>(unit) * width;
  if (first > mem_.size() || data.size() > mem_.size() - first) return false;
  const bool erasedHigh = erasedValue() == 0xFF;
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t at = first + i;
    // The erased value picks the operation: AND on an FF chip, OR on a 00 chip. Programming 0F and
    // then F0 leaves 00 on the first and FF on the second.
    mem_[at] = erasedHigh ? (mem_[at] & data[i]) : (mem_[at] | data[i]);
  }
  return true;
}

// Only the first unit is range-checked. Units past mem_ are filled with the erased value, so a
// read always yields count times width bytes, and count 0 yields an empty vector.
bool Chip::Read(uint32_t unit, uint32_t count, std::vector<uint8_t>* out) const {
  if (unit >= unitCount()) return false;
  const uint32_t width = wordFamily() ? 2 : 1;
  out->clear();
  for (uint64_t u = unit; u < static_cast<uint64_t>(unit) + count; ++u) {
    for (uint32_t k = 0; k < width; ++k) {
      const uint64_t at = u * width + k;
      out->push_back(at < mem_.size() ? mem_[at] : erasedValue());
    }
  }
  return true;
}

// EEPROM lies between flashSize and deviceEnd on byte rows. Unlike Program, the bytes are copied
// whole, so bits can rise again.
bool Chip::WriteEeprom(uint32_t address, std::span<const uint8_t> data) {
  if (wordFamily() || address < row_->flashSize || address > row_->deviceEnd() ||
      data.size() > row_->deviceEnd() - address) {
    return false;
  }
  std::copy(data.begin(), data.end(), mem_.begin() + address);
  return true;
}

// Units at or past unitCount are skipped, which clips a last beyond the memory. When first is
// greater than last, nothing is erased but the chip is still unlocked.
void Chip::Erase(uint32_t first, uint32_t last) {
  const uint32_t width = wordFamily() ? 2 : 1;
  for (uint64_t u = first; u <= last && u < unitCount(); ++u) {
    for (uint32_t k = 0; k < width; ++k) {
      const uint64_t at = u * width + k;
      mem_[at] = erasedValue();
    }
  }
  locked_ = false;
  // Rows with restoreInfo 1 lose the information block only when the range starts at 0 and reaches
  // deviceEnd. The +1 is done in 64 bits so that a last of 0xFFFFFFFF cannot wrap.
  if (row_->restoreInfo == 1 && first == 0 && uint64_t{last} + 1 >= row_->deviceEnd()) {
    EraseInfo();
  }
}

// EraseInfo runs here whatever restoreInfo says, so the row's information range is always cleared.
void Chip::EraseAll() {
  Erase(0, unitCount() - 1);
  EraseInfo();
}

bool Chip::infoByte(uint32_t address, uint8_t* value) const {
  if (address >= kInfoSpace) return false;
  *value = wordFamily() ? mem_[2 * address + 1] : info_[address];
  return true;
}

bool Chip::setInfoByte(uint32_t address, uint8_t value) {
  if (address >= kInfoSpace) return false;
  if (wordFamily()) {
    // The high byte is set to FF, so a word read shows FFvv, as in the FF7AFF85 read of the
    // word-chip test.
    mem_[2 * address] = 0xFF;
    mem_[2 * address + 1] = value;
  } else {
    info_[address] = value;
  }
  return true;
}

void Chip::EraseInfo() {
  // The loop is clipped to kInfoSpace, so an infoEnd beyond the space cannot index past info_ or
  // the word memory.
  for (uint32_t a = row_->infoStart; a <= row_->infoEnd && a < kInfoSpace; ++a) {
    if (wordFamily()) {
      mem_[2 * a] = 0xFF;
      mem_[2 * a + 1] = 0xFF;
    } else {
      info_[a] = 0xFF;
    }
  }
}

void Chip::WriteTrim(uint8_t value, bool valid) {
  const TrimLayout t = TrimLayoutOf(*row_);
  // An invalid pair writes the value at the complement addresses as well. It can never pass
  // trimValid, since no byte equals 0xFF minus itself (0xFF is odd).
  const uint8_t complement = valid ? static_cast<uint8_t>(0xFF - value) : value;
  for (uint32_t a : t.value) setInfoByte(a, value);
  for (uint32_t a : t.complement) setInfoByte(a, complement);
}

bool Chip::trimValid() const {
  const TrimLayout t = TrimLayoutOf(*row_);
  uint8_t v = 0;
  // v comes from the first value address. 00 and FF are refused outright, so a pair such as FF/00
  // never counts as valid.
  if (!infoByte(t.value.front(), &v) || v == 0x00 || v == 0xFF) return false;
  for (uint32_t a : t.value) {
    uint8_t b = 0;
    if (!infoByte(a, &b) || b != v) return false;
  }
  for (uint32_t a : t.complement) {
    uint8_t b = 0;
    if (!infoByte(a, &b) || b != 0xFF - v) return false;
  }
  return true;
}

bool Chip::Restore(std::vector<uint8_t> memory, std::vector<uint8_t> info, bool locked) {
  // For word rows, info must be empty to match info_.
  if (memory.size() != mem_.size() || info.size() != info_.size()) return false;
  mem_ = std::move(memory);
  info_ = std::move(info);
  locked_ = locked;
  return true;
}

// The sum starts at word 0x1000, and erased FFFF words add nothing. Example: words 1234 and 5678
// give EDCB + A987 = 0x19752, which is returned as 9752.
uint16_t Chip::WordChecksum(uint32_t lastWord) const {
  uint32_t sum = 0;
  for (uint32_t w = 0x1000; w <= lastWord && w < kWordSpace; ++w) {
    const uint32_t word = (mem_[2 * w] << 8) | mem_[2 * w + 1];
    sum += 0xFFFF - word;
  }
  return static_cast<uint16_t>(sum);
}

}  // namespace inscribo::sim
