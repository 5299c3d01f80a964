// Builders of every text the tool sends to the Pavlix box, the framed
// programming packet and the box firmware update packets.
//
// Command texts are plain ASCII: "$", a keyword, comma-separated arguments in
// lower-case hexadecimal of at least four digits, and "#OK". The builders keep
// no state (the one exception, the special erase text of one model, clears the
// chip-erase flag it is handed) and may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace inscribo {

class CIspCommand {
 public:
  // "$SD,%4.4x#OK" with (familyCode & 0xFF) + 0x80.
  std::string SetDeviceCmd(uint8_t familyCode) const;
  // "$set_status,%4.4x#OK"; modes 2, 6, 7, 8, 9.
  std::string SetStatusCmd(unsigned mode) const;
  std::string ReadFlashCmd(uint32_t start, uint32_t count) const;
  std::string ReadEepromCmd(uint32_t start, uint32_t count) const;
  // "$isp_erase_chip,first,last#OK". For catalogue row 56 with the chip-erase
  // flag set the text is "$isp_erase_chip,0400,0401#OK" and the flag is
  // cleared.
  std::string EraseChipCmd(uint32_t first, uint32_t last, int deviceId,
                           std::atomic<int>& eraseChipMode) const;
  std::string AllEraseCmd() const;
  // "$isp_write_if," + lockArgs + ",%4.4x#OK".
  std::string LockCmd(std::string_view lockArgs, uint32_t lockValue) const;
  std::string WriteIfCmd(uint32_t programTime, uint32_t address, uint32_t value) const;
  std::string ReadIfCmd(uint32_t address) const;
  std::string ReadMaskCmd(uint32_t address) const;
  // Each data byte as two digits followed by a blank, then "#OK".
  std::string ProgramEepromCmd(uint32_t address, std::span<const uint8_t> data) const;
  // Each data byte as two digits without separator; kept for completeness,
  // the writers send the framed packet instead.
  std::string ProgramFlashCmd(uint32_t address, std::span<const uint8_t> data) const;
  std::string ChecksumCmd(uint32_t lastWordAddress) const;
  std::string MtpUpgradeCmd() const;
  std::string GetStatusCmd() const;
  std::string ResetCmd() const;
};

// Texts the tool sends without the builder.
inline constexpr std::string_view kGetVersionText = "$get_version#OK";
inline constexpr std::string_view kSelfUpgradeText = "$self_upgrade#OK";
inline constexpr std::string_view kUpgradeEndText = "E";

// The framed programming packet, in the three pieces in which it is sent:
// `head` ("+$pf", as text), `body` (address and length, high byte first, then
// the raw data, any byte value) and `tail` ("#OK", as text). `address` is a
// byte address, or a word address for the word family; only its low 16 bits
// travel (a bank switch reaches the second 64 KiB).
struct FramedPacket {
  static constexpr std::string_view head = "+$pf";
  static constexpr std::string_view tail = "#OK";
  std::vector<uint8_t> body;

  // All bytes as they go on the wire.
  std::vector<uint8_t> Wire() const;
};
FramedPacket BuildProgramPacket(uint32_t address, std::span<const uint8_t> data);

// Box firmware update packets.
// 'R', address high, address low, '#': the 256-byte page is erased.
std::vector<uint8_t> BuildBlankPagePacket(uint32_t address);
// 'U', address high, address low, ':', 16 data bytes, '#'.
std::vector<uint8_t> BuildUpgradeDataPacket(uint32_t address, std::span<const uint8_t, 16> data);

}  // namespace inscribo
