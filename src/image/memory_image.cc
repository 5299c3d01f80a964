/*
 * Holds the device-dependent memory image. Byte devices use m_Image, while word devices keep each
 * word twice: as two bytes, high byte first, for the view, and as a value for checksums. StoreWord
 * and RebuildWordsFromBytes keep those two forms in step. SetDevice picks the mode, and ResetImage
 * then fills the blank area and read-range texts from the current device, so it must follow
 * SetDevice as ResetForDevice does. View and Checksum clamp the device's ranges to the array
 * sizes.
 */
#include "image/memory_image.h"

#include <algorithm>
#include <cstdio>

namespace inscribo {

uint16_t ByteChecksum(const uint8_t* bytes, uint32_t count) {
  uint32_t sum = 0;
  // Each byte adds 0xFFFF - b, so an 0xFF byte adds 0xFF00, and 0x2000 such bytes give 0x1FE00000,
  // low half 0x0000. Masking the 32-bit sum stays exact modulo 0x10000 because 2^32 is a multiple
  // of it.
  for (uint32_t i = 0; i < count; ++i) sum += 0xFFFFu - bytes[i];
  return static_cast<uint16_t>(sum & 0xFFFFu);
}

uint16_t WordChecksum(const uint32_t* words, uint32_t count) {
  uint32_t sum = 0;
  // Unsigned arithmetic wraps, so the sum modulo 0x10000 is exact even for a
  // word value that is out of range.
  for (uint32_t i = 0; i < count; ++i) sum += 0xFFFFu - words[i];
  return static_cast<uint16_t>(sum & 0xFFFFu);
}

std::string ChecksumText(uint16_t sum) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%4.4X", static_cast<unsigned>(sum));
  return text;
}

MemoryImage::MemoryImage() : device_(&device::row(0)) {}

void MemoryImage::SetDevice(const DeviceRecord& device) {
  device_ = &device;
  wordMode = device::isWordFamily(device);
}

void MemoryImage::ResetImage() {
  char end[16];
  // The read range end is the device end in hex without padding, e.g. "0x3000".
  std::snprintf(end, sizeof end, "0x%X", static_cast<unsigned>(deviceEnd()));
  readRangeEnd_ = end;
  if (wordMode) {
    // Goes through StoreWord so both word forms get the blank; words below kFirstWordAddress keep
    // their values.
    for (uint32_t w = kFirstWordAddress; w < kImageWords; ++w) {
      StoreWord(w, kBlankWord);
    }
    readRangeStart_ = "0x1000";
  } else {
    m_Image.fill(device::blankValue(*device_));
    readRangeStart_ = "0x0000";
  }
}

void MemoryImage::ResetForDevice(const DeviceRecord& device) {
  SetDevice(device);
  imageEnd = 0;
  ResetImage();
}

ImageView MemoryImage::View() const {
  ImageView view;
  // Clamps to the array length, so a device end beyond the image cannot make the view run past it.
  const uint32_t end = std::min(deviceEnd(), wordMode ? kImageWords : kImageBytes);
  if (wordMode) {
    view.firstAddress = kFirstWordAddress;
    // Two bytes per word, so the view starts 2 × kFirstWordAddress bytes in. A device end of
    // 0x3000 gives 0x2000 units and 0x4000 bytes.
    view.source = m_WordImageBytes.data() + 2 * kFirstWordAddress;
    view.unitCount = end > kFirstWordAddress ? end - kFirstWordAddress : 0;
    view.byteCount = 2 * view.unitCount;
  } else {
    view.firstAddress = 0;
    view.source = m_Image.data();
    view.unitCount = end;
    view.byteCount = end;
  }
  return view;
}

uint16_t MemoryImage::Checksum() const {
  // The checksum end comes from the catalogue and may lie below or beyond deviceEnd; only the
  // array size clamps it.
  const uint32_t end = device::checksumRangeEnd(*device_);
  if (wordMode) {
    const uint32_t last = std::min(end, kImageWords);
    // A range that ends at or before the first word sums nothing and gives 0.
    if (last <= kFirstWordAddress) return 0;
    return WordChecksum(m_WordImage.data() + kFirstWordAddress,
                        last - kFirstWordAddress);
  }
  return ByteChecksum(m_Image.data(), std::min(end, kImageBytes));
}

std::string MemoryImage::ChecksumText() const {
  return inscribo::ChecksumText(Checksum());
}

void MemoryImage::StoreWord(uint32_t wordAddress, uint16_t value) {
  // An address past the word array is dropped without any store.
  if (wordAddress >= kImageWords) return;
  m_WordImageBytes[2 * wordAddress] = static_cast<uint8_t>(value >> 8);
  m_WordImageBytes[2 * wordAddress + 1] = static_cast<uint8_t>(value & 0xFF);
  m_WordImage[wordAddress] = value;
}

void MemoryImage::RebuildWordsFromBytes() {
  for (uint32_t w = 0; w < kImageWords; ++w) {
    m_WordImage[w] = (uint32_t{m_WordImageBytes[2 * w]} << 8) |
                     m_WordImageBytes[2 * w + 1];
  }
}

}  // namespace inscribo
