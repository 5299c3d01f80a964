/*
 * Drives the write operation against a simulated host and box and checks, byte by byte, what
 * reaches the box. Each test loads an image with LoadBytes or LoadWords (or fills MemoryImage
 * directly), then runs Operation::Write, or opens the port and enters ISP itself and calls
 * WriteImage alone. Packets decodes the box's request transcript into address, length and data, so
 * that the flat, banked and word writers can be checked together with the chip contents, status
 * lines, progress values, message boxes and the single log line that ExpectEnded requires. Faults
 * come from sim::Options: a noReply entry counts requests from 1 in the order the box got them,
 * and a status entry makes the box answer that command with the given byte. StoppingHost sets the
 * stop flag at a chosen status line to exercise the writers' stop checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/log_kind.h"
#include "engine/testing/sim_host.h"
#include "image/image_layout.h"

namespace inscribo {
namespace {

using testing::LogEntry;
using testing::SimHost;
using testing::Requests;

// The bytes of a transcript line ("\xNN" escapes undone).
std::string Unescape(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Only a backslash followed by x and two more characters is an escape; a backslash anywhere
    // else is kept as it stands. Example: "\x0A" becomes the single byte 0x0A, while a space or
    // "#OK", which the transcript shows literally, is copied as it is.
    if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
      // Together with the loop's own ++i, this moves past all four characters of the escape.
      i += 3;
    } else {
      out += line[i];
    }
  }
  return out;
}

// A framed packet as the box received it.
struct Packet {
  uint32_t address;
  uint32_t length;
  std::vector<uint8_t> data;
};

std::vector<Packet> Packets(const sim::Box& box) {
  std::vector<Packet> packets;
  for (const std::string& request : Requests(box)) {
    // Only framed program packets start with "+$pf"; command lines such as "$SD,0080#OK" are
    // passed over.
    if (request.rfind("+$pf", 0) != 0) continue;
    std::string raw = Unescape(request);
    Packet p;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(raw[i]); };
    // After the four-character head come two big-endian address bytes and two big-endian length
    // bytes, so "\xFE\xF0\x00\x10" reads as address 0xFEF0 and length 16. The length counts bytes,
    // so a word packet of 16 words shows 32 here.
    p.address = (uint32_t{byte(4)} << 8) | byte(5);
    p.length = (uint32_t{byte(6)} << 8) | byte(7);
    // The data is cut by position, between the 8-byte front and the 3-byte tail, so data bytes
    // that spell "#OK" stay data.
    p.data.assign(raw.begin() + 8, raw.end() - 3);
    EXPECT_EQ(raw.substr(raw.size() - 3), "#OK");
    packets.push_back(std::move(p));
  }
  return packets;
}

std::vector<uint32_t> Addresses(const std::vector<Packet>& packets) {
  std::vector<uint32_t> out;
  for (const Packet& p : packets) out.push_back(p.address);
  return out;
}

// Whole-line match: a line that only begins with the text does not count.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Puts `bytes` into the byte image from `address`, makes `end` the image's
// last address and hands the image to the view, as a load does.
void LoadBytes(SimHost& host, uint32_t address, const std::vector<uint8_t>& bytes,
               uint32_t end) {
  MemoryImage& image = host.Image();
  // Bytes outside `bytes` keep what the buffer already held.
  std::copy(bytes.begin(), bytes.end(), image.m_Image.begin() + address);
  image.imageEnd = end;
  // WriteThread programs what the view shows, so the image must reach the view the way a load
  // would put it there.
  host.ShowWholeImage();
}

// Word image: each (word address, value), both forms; `end` the last word.
void LoadWords(SimHost& host, const std::vector<std::pair<uint32_t, uint16_t>>& words,
               uint32_t end) {
  MemoryImage& image = host.Image();
  for (auto [w, v] : words) image.StoreWord(w, v);
  image.imageEnd = end;
  host.ShowWholeImage();
}

std::vector<uint8_t> Counting(uint32_t count, uint8_t first = 0) {
  std::vector<uint8_t> out(count);
  // The cast wraps past 0xFF, so Counting(0x106) gives 0x00..0xFF and then 0x00..0x05.
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

// The end every operation thread leaves behind.
void ExpectEnded(SimHost& host, const char* logResult) {
  // Every path, success or failure, must clear busy and close the port, and WriteThread logs
  // exactly one kLogWrite line whose text is "true" or "false".
  EXPECT_EQ(host.Flags().busy.load(), 0);
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogWrite, logResult}}));
}

// Asks for Stop when the status line announces the packet `text`, that is
// after the packet went out and before its reply.
class StoppingHost : public SimHost {
 public:
  StoppingHost(const std::string& device, std::string text)
      : SimHost(device), text_(std::move(text)) {}
  void SetStatusLine(const std::string& line) override {
    // The base records the line first, so the announced packet's own status line is still seen.
    // SendPacket sets this line after the packet's bytes but before its "#OK" tail and reply, so
    // that packet completes and the writer's next stop check ends the write.
    SimHost::SetStatusLine(line);
    if (line == text_) Flags().stopRequest = 1;
  }

 private:
  std::string text_;
};

// ---- Flat writer ----

TEST(FlatWrite, BlocksUpToImageEndWithShortLastBlockAndErasedBlocksSkipped) {
  // The requests open with "$SD,0080#OK" and "$set_status,0002#OK" from entering ISP mode.
  SimHost host("KORIN1.1");  // 32-byte packets
  std::vector<uint8_t> data = Counting(0x106);
  // This row skips blocks of its erased value, so 0x20..0x3F sends no packet and leaves no status
  // line.
  std::fill(data.begin() + 0x20, data.begin() + 0x40, 0xFF);  // an erased block
  // imageEnd 0x105 makes 0x106 bytes: the last block starts at 0x100 and is cut to 0x105 - 0x100 +
  // 1 = 6 bytes.
  LoadBytes(host, 0, data, 0x0105);

  ASSERT_TRUE(host.Run(Operation::Write));

  std::vector<Packet> packets = Packets(host.box());
  EXPECT_EQ(Addresses(packets), (std::vector<uint32_t>{0x0000, 0x0040, 0x0060, 0x0080, 0x00A0,
                                                       0x00C0, 0x00E0, 0x0100}));
  for (const Packet& p : packets) {
    uint32_t expected = p.address == 0x0100 ? 6 : 32;
    EXPECT_EQ(p.length, expected);
    EXPECT_EQ(p.data, std::vector<uint8_t>(data.begin() + p.address,
                                           data.begin() + p.address + expected));
  }
  std::vector<std::string> requests = Requests(host.box());
  // Two set-up requests, eight packets, then the power-off that WriteThread sends after a
  // successful write.
  ASSERT_EQ(requests.size(), 2u + packets.size() + 1u);
  EXPECT_EQ(requests[0], "$SD,0080#OK");
  EXPECT_EQ(requests[1], "$set_status,0002#OK");
  // The length 0x0020 shows as a space, because printable bytes appear as themselves.
  EXPECT_EQ(requests[2], "+$pf\\x00\\x00\\x00 \\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09"
                         "\\x0A\\x0B\\x0C\\x0D\\x0E\\x0F\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17"
                         "\\x18\\x19\\x1A\\x1B\\x1C\\x1D\\x1E\\x1F#OK");
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");

  std::vector<uint8_t> chip = host.box().flash();
  EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x106), data);
  // The byte after imageEnd is never sent and stays erased.
  EXPECT_EQ(chip[0x106], 0xFF);

  std::vector<std::string> lines = host.statusLines();
  EXPECT_TRUE(Contains(lines, "WRITE FLASH(0x20) : Address[0x0000]"));
  EXPECT_TRUE(Contains(lines, "WRITE FLASH(0x06) : Address[0x0100]"));
  EXPECT_FALSE(Contains(lines, "WRITE FLASH(0x20) : Address[0x0020]"));
  EXPECT_TRUE(Contains(lines, "Write code success !"));
  EXPECT_EQ(lines.back().rfind("Target Power Off Success. [end time] - ", 0), 0u);

  // (a + 32) * 1000 / 0x105 + 1 for a sent block, a * 1000 / 0x105 for a
  // skipped one; the bar ends at 0.
  std::vector<int> progress = host.progress();
  // Worked: the first block gives 32 * 1000 / 261 + 1 = 123; the skipped block at 0x20 gives 32000
  // / 261 = 122; the block at 0x40 gives 96000 / 261 + 1 = 368.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ((std::vector<int>{progress[0], progress[1], progress[2]}),
            (std::vector<int>{123, 122, 368}));
  EXPECT_EQ(progress.back(), 0);
  // The last block would give 262 * 1000 / 261 + 1 = 1004, which PacketProgress caps at 1000.
  for (int p : progress) EXPECT_LE(p, 1000);

  EXPECT_TRUE(host.messageTexts().empty());
  // Only the word writer sets a result display.
  EXPECT_TRUE(host.resultDisplays().empty());
  ExpectEnded(host, "true");
}

TEST(FlatWrite, ErasedImageSendsNoPacket) {
  SimHost host("KORIN1.1");
  // No bytes are copied. Every 32-byte block up to 0xFF is skipped as erased, and the write still
  // counts as a success.
  LoadBytes(host, 0, {}, 0x00FF);  // a loaded file of 0xFF bytes only

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(Requests(host.box()), (std::vector<std::string>{
                                      "$SD,0080#OK", "$set_status,0002#OK",
                                      "$set_status,0006#OK"}));
  EXPECT_TRUE(Contains(host.statusLines(), "Write code success !"));
  EXPECT_TRUE(host.messageTexts().empty());
  ExpectEnded(host, "true");
}

TEST(FlatWrite, MtpRowSendsErasedBlocksThenTheUpgradeCommand) {
  // Unlike KORIN1.1, this row sends its blocks of 0xFF, and after the image it needs the upgrade
  // command, which the box does not answer.
  SimHost host("ZEPH120");
  LoadBytes(host, 0, {}, 0x003F);

  ASSERT_TRUE(host.Run(Operation::Write));

  std::vector<Packet> packets = Packets(host.box());
  ASSERT_EQ(Addresses(packets), (std::vector<uint32_t>{0x0000, 0x0020}));
  EXPECT_EQ(packets[0].data, std::vector<uint8_t>(32, 0xFF));
  std::vector<std::string> requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 6u);
  // The upgrade follows the two packets and comes before WriteThread's power-off.
  EXPECT_EQ(requests[4], "$isp_mtp_upgrade#OK");
  EXPECT_EQ(requests[5], "$set_status,0006#OK");
  EXPECT_EQ(host.box().mtpUpgrades(), 1);
  std::vector<std::string> lines = host.statusLines();
  auto success = std::find(lines.begin(), lines.end(), "Write code success !");
  ASSERT_NE(success, lines.end());
  ASSERT_NE(success + 1, lines.end());
  EXPECT_EQ(*(success + 1), "ZEPH120_MTP_Upgrade_Success !");
  ExpectEnded(host, "true");
}

// On a chip whose flash erases to 0x00 a block of 0xFF bytes is data: it is
// sent, and the chip ends up holding it.
TEST(FlatWrite, ZeroErasedChipGetsItsBlocksOfFF) {
  SimHost host("ZEPH1.0");
  std::vector<uint8_t> data(0x40, 0x00);
  std::fill(data.begin() + 0x20, data.end(), 0xFF);
  // 0x5A keeps the first block from being all 0x00, which is this chip's erased value.
  data[0] = 0x5A;
  LoadBytes(host, 0, data, 0x3F);

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(Addresses(Packets(host.box())), (std::vector<uint32_t>{0x0000, 0x0020}));
  std::vector<uint8_t> chip = host.box().flash();
  EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x40), data);
  ExpectEnded(host, "true");
}

TEST(FlatWrite, HighSpeedPacketSizes) {
  struct Case {
    const char* device;
    int option;
    uint32_t length;
  };
  // The packet size comes from the row and the high-speed option together: KoRIN400 goes from 16
  // to 64 bytes with the option, while KORIN1.1 keeps 32.
  for (const Case& c : {Case{"KoRIN400", 0, 16}, Case{"KoRIN400", 1, 64},
                        Case{"KORIN1.1", 1, 32}}) {
    SimHost host(c.device);
    host.options().mHighSpeedWrite = c.option;
    std::vector<uint8_t> data = Counting(0x80, 1);
    LoadBytes(host, 0, data, 0x7F);
    ASSERT_TRUE(host.Run(Operation::Write)) << c.device;
    std::vector<Packet> packets = Packets(host.box());
    // Counting from 1 gives bytes 0x01..0x80, so no block is all 0xFF and every block is sent at
    // full length.
    ASSERT_EQ(packets.size(), 0x80u / c.length) << c.device << " " << c.option;
    for (const Packet& p : packets) EXPECT_EQ(p.length, c.length);
    char line[64];
    // The status line prints the block size as two hex digits, for example 0x40.
    std::snprintf(line, sizeof line, "WRITE FLASH(0x%2.2X) : Address[0x0000]", c.length);
    EXPECT_TRUE(Contains(host.statusLines(), line)) << line;
    std::vector<uint8_t> chip = host.box().flash();
    EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x80), data);
  }
}

// Data bytes that look like the end of a frame travel as data.
TEST(FlatWrite, HashBytesInsideAPacket) {
  SimHost host("KORIN1.1");
  // Bytes 3 and 4 are both '#', so "#OK#" and lone '#' bytes fall inside the data; the flat writer
  // sends them byte by byte with no escaping.
  std::vector<uint8_t> data = {'#', 'O', 'K', '#', 0x23, 0x00, '$', '#'};
  LoadBytes(host, 0, data, 0x07);

  ASSERT_TRUE(host.Run(Operation::Write));

  // Address 0, length 8, the eight data bytes as they are, then the real tail; the data ends in
  // '#' just before "#OK".
  EXPECT_EQ(Requests(host.box())[2], "+$pf\\x00\\x00\\x00\\x08#OK##\\x00$##OK");
  std::vector<uint8_t> chip = host.box().flash();
  EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 8), data);
  ExpectEnded(host, "true");
}

TEST(FlatWrite, StopBetweenPacketsPowersOffAndSendsNoFurtherPacket) {
  // Stop is asked while the second packet is announced, and that packet still gets its reply.
  StoppingHost host("KORIN1.1", "WRITE FLASH(0x20) : Address[0x0020]");
  LoadBytes(host, 0, Counting(0x100), 0xFF);

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(Addresses(Packets(host.box())), (std::vector<uint32_t>{0x0000, 0x0020}));
  std::vector<std::string> requests = Requests(host.box());
  // Two set-up requests, the packets at 0x0000 and 0x0020, then the power-off that the stop check
  // sends; no later packet goes out.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_EQ(host.box().powerMode(), 6);
  EXPECT_FALSE(Contains(host.statusLines(), "Write code success !"));
  EXPECT_EQ(host.progress().back(), 0);
  ExpectEnded(host, "false");
}

TEST(FlatWrite, NoReplyMidWrite) {
  sim::Options options;
  // Requests count from 1: SD, set_status, the first packet, the second packet.
  options.faults.noReply = {4};  // the second packet
  SimHost host("KORIN1.1", options);
  LoadBytes(host, 0, Counting(0x100), 0xFF);

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"cannot receive data!#1"});
  // The fail path releases the port without a power-off, and WriteThread sends none after a failed
  // write.
  EXPECT_EQ(Requests(host.box()).size(), 4u);  // no power-off after a failure
  ExpectEnded(host, "false");
}

// ---- Refused packets, all three writers ----

TEST(RefusedPacket, StatusesAndTheirTexts) {
  struct Case {
    const char* device;
    uint8_t status;
    const char* text;  // nullptr: the packet counts as written
    bool messageBox;
  };
  // KORIN1.1 uses the flat writer, which shows a refusal in a message box; Velmaris3.0 uses the
  // banked writer and Velmaris400 the word writer, and both put the refusal on the status line
  // only. 0x8A passes the flat writer's check but not the banked one's. The word writer has no
  // address text for 0xFD, so that status falls to its generic format.
  const Case cases[] = {
      {"KORIN1.1", 0xFD, "program fail,response[0xfd] address fail.", true},
      {"KORIN1.1", 0xFE, "program fail,response[0xfe] Locking.", true},
      {"KORIN1.1", 0x42, "program fail,response [0x42].", true},
      {"KORIN1.1", 0x8A, nullptr, false},
      {"Velmaris3.0", 0xFD, "program fail,response[0xfd] address fail.", false},
      {"Velmaris3.0", 0xFE, "program fail,response[0xfe] Locking.", false},
      {"Velmaris3.0", 0x8A, "program fail,response8[0x8A].", false},
      {"Velmaris400", 0xFE, "program fail,response[0xfe] Locking.", false},
      {"Velmaris400", 0xFD, "program fail,response6[0xFD].", false},
  };
  for (const Case& c : cases) {
    sim::Options options;
    // Every program packet gets this status in reply.
    options.faults.status["pf"] = c.status;
    SimHost host(c.device, options);
    if (host.Image().wordMode) {
      // Two word blocks of 16 words each, at 0x1000 and 0x1010.
      LoadWords(host, {{0x1000, 0x1234}, {0x1010, 0x5678}}, 0x1010);
    } else {
      // 0x40 bytes counting from 1 make two 32-byte blocks, neither of them erased.
      LoadBytes(host, 0, Counting(0x40, 1), 0x3F);
    }
    ASSERT_TRUE(host.Run(Operation::Write)) << c.device;
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.status));
    if (c.text == nullptr) {
      EXPECT_EQ(Packets(host.box()).size(), 2u);
      EXPECT_TRUE(host.messageTexts().empty());
      ExpectEnded(host, "true");
      continue;
    }
    EXPECT_EQ(Packets(host.box()).size(), 1u);  // the first refusal ends the write
    EXPECT_EQ(host.statusLines().back(), c.text);
    EXPECT_EQ(host.messageTexts(),
              c.messageBox ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    EXPECT_EQ(host.progress().back(), 0);
    ExpectEnded(host, "false");
  }
}

TEST(Write, NoImageIsRefusedBeforeAnyPacket) {
  for (const char* device : {"KORIN1.1", "Velmaris3.0", "Velmaris400"}) {
    SimHost host(device);
    // The view is filled but imageEnd stays 0, which each writer refuses before any packet.
    host.ShowWholeImage();  // imageEnd stays 0
    ASSERT_TRUE(host.Run(Operation::Write)) << device;
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"There is not device. Please load device again"})
        << device;
    EXPECT_TRUE(Packets(host.box()).empty()) << device;
    // WriteThread powers off only after a success, and the word writer's own power cycle comes
    // before its refusal, so its last request is not a power-off either.
    EXPECT_NE(Requests(host.box()).back(), "$set_status,0006#OK") << device;
    ExpectEnded(host, "false");
  }
}

// ---- Data EEPROM of rows 2 and 7 ----

// These run the writer on its own after the set-up, so that the requests
// count from the set-up.
TEST(EepromWrite, BytesFromTheFlashEndGoOneAtATime) {
  // Both rows send the bytes from flashSize onward one at a time with the EEPROM command; here
  // that point is 0xF800.
  for (const char* device : {"KORIN2.0", "KoRIN3.0"}) {
    SimHost host(device);
    MemoryImage& image = host.Image();
    image.m_Image[0x0000] = 0x12;
    image.m_Image[0xF800] = 0x5A;  // 0xF801 stays 0xFF and is written all the same
    image.imageEnd = 0xF801;
    // Opening the port and entering ISP here leaves out WriteThread's own steps, among them the
    // info-block write-back that KORIN2.0 gets.
    ASSERT_TRUE(host.OpenPort());
    ASSERT_TRUE(host.flash().EnterIsp());
    // Every block between 0x20 and 0xF7FF holds 0xFF and is skipped, so only 0x0000 goes out as a
    // packet.
    EXPECT_TRUE(host.flash().WriteImage()) << device;
    // WriteImage does not release the port when it succeeds, so the test does.
    host.Port().ReleasePort();

    std::vector<std::string> requests = Requests(host.box());
    // SD, set_status, one packet and two EEPROM bytes.
    ASSERT_EQ(requests.size(), 5u) << device;
    EXPECT_EQ(Addresses(Packets(host.box())), std::vector<uint32_t>{0x0000});
    EXPECT_EQ(requests[3], "$isp_program_eeprom,f800,0001:5a #OK");
    EXPECT_EQ(requests[4], "$isp_program_eeprom,f801,0001:ff #OK");
    std::vector<uint8_t> chip = host.box().flash();
    EXPECT_EQ(chip[0x0000], 0x12);
    EXPECT_EQ(chip[0xF800], 0x5A);
    EXPECT_EQ(chip[0xF801], 0xFF);
    // The EEPROM path sets its status line after each reply, and the success line follows the last
    // byte.
    EXPECT_EQ(host.statusLines()[host.statusLines().size() - 2],
              "WRITE FLASH : Address[0xF801]");
    EXPECT_EQ(host.statusLines().back(), "Write code success !");
  }
}

// A byte the box refuses is not in the chip: the write ends as failed.
TEST(EepromWrite, RefusedOrUnansweredByteFailsTheWrite) {
  struct Case {
    uint8_t status;  // 0: no reply
    const char* message;
  };
  for (const Case& c : {Case{0xFD, "program fail,response[0xfd] address fail."},
                        Case{0xFE, "program fail,response[0xfe] Locking."},
                        Case{0x42, "program fail,response5[0x42]."},
                        Case{0, "cannot receive data!#4"}}) {
    sim::Options options;
    if (c.status != 0) {
      options.faults.status["isp_program_eeprom"] = c.status;
    } else {
      // Request 3 is the first EEPROM byte: blocks 0x00..0xF7FF are all 0xFF, so nothing goes out
      // before it.
      options.faults.noReply = {3};
    }
    SimHost host("KORIN2.0", options);
    MemoryImage& image = host.Image();
    image.m_Image[0xF800] = 0x5A;
    image.m_Image[0xF801] = 0x5B;
    image.imageEnd = 0xF801;
    ASSERT_TRUE(host.OpenPort());
    ASSERT_TRUE(host.flash().EnterIsp());
    // Set here so the test can see the failing writer clear it.
    host.Flags().busy = 1;
    EXPECT_FALSE(host.flash().WriteImage()) << c.message;
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
    // The byte at 0xF801 is never sent.
    EXPECT_EQ(Requests(host.box()).size(), 3u) << c.message;  // nothing after that byte
    // ProgramEepromByte releases the port itself only when no reply comes; after a refusal, the
    // flat writer's fail path releases it.
    EXPECT_EQ(host.Port().portOpen.load(), 0);
    EXPECT_EQ(host.Flags().busy.load(), 0);
    EXPECT_EQ(host.box().flash()[0xF801], 0xFF);
  }
}

// ---- Banked writer ----

TEST(BankedWrite, ReachingTheUpperBankSwitchesOnce) {
  SimHost host("Velmaris3.0NQ");
  // Velmaris3.0NQ sets up with "$SD,0092#OK" and switches to the upper bank with "$SD,008d#OK".
  LoadBytes(host, 0, Counting(0x20, 1), 0x0001F);
  // No file of this chip reaches past 64 KiB; an image that does (blank
  // above) makes the writer switch the bank once and skip those blocks.
  host.Image().imageEnd = 0x1005F;

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(Requests(host.box()),
            (std::vector<std::string>{
                "$SD,0092#OK", "$set_status,0002#OK",
                "+$pf\\x00\\x00\\x00 \\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0A\\x0B"
                "\\x0C\\x0D\\x0E\\x0F\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1A"
                "\\x1B\\x1C\\x1D\\x1E\\x1F #OK",
                "$set_status,0006#OK", "$SD,008d#OK", "$set_status,0002#OK",
                "$set_status,0006#OK"}));
  // The switch happens even though every upper block is erased, because it is made as soon as the
  // address reaches 0x10000, before the block is looked at.
  EXPECT_TRUE(host.box().upperBank());
  EXPECT_TRUE(Contains(host.statusLines(), "Send SetDevice Protocol ==> SetDevice Success!"));
  EXPECT_EQ(host.progress().back(), 0);
  ExpectEnded(host, "true");
}

// Above 64 KiB a packet carries the address minus 0x10000; this box's chip
// has no upper bank and refuses it, and the lower bank keeps its data.
TEST(BankedWrite, UpperBankPacketsCarryTheLowAddress) {
  SimHost host("Velmaris3.0NQ");
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
  host.Image().m_Image[0x10000] = 0xA5;
  // imageEnd 0x10005 leaves one 6-byte block above 64 KiB, sent with address 0x10000 & 0xFFFF = 0.
  host.Image().imageEnd = 0x10005;

  ASSERT_TRUE(host.Run(Operation::Write));

  std::vector<Packet> packets = Packets(host.box());
  ASSERT_EQ(Addresses(packets), (std::vector<uint32_t>{0x0000, 0x0000}));
  EXPECT_EQ(packets[1].data, (std::vector<uint8_t>{0xA5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Contains(host.statusLines(), "WRITE FLASH(0x06) : Address[0x0000]"));
  // The banked writer reports the refusal only on the status line.
  EXPECT_EQ(host.statusLines().back(), "program fail,response[0xfd] address fail.");
  EXPECT_EQ(host.box().flash()[0], 0x01);
  ExpectEnded(host, "false");
}

// A bank switch the box does not confirm, or does not answer, ends the
// write: the upper bank's data would otherwise be programmed over the lower
// bank. The bar stays where the lower bank got to.
TEST(BankedWrite, FailedBankSwitchFailsTheWrite) {
  struct Case {
    const char* what;
    std::set<uint64_t> noReply;
    const char* message;
  };
  // 32 KiB: the box answers the switch with its own family.
  for (const Case& c : {Case{"unconfirmed", {}, "set device fail[92]"},
                        Case{"unanswered", {5}, "cannot receive data!#8"}}) {
    // Request 5 is the bank switch's SD: two set-up requests, one packet, the power-off, then the
    // switch.
    sim::Options options;
    options.faults.noReply = c.noReply;
    SimHost host("Velmaris3.0", options);
    LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
    host.Image().m_Image[0x10000] = 0x00;
    host.Image().imageEnd = 0x1001F;

    ASSERT_TRUE(host.Run(Operation::Write)) << c.what;

    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message}) << c.what;
    std::vector<std::string> requests = Requests(host.box());
    // Nothing follows the failed switch: no packet lands in the lower bank, and no final power-off
    // is sent.
    ASSERT_EQ(requests.size(), 5u) << c.what;
    EXPECT_EQ(requests[3], "$set_status,0006#OK") << c.what;
    EXPECT_EQ(requests[4], "$SD,008d#OK") << c.what;
    EXPECT_EQ(Packets(host.box()).size(), 1u) << c.what;
    EXPECT_EQ(host.box().flash()[0], 0x01) << c.what;
    // The last erased block below 64 KiB: 0xFFE0 * 1000 / 0x1001F.
    EXPECT_EQ(host.progress().back(), 999) << c.what;
    ExpectEnded(host, "false");
  }
}

TEST(BankedWrite, OptionPacketOfRow58AfterTheImage) {
  SimHost host("Velmaris300S");
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);

  ASSERT_TRUE(host.Run(Operation::Write));

  std::vector<std::string> requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[3],
            "+$pf\\xFE\\xF0\\x00\\x10\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
            "\\x02\\x00\\x00\\x02\\x00\\x00#OK");
  // Offsets 10 and 13 of the option packet hold 0x02 and land at 0xFEFA and 0xFEFD.
  EXPECT_EQ(host.box().infoByte(0xFEFA), 0x02);
  EXPECT_EQ(host.box().infoByte(0xFEFD), 0x02);
  EXPECT_TRUE(Contains(host.statusLines(), "WRITE FLASH(0x10) : Address[0xFEF0]"));
  ExpectEnded(host, "true");
}

TEST(BankedWrite, OptionPacketOfRow58Unanswered) {
  sim::Options options;
  // Request 4 is the option packet, and its failure text carries no number.
  options.faults.noReply = {4};
  SimHost host("Velmaris300S", options);
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"cannot receive data!"});
  ExpectEnded(host, "false");
}

TEST(BankedWrite, NoReplyToAPacket) {
  sim::Options options;
  // Request 3 is the first image packet.
  options.faults.noReply = {3};
  SimHost host("Velmaris3.0", options);
  LoadBytes(host, 0, Counting(0x40, 1), 0x3F);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"cannot receive data!#39"});
  // The banked fail path sets the bar to 0.
  EXPECT_EQ(host.progress().back(), 0);
  ExpectEnded(host, "false");
}

// ---- Word writer ----

constexpr uint32_t kVelmaris400End = 0x3000;  // flash + EEPROM, in words

// Recomputes the box's sum from the chip: each word from 0x1000 through `last` adds 0xFFFF minus
// its big-endian value, kept to 16 bits. An erased word adds 0, so an image holding only 0x1234
// sums to 0xEDCB.
uint16_t WordSum(const std::vector<uint8_t>& chip, uint32_t last) {
  uint32_t sum = 0;
  for (uint32_t w = 0x1000; w <= last; ++w) sum += 0xFFFF - ((chip[2 * w] << 8) | chip[2 * w + 1]);
  return static_cast<uint16_t>(sum);
}

TEST(WordWrite, WritesTheViewAndPassesTheChecksum) {
  SimHost host("Velmaris400");
  LoadWords(host, {{0x1000, 0x1234}, {0x100F, 0x0001}, {0x1010, 0x5555}, {0x2000, 0xBEEF}},
            0x2000);
  // The operator edits the view: word 0x1010 erased, word 0x1011 set.
  std::vector<uint8_t>& view = host.view();
  // The view holds the word image from word 0x1000 at two bytes a word, so word 0x1010 starts at
  // byte 0x20.
  size_t at = 2 * (0x1010 - 0x1000);
  view[at] = 0xFF;
  view[at + 1] = 0xFF;
  view[at + 2] = 0x0A;
  view[at + 3] = 0x0B;

  ASSERT_TRUE(host.Run(Operation::Write));

  std::vector<std::string> requests = Requests(host.box());
  // Two set-up requests; the word writer's 3.3 V cycle of power-off, SD and set_status 2; three
  // packets; the checksum request; the closing power-off.
  ASSERT_EQ(requests.size(), 10u);
  EXPECT_EQ((std::vector<std::string>(requests.begin(), requests.begin() + 5)),
            (std::vector<std::string>{"$SD,0096#OK", "$set_status,0002#OK",
                                      "$set_status,0006#OK", "$SD,0096#OK",
                                      "$set_status,0002#OK"}));
  std::vector<Packet> packets = Packets(host.box());
  // Word 0x1011 keeps the edited block at 0x1010 from being all 0xFFFF, so that block is still
  // sent; the blocks from 0x1020 to 0x1FF0 are erased and skipped.
  ASSERT_EQ(Addresses(packets), (std::vector<uint32_t>{0x1000, 0x1010, 0x2000}));
  // 32 bytes is 16 words; the status line names the same block as 0x10, counting words.
  for (const Packet& p : packets) EXPECT_EQ(p.length, 32u);
  EXPECT_EQ((std::vector<uint8_t>(packets[1].data.begin(), packets[1].data.begin() + 4)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0x0A, 0x0B}));
  // The request names the device end, 0x3000 words, not the image end.
  EXPECT_EQ(requests[8], "$QZ400_CHECKSUM,3000#OK");
  EXPECT_EQ(requests[9], "$set_status,0006#OK");

  std::vector<uint8_t> chip = host.box().flash();
  EXPECT_EQ(chip[2 * 0x1000], 0x12);
  EXPECT_EQ(chip[2 * 0x1000 + 1], 0x34);
  EXPECT_EQ(chip[2 * 0x1010], 0xFF);
  EXPECT_EQ(chip[2 * 0x1011 + 1], 0x0B);
  EXPECT_EQ(chip[2 * 0x2000], 0xBE);
  // The word image follows the edited view, because the writer rebuilds it from the bytes it took.
  EXPECT_EQ(host.Image().m_WordImage[0x1010], 0xFFFFu);
  EXPECT_EQ(host.Image().m_WordImage[0x1011], 0x0A0Bu);

  uint16_t sum = WordSum(chip, kVelmaris400End);
  char line[32];
  std::snprintf(line, sizeof line, "%X, Get: %X", sum, sum);
  std::vector<std::string> lines = host.statusLines();
  EXPECT_TRUE(Contains(lines, "WRITE FLASH(0x10) : Address[0x1000]"));
  EXPECT_TRUE(Contains(lines, "Write code success !"));
  EXPECT_TRUE(Contains(lines, "$QZ400_CHECKSUM,3000#OK"));
  EXPECT_TRUE(Contains(lines, line));
  EXPECT_EQ(host.resultDisplays(), std::vector<std::string>{"PASS"});
  ExpectEnded(host, "true");
}

// A block the operator erased in the view is neither sent nor summed as
// it was loaded: the erased chip holds 0xFFFF there, and the sums agree.
TEST(WordWrite, BlockErasedInTheViewIsNotSentAndSumsAsErased) {
  SimHost host("Velmaris400");
  LoadWords(host, {{0x1000, 0x1234}, {0x2000, 0xBEEF}}, 0x2000);
  std::vector<uint8_t>& view = host.view();
  // Erasing word 0x2000 makes its whole block 0xFFFF, so that block is skipped.
  view[2 * (0x2000 - 0x1000)] = 0xFF;
  view[2 * (0x2000 - 0x1000) + 1] = 0xFF;

  ASSERT_TRUE(host.Run(Operation::Write));

  EXPECT_EQ(Addresses(Packets(host.box())), std::vector<uint32_t>{0x1000});
  EXPECT_EQ(host.box().flash()[2 * 0x2000], 0xFF);
  EXPECT_EQ(host.Image().m_WordImage[0x2000], 0xFFFFu);
  const uint16_t sum = WordSum(host.box().flash(), kVelmaris400End);
  EXPECT_EQ(sum, static_cast<uint16_t>(0xFFFF - 0x1234));
  char line[32];
  std::snprintf(line, sizeof line, "%X, Get: %X", sum, sum);
  EXPECT_TRUE(Contains(host.statusLines(), line));
  EXPECT_EQ(host.resultDisplays(), std::vector<std::string>{"PASS"});
  ExpectEnded(host, "true");
}

// The chip holds a word the image does not: the write fails.
TEST(WordWrite, ChecksumMismatchFailsTheWrite) {
  SimHost host("Velmaris400");
  const uint8_t zero[] = {0x00, 0x00};
  // Word 0x2800 is set to 0x0000 on the chip before the write; its image block is erased and
  // skipped, so the chip keeps that value.
  ASSERT_TRUE(host.box().setFlash(2 * 0x2800, zero));
  LoadWords(host, {{0x1000, 0x1234}}, 0x1000);

  ASSERT_TRUE(host.Run(Operation::Write));

  // The box's sum adds 0xFFFF for that word: 0xEDCB + 0xFFFF, kept to 16 bits, is 0xEDCA.
  uint16_t local = static_cast<uint16_t>(0xFFFF - 0x1234);
  uint16_t box = WordSum(host.box().flash(), kVelmaris400End);
  ASSERT_NE(local, box);
  char line[32];
  std::snprintf(line, sizeof line, "%X, Get: %X", local, box);
  EXPECT_EQ(host.statusLines().back(), line);
  EXPECT_EQ(host.resultDisplays(), std::vector<std::string>{"FAIL"});
  // A mismatch goes through the fail path, so no power-off follows.
  EXPECT_EQ(Requests(host.box()).back(), "$QZ400_CHECKSUM,3000#OK");  // no power-off
  ExpectEnded(host, "false");
}

TEST(WordWrite, NoReplyToTheChecksum) {
  sim::Options options;
  options.faults.noReply = {7};  // set-up 2, power cycle 3, one packet, the checksum
  SimHost host("Velmaris400", options);
  LoadWords(host, {{0x1000, 0x1234}}, 0x1000);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"cannot receive data!#3"});
  // Without a reply no sums are compared, so neither PASS nor FAIL is shown.
  EXPECT_TRUE(host.resultDisplays().empty());
  ExpectEnded(host, "false");
}

TEST(WordWrite, NoReplyToAPacketOfTheShortTimeoutRow) {
  sim::Options options;
  // Request 6 is the only packet: two set-up requests, three for the power cycle, then the packet.
  options.faults.noReply = {6};
  SimHost host("Brisa6", options);  // 5 s instead of 70 s for a packet
  LoadWords(host, {{0x1000, 0x1234}}, 0x1000);
  ASSERT_TRUE(host.Run(Operation::Write, std::chrono::seconds(5)));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"cannot receive data!#2"});
  ExpectEnded(host, "false");
}

// A refused power cycle releases the port; the writer then sends nothing
// more instead of waiting out a packet time-out on a closed port.
TEST(WordWrite, RefusedPowerCycleEndsTheWriter) {
  sim::Options options;
  // Every set_status is answered with 0x00, so the word writer's first power-off fails.
  options.faults.status["set_status"] = 0x00;
  SimHost host("Velmaris400", options);
  LoadWords(host, {{0x1000, 0x1234}}, 0x1000);
  // EnterIsp is not called, so the first request is the writer's own power-off.
  ASSERT_TRUE(host.OpenPort());
  host.Flags().busy = 1;
  EXPECT_FALSE(host.flash().WriteImage());
  // The refused power-off, then the power-off that the refusal sends.
  EXPECT_EQ(Requests(host.box()),
            (std::vector<std::string>{"$set_status,0006#OK", "$set_status,0006#OK"}));
  // The failing set-status reports on the status line and releases the port; with portOpen at 0,
  // the writer skips SetDevice and set_status 2.
  EXPECT_EQ(host.statusLines().back(), "ISP mode enter FAIL");
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

TEST(WordWrite, StopBeforeTheNextPacket) {
  // Stop is asked at the first packet, and the stop check before the block at 0x1010 ends the
  // write before the checksum.
  StoppingHost host("Velmaris400", "WRITE FLASH(0x10) : Address[0x1000]");
  LoadWords(host, {{0x1000, 0x1234}, {0x1010, 0x5678}}, 0x1010);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(Addresses(Packets(host.box())), std::vector<uint32_t>{0x1000});
  EXPECT_EQ(Requests(host.box()).back(), "$set_status,0006#OK");
  EXPECT_TRUE(host.resultDisplays().empty());
  ExpectEnded(host, "false");
}

// ---- The write thread's own steps ----

TEST(WriteThread, FailedSetUpEndsWithoutPowerOff) {
  sim::Options options;
  // 0x91 refuses the SD request, so EnterIsp fails and WriteThread skips both the write and the
  // power-off.
  options.faults.status["SD"] = 0x91;
  SimHost host("KORIN1.1", options);
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(Requests(host.box()), std::vector<std::string>{"$SD,0080#OK"});
  ExpectEnded(host, "false");
}

// With InfoVerify the block is read (and the trim pair judged) before any
// packet; the write goes on only when the operator agrees and the last read
// succeeded.
TEST(WriteThread, InfoVerifyReadsTheBlockFirst) {
  struct Case {
    bool infoBlank;
    // The operator's scripted replies to message boxes, in order.
    std::vector<MessageAnswer> answers;
    uint64_t lostRequest;  // 0: none
    const char* message;   // nullptr: none
    bool written;
  };
  const Case cases[] = {
      {false, {}, 0, nullptr, true},
      {true, {MessageAnswer::Yes}, 0, "Error: Ringcal Fail [FF, FF]\r\nContinue?", true},
      {true, {}, 0, "Error: Ringcal Fail [FF, FF]\r\nContinue?", false},
      {false, {}, 3, "cannot receive data!#18", false},
  };
  for (const Case& c : cases) {
    sim::Options options;
    // infoBlank makes the box's info block read as erased, which the trim check reports as "[FF,
    // FF]".
    options.infoBlank = c.infoBlank;
    if (c.lostRequest != 0) options.faults.noReply = {c.lostRequest};
    SimHost host("KORIN1.1", options);
    host.options().InfoVerify = 1;
    // One read only, so the third request is the only info read.
    host.options().infoVerifyCount = 1;
    // An empty list scripts no Yes, so in the third case the question is declined and nothing is
    // written.
    host.ScriptAnswers(c.answers);
    LoadBytes(host, 0, Counting(0x20, 1), 0x1F);

    ASSERT_TRUE(host.Run(Operation::Write));

    SCOPED_TRACE(c.message == nullptr ? "plain" : c.message);
    std::vector<std::string> requests = Requests(host.box());
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[2].rfind("$isp_read_if,", 0), 0u);
    EXPECT_EQ(host.messageTexts(), c.message == nullptr ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.message});
    EXPECT_EQ(Packets(host.box()).size(), c.written ? 1u : 0u);
    if (c.written) {
      auto packet = std::find_if(requests.begin(), requests.end(),
                                 [](const std::string& r) { return r.rfind("+$pf", 0) == 0; });
      // No info read follows the packet: the verification happens only before the write.
      EXPECT_TRUE(std::none_of(packet, requests.end(), [](const std::string& r) {
        return r.rfind("$isp_read_if,", 0) == 0;
      }));
    }
    ExpectEnded(host, c.written ? "true" : "false");
  }
}

TEST(WriteThread, InfoBlockWrittenBackBeforeTheImageOnItsRows) {
  SimHost host("KORIN2.0");
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
  ASSERT_TRUE(host.Run(Operation::Write));
  std::vector<std::string> requests = Requests(host.box());
  // Two set-up requests, eight info write-back requests, one packet and the power-off.
  ASSERT_EQ(requests.size(), 2u + 8u + 1u + 1u);
  for (size_t i = 2; i < 10; ++i) EXPECT_EQ(requests[i].rfind("$isp_write_if,", 0), 0u);
  EXPECT_EQ(requests[10].rfind("+$pf", 0), 0u);
  ExpectEnded(host, "true");
}

TEST(WriteThread, FailedInfoBlockWriteBackEndsTheWrite) {
  sim::Options options;
  // The first write-back, refused with 0xFD, ends the write before any packet.
  options.faults.status["isp_write_if"] = 0xFD;
  SimHost host("KORIN2.0", options);
  LoadBytes(host, 0, Counting(0x20, 1), 0x1F);
  ASSERT_TRUE(host.Run(Operation::Write));
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"address addr[0x8] fail"});
  EXPECT_TRUE(Packets(host.box()).empty());
  ExpectEnded(host, "false");
}

}  // namespace
}  // namespace inscribo
