/*
 * Checks each command builder's exact text against a literal, then the way row 56 consumes the
 * chip-erase flag, then the byte layouts of the framed programming packet and the update packets.
 * Expected bytes are written out so that any change in field order, digit case or separators fails
 * here.
 */
#include "protocol/isp_command.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace inscribo {
namespace {

TEST(IspCommand, TextsOfEveryBuilder) {
  CIspCommand cmd;
  // Starts at 0, so row 59 takes the ordinary erase text.
  std::atomic<int> chipErase{0};
  const uint8_t eepromByte[] = {0x5A};
  const uint8_t flashBytes[] = {0x01, 0xAB, 0x23};
  struct Case {
    std::string got;
    const char* want;
  };
  // Each builder's result is paired with the exact text expected from it and compared in one loop.
  const Case cases[] = {
      {cmd.SetDeviceCmd(0x15), "$SD,0095#OK"},
      {cmd.SetDeviceCmd(0x10), "$SD,0090#OK"},
      {cmd.SetDeviceCmd(0x20), "$SD,00a0#OK"},
      {cmd.SetStatusCmd(2), "$set_status,0002#OK"},
      {cmd.SetStatusCmd(9), "$set_status,0009#OK"},
      {cmd.ReadFlashCmd(0x1240, 16), "$isp_read_flash,1240,0010#OK"},
      {cmd.ReadFlashCmd(0x10000, 16), "$isp_read_flash,10000,0010#OK"},
      {cmd.ReadEepromCmd(0xF800, 16), "$isp_read_eeprom,f800,0010#OK"},
      {cmd.EraseChipCmd(0, 0x3FFF, 59, chipErase), "$isp_erase_chip,0000,3fff#OK"},
      {cmd.AllEraseCmd(), "$isp_all_erase#OK"},
      {cmd.LockCmd("2710,FF00", 0xFC), "$isp_write_if,2710,FF00,00fc#OK"},
      {cmd.LockCmd("57F0,57F1", 0xFFFC), "$isp_write_if,57F0,57F1,fffc#OK"},
      {cmd.WriteIfCmd(10000, 0xFF00, 0x5A), "$isp_write_if,2710,ff00,005a#OK"},
      {cmd.ReadIfCmd(0x2000), "$isp_read_if,2000#OK"},
      {cmd.ReadMaskCmd(0x0003), "$isp_read_mask,0003#OK"},
      {cmd.ProgramEepromCmd(0xF800, eepromByte), "$isp_program_eeprom,f800,0001:5a #OK"},
      {cmd.ProgramFlashCmd(0x0100, flashBytes), "$isp_program_flash,0100,0003:01ab23#OK"},
      {cmd.ChecksumCmd(0x2FFF), "$QZ400_CHECKSUM,2fff#OK"},
      {cmd.MtpUpgradeCmd(), "$isp_mtp_upgrade#OK"},
      {cmd.GetStatusCmd(), "$get_status#OK"},
      {cmd.ResetCmd(), "$isp_reset#OK"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(IspCommand, SpecialEraseTextOfRow56ClearsTheChipEraseFlag) {
  CIspCommand cmd;
  std::atomic<int> chipErase{1};
  // Another row leaves the flag alone.
  EXPECT_EQ(cmd.EraseChipCmd(0, 0x43FF, 55, chipErase), "$isp_erase_chip,0000,43ff#OK");
  EXPECT_EQ(chipErase.load(), 1);
  EXPECT_EQ(cmd.EraseChipCmd(0, 0x43FF, 56, chipErase), "$isp_erase_chip,0400,0401#OK");
  EXPECT_EQ(chipErase.load(), 0);
  EXPECT_EQ(cmd.EraseChipCmd(0, 0x43FF, 56, chipErase), "$isp_erase_chip,0000,43ff#OK");
}

TEST(FramedPacket, SixtyFourBytesAtAddress1240) {
  std::array<uint8_t, 64> data;
  std::iota(data.begin(), data.end(), 0);
  FramedPacket packet = BuildProgramPacket(0x1240, data);
  std::vector<uint8_t> wire = packet.Wire();
  // 4 bytes of head + 4 of address and length + 64 of data + 3 of tail = 75.
  ASSERT_EQ(wire.size(), 75u);
  EXPECT_EQ(std::string(wire.begin(), wire.begin() + 4), "+$pf");
  EXPECT_EQ(wire[4], 0x12);
  EXPECT_EQ(wire[5], 0x40);
  EXPECT_EQ(wire[6], 0x00);
  EXPECT_EQ(wire[7], 0x40);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), wire.begin() + 8));
  EXPECT_EQ(std::string(wire.end() - 3, wire.end()), "#OK");
}

TEST(FramedPacket, HashBytesAndHighAddressesTravelUnchanged) {
  const uint8_t data[] = {0x23, 0x23, 0x00, 0xFF, 0x23, 0x4F};
  // 0x10105 keeps only 0x0105; the length 6 travels as 00 06. The '#' bytes (0x23) in the data are
  // not escaped.
  FramedPacket packet = BuildProgramPacket(0x10105, data);
  // Only the low 16 bits of the address travel.
  const std::vector<uint8_t> want = {0x01, 0x05, 0x00, 0x06, 0x23, 0x23, 0x00, 0xFF, 0x23, 0x4F};
  EXPECT_EQ(packet.body, want);
  EXPECT_EQ(packet.Wire().size(), 4 + want.size() + 3);
}

TEST(UpgradePackets, PageAndDataLayouts) {
  EXPECT_EQ(BuildBlankPagePacket(0xEF00), (std::vector<uint8_t>{'R', 0xEF, 0x00, '#'}));
  std::array<uint8_t, 16> data;
  data.fill(0x23);
  std::vector<uint8_t> packet = BuildUpgradeDataPacket(0x1230, data);
  // 'R' and 'U' packets: 0x1230 splits into 0x12, 0x30, and 4 + 16 + 1 = 21 bytes. The data here
  // is all '#', which must not end the packet early.
  ASSERT_EQ(packet.size(), 21u);
  EXPECT_EQ(packet[0], 'U');
  EXPECT_EQ(packet[1], 0x12);
  EXPECT_EQ(packet[2], 0x30);
  EXPECT_EQ(packet[3], ':');
  EXPECT_EQ(packet[4], 0x23);
  EXPECT_EQ(packet[19], 0x23);
  EXPECT_EQ(packet[20], '#');
}

}  // namespace
}  // namespace inscribo
