/*
 * Builds each command text by joining "$", a keyword, arguments formatted by Hex4 or Hex2, and
 * "#OK". The binary packets are byte vectors with addresses and lengths written high byte first.
 * The builders are independent of each other. EraseChipCmd is the only one that changes anything
 * it is given: the flag it is passed.
 */
#include "protocol/isp_command.h"

#include <cstdio>

namespace inscribo {
namespace {

// "%4.4x": at least four lower-case digits; larger values simply get more.
std::string Hex4(uint32_t value) {
  // Sixteen bytes hold the eight digits of any 32-bit value plus the NUL; for example 0x10000
  // gives "10000".
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4x", value);
  return buf;
}

std::string Hex2(uint8_t value) {
  // A uint8_t needs at most two digits, so four bytes are enough.
  char buf[4];
  std::snprintf(buf, sizeof buf, "%2.2x", value);
  return buf;
}

}  // namespace

std::string CIspCommand::SetDeviceCmd(uint8_t familyCode) const {
  // For example 0x15 + 0x80 = 0x95 gives "0095". The masked family code ranges over 0x00–0xFF, so
  // the argument ranges over 0x80–0x17f.
  return "$SD," + Hex4((familyCode & 0xFFu) + 0x80u) + "#OK";
}

std::string CIspCommand::SetStatusCmd(unsigned mode) const {
  return "$set_status," + Hex4(mode) + "#OK";
}

std::string CIspCommand::ReadFlashCmd(uint32_t start, uint32_t count) const {
  return "$isp_read_flash," + Hex4(start) + "," + Hex4(count) + "#OK";
}

std::string CIspCommand::ReadEepromCmd(uint32_t start, uint32_t count) const {
  return "$isp_read_eeprom," + Hex4(start) + "," + Hex4(count) + "#OK";
}

std::string CIspCommand::EraseChipCmd(uint32_t first, uint32_t last, int deviceId,
                                      std::atomic<int>& eraseChipMode) const {
  // Only this row with the flag at 1 takes the special text. Clearing the flag makes the next call
  // for the same row return the ordinary range.
  if (deviceId == 56 && eraseChipMode.load() == 1) {
    eraseChipMode = 0;
    return "$isp_erase_chip,0400,0401#OK";
  }
  return "$isp_erase_chip," + Hex4(first) + "," + Hex4(last) + "#OK";
}

std::string CIspCommand::AllEraseCmd() const { return "$isp_all_erase#OK"; }

std::string CIspCommand::LockCmd(std::string_view lockArgs, uint32_t lockValue) const {
  // lockArgs is inserted as given and not reformatted, so its case and digit count are kept; only
  // lockValue passes through Hex4.
  return "$isp_write_if," + std::string(lockArgs) + "," + Hex4(lockValue) + "#OK";
}

std::string CIspCommand::WriteIfCmd(uint32_t programTime, uint32_t address,
                                    uint32_t value) const {
  return "$isp_write_if," + Hex4(programTime) + "," + Hex4(address) + "," + Hex4(value) +
         "#OK";
}

std::string CIspCommand::ReadIfCmd(uint32_t address) const {
  return "$isp_read_if," + Hex4(address) + "#OK";
}

std::string CIspCommand::ReadMaskCmd(uint32_t address) const {
  return "$isp_read_mask," + Hex4(address) + "#OK";
}

std::string CIspCommand::ProgramEepromCmd(uint32_t address,
                                          std::span<const uint8_t> data) const {
  // The count is data.size() and each byte is followed by a blank, so the single byte 0x5a gives
  // "f800,0001:5a #OK", with a blank before '#'.
  std::string text = "$isp_program_eeprom," + Hex4(address) + "," +
                     Hex4(static_cast<uint32_t>(data.size())) + ":";
  for (uint8_t b : data) text += Hex2(b) + " ";
  return text + "#OK";
}

std::string CIspCommand::ProgramFlashCmd(uint32_t address,
                                         std::span<const uint8_t> data) const {
  std::string text = "$isp_program_flash," + Hex4(address) + "," +
                     Hex4(static_cast<uint32_t>(data.size())) + ":";
  for (uint8_t b : data) text += Hex2(b);
  return text + "#OK";
}

std::string CIspCommand::ChecksumCmd(uint32_t lastWordAddress) const {
  return "$QZ400_CHECKSUM," + Hex4(lastWordAddress) + "#OK";
}

std::string CIspCommand::MtpUpgradeCmd() const { return "$isp_mtp_upgrade#OK"; }
std::string CIspCommand::GetStatusCmd() const { return "$get_status#OK"; }
std::string CIspCommand::ResetCmd() const { return "$isp_reset#OK"; }

std::vector<uint8_t> FramedPacket::Wire() const {
  // Wire size is 4 + body.size() + 3.
  std::vector<uint8_t> wire(head.begin(), head.end());
  wire.insert(wire.end(), body.begin(), body.end());
  wire.insert(wire.end(), tail.begin(), tail.end());
  return wire;
}

FramedPacket BuildProgramPacket(uint32_t address, std::span<const uint8_t> data) {
  FramedPacket packet;
  uint32_t length = static_cast<uint32_t>(data.size());
  packet.body.reserve(4 + data.size());
  // Only bits 8–15 and 0–7 of the address and of the length travel; 0x1240 with 64 bytes gives 12
  // 40 00 40.
  packet.body.push_back(static_cast<uint8_t>(address >> 8));
  packet.body.push_back(static_cast<uint8_t>(address));
  packet.body.push_back(static_cast<uint8_t>(length >> 8));
  packet.body.push_back(static_cast<uint8_t>(length));
  packet.body.insert(packet.body.end(), data.begin(), data.end());
  return packet;
}

std::vector<uint8_t> BuildBlankPagePacket(uint32_t address) {
  // For example 0xEF00 gives 'R', 0xEF, 0x00, '#'.
  return {'R', static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), '#'};
}

std::vector<uint8_t> BuildUpgradeDataPacket(uint32_t address,
                                            std::span<const uint8_t, 16> data) {
  std::vector<uint8_t> packet{'U', static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address), ':'};
  // The span has a fixed extent of 16, so every packet is 1 + 2 + 1 + 16 + 1 = 21 bytes.
  packet.insert(packet.end(), data.begin(), data.end());
  packet.push_back('#');
  return packet;
}

}  // namespace inscribo
