// The application's copy of the chip's memory: the byte image of the
// byte-organised families, the word image of the word family (in byte form
// and as word values), the separate box-update buffer, and what the last load
// or read left in it (`imageEnd`).
//
// The main window owns one MemoryImage as a member for the whole run; the
// arrays are embedded (about 640 KiB), so no load or operation allocates.
// Give it a home on the heap (the window object, a std::unique_ptr), not on a
// thread's stack.
//
// Threads: the window thread resets and loads it; at most one operation
// thread reads or fills it while the window's commands are disabled. Nothing
// here locks; callers keep to that rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/device_catalogue.h"
#include "image/image_layout.h"

namespace inscribo {

// What the hex view is to be handed after a reset or a load: its first cell's
// address and the bytes of the image from `source` on, `byteCount` of them
// (`unitCount` is the same length in the image's own units: bytes, or words in
// word mode). The pointer stays valid as long as the MemoryImage lives.
struct ImageView {
  uint32_t firstAddress = 0;
  const uint8_t* source = nullptr;
  uint32_t unitCount = 0;
  uint32_t byteCount = 0;
};

// 16-bit sum of (0xFFFF - value) over `count` bytes or word values.
uint16_t ByteChecksum(const uint8_t* bytes, uint32_t count);
uint16_t WordChecksum(const uint32_t* words, uint32_t count);
// "0x%4.4X" of a checksum, e.g. "0x0000".
std::string ChecksumText(uint16_t sum);

class MemoryImage {
 public:
  // Starts with row 0 of the catalogue as its device, all arrays zero,
  // imageEnd 0.
  MemoryImage();
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // Takes the device's geometry and sets wordMode from its family. Arrays
  // and imageEnd are left as they are.
  void SetDevice(const DeviceRecord& device);
  const DeviceRecord& device() const { return *device_; }
  // flashSize + eepromSize of the device.
  uint32_t deviceEnd() const { return device_->deviceEnd(); }

  // Prepares the image for the device: word mode fills words 0x1000..0xFFFF
  // with 0xFFFF (both forms; words below 0x1000 keep their values), byte mode
  // fills all of m_Image with the family's blank value. Sets the read-range
  // texts. Does not touch imageEnd.
  void ResetImage();
  // The refresh for a device as far as the image goes: SetDevice, imageEnd = 0,
  // ResetImage.
  void ResetForDevice(const DeviceRecord& device);

  // What ShowImage is to be given for the device range: byte mode from
  // address 0, deviceEnd() bytes; word mode from word 0x1000, the words up to
  // deviceEnd() as two bytes each (high byte first).
  ImageView View() const;

  // Read-range texts offered by the Read command's range dialog:
  // "0x0000" or "0x1000", and the device end as "0x%X".
  const std::string& readRangeStart() const { return readRangeStart_; }
  const std::string& readRangeEnd() const { return readRangeEnd_; }

  // Image checksum over 0 .. checksumRangeEnd (bytes) or 0x1000 .. that end
  // (words), and its display text.
  uint16_t Checksum() const;
  std::string ChecksumText() const;

  // Stores one word in both word forms. `wordAddress` must be below 0x10000.
  void StoreWord(uint32_t wordAddress, uint16_t value);
  // Rebuilds m_WordImage from m_WordImageBytes (after the view's bytes have
  // been taken back into the byte form).
  void RebuildWordsFromBytes();

  std::array<uint8_t, kImageBytes> m_Image{};
  std::array<uint8_t, kImageBytes> m_WordImageBytes{};
  std::array<uint32_t, kImageWords> m_WordImage{};
  std::array<uint8_t, kImageBytes> m_UpgradeImage{};
  // Highest address (word address in word mode) that received data from the
  // last load, read or calibration-image load; 0 means "no data".
  uint32_t imageEnd = 0;
  bool wordMode = false;

 private:
  const DeviceRecord* device_;
  std::string readRangeStart_;
  std::string readRangeEnd_;
};

}  // namespace inscribo
