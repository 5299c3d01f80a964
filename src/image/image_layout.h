// Sizes and fixed texts of the memory image and of the two image file formats
// (Intel HEX for the byte-organised chips, word S-record ".DM" for the
// word-organised family). Readers, writers and the main window all take these
// values from here, so that what is written is what is read back.
//
// Constants only; safe from any thread.
#pragma once

#include <cstdint>

namespace inscribo {

// Byte arrays of the image (byte image, word image in byte form, box update).
inline constexpr uint32_t kImageBytes = 0x20000;
// Word values of the word image, one per word address.
inline constexpr uint32_t kImageWords = 0x10000;
// First word address of the word family that is shown, saved and programmed.
inline constexpr uint32_t kFirstWordAddress = 0x1000;
// Fill of every word of a fresh word image.
inline constexpr uint16_t kBlankWord = 0xFFFF;

// Intel HEX: the record that ends a file, as the writer puts it.
inline constexpr const char kIntelHexEndRecord[] = ":00000001FF";
// Data bytes per record written by Save.
inline constexpr uint32_t kIntelHexBytesPerRecord = 16;

// Word S-record: the fixed records Save writes around the data records.
inline constexpr const char kSRecordHeader[] = "S0030000FC";
inline constexpr const char kSRecordTrailer[] = "S1030800f4";
inline constexpr const char kSRecordEnd[] = "S9030000FC";

// File-dialog filters (pairs of "label|pattern", ended by "||").
inline constexpr const char kHexOpenFilter[] =
    "hex Files(*.hex)|*.hex|All Files(*.*)|*.*||";
inline constexpr const char kHexSaveFilter[] =
    "hex Files(*.ihex,*.hex)|*.ihex;*.hex|All Files(*.*)|*.*||";
inline constexpr const char kDmFilter[] =
    "DM Files(*.DM)|*.DM|All Files(*.*)|*.*||";

}  // namespace inscribo
