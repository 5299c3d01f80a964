// Decoders of the box's reply frames.
//
// A reply frame is ASCII ending in "#OK"; the tool reads it only at fixed
// positions: the status byte at 1-2, a set-status result at 5-6, data byte i
// at 4+2i and 5+2i, a checksum at 1-4 (after leading '$' and blanks are
// removed), and free text up to the first '#'. The frame is passed as the
// bytes the assembler delivered; the text ends at the first NUL or at the end
// of the view. A position beyond the text reads as no digit. Pure functions,
// safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace inscribo {

// Two characters at `pos` read as a hexadecimal number; the first character
// that is not a hex digit ends it, so two non-hex characters read as 0.
uint8_t ReplyHexAt(std::string_view frame, size_t pos);
// Status byte at positions 1-2.
uint8_t ReplyStatus(std::string_view frame);
// Data byte `index` at positions 4 + 2 * index.
uint8_t ReplyDataByte(std::string_view frame, size_t index);
// The text before the first '#', at most 22 characters.
std::string ReplyText(std::string_view frame);
// The box's 16-bit sum: leading and trailing '$' and blanks removed, the
// first four characters read as hexadecimal.
uint16_t ReplyChecksum(std::string_view frame);

// What each decoder needs the reply to hold. The decoders above read
// whatever stands at their positions, so a reply that is too short (or
// garbled there) would read as zero bytes; these say whether the reply
// holds two hex digits at every position a decoder reads, before the '#'
// that closes the frame. A reply that does not is a failed reply, never
// data.
//
// Two hex digits at `pos` and `pos` + 1.
bool ReplyHoldsHexAt(std::string_view frame, size_t pos);
// The status byte (positions 1-2).
bool ReplyHoldsStatus(std::string_view frame);
// The status and data bytes 0 .. `count` - 1 (a read's reply).
bool ReplyHoldsData(std::string_view frame, size_t count);
// The four digits ReplyChecksum reads.
bool ReplyHoldsChecksum(std::string_view frame);

// Reply statuses the tool accepts or names.
namespace reply_status {
inline constexpr uint8_t kBlockWritten = 0x83;
inline constexpr uint8_t kBlockWrittenFlat = 0x8A;
inline constexpr uint8_t kFlashData = 0x84;
inline constexpr uint8_t kEepromData = 0x87;
inline constexpr uint8_t kEraseCalibrationFailed = 0x01;
inline constexpr uint8_t kLocked = 0x88;
inline constexpr uint8_t kLockedAlt = 0x00;
inline constexpr uint8_t kProgramTimeFailure = 0xFC;
inline constexpr uint8_t kInfoByte = 0x89;
inline constexpr uint8_t kEepromByteWritten = 0x86;
inline constexpr uint8_t kUpgradeAccepted = 0x92;
inline constexpr uint8_t kCalibrationDone = 0xEC;
inline constexpr uint8_t kAddressFailure = 0xFD;
inline constexpr uint8_t kDeviceLocked = 0xFE;
inline constexpr uint8_t kCommandFailed = 0xFF;
}  // namespace reply_status

}  // namespace inscribo
