// The simulated box on a real pseudo-terminal, with the tool's side played
// by TestPort: exact requests in, exact reply frames out.
#include "sim/box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sim/test_client.h"

namespace inscribo::sim {
namespace {

using std::chrono::milliseconds;

// Looks up the catalogue row by name and pairs it with a box model, P3000 unless one is given. The
// model sets the line rate the box listens at, as the wrong-rate test shows with 57600 against
// 125000.
Options For(const char* device, const char* model = "P3000") {
  Options o;
  o.deviceIndex = *device::findByName(device);
  o.model = model;
  return o;
}

// Frames a binary program packet as the tool sends it: "+$pf", the start address high byte first,
// the data length high byte first, the raw data, then "#OK". Packet(0x1240, 64 bytes) gives +$pf
// 12 40 00 40 followed by the data.
std::string Packet(uint16_t address, const std::string& data) {
  std::string p = "+$pf";
  p += static_cast<char>(address >> 8);
  p += static_cast<char>(address & 0xFF);
  p += static_cast<char>(data.size() >> 8);
  p += static_cast<char>(data.size() & 0xFF);
  return p + data + "#OK";
}

// Gives uppercase hex with the high nibble first, the form read replies use, so bytes 12 34 become
// "1234". Reading through unsigned char keeps bytes above 0x7F from bringing in sign bits.
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// One scripted exchange: the exact request bytes and the exact reply frame expected for them.
struct Step {
  std::string request;
  std::string reply;  // "" means: no reply at all
};

// Runs the steps in order on one connection; a step without a reply must
// leave the line silent once the box has handled it.
void RunScript(Box& box, TestPort& port, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.request);
    // The count is taken before sending, so a silent step can wait for exactly one more handled
    // request instead of guessing a timeout.
    const uint64_t before = box.requestCount();
    ASSERT_TRUE(port.Send(step.request));
    // Silence cannot be awaited directly. The script waits until the box has counted the request,
    // then checks that nothing is already pending, without waiting any further.
    if (step.reply.empty()) {
      ASSERT_TRUE(box.WaitForRequests(before + 1, milliseconds(3000)));
      EXPECT_EQ(port.ReadFor(milliseconds(0)), "");
    } else {
      // ReadFrame yields nothing when no frame arrives; the placeholder turns that case into a
      // readable mismatch.
      EXPECT_EQ(port.ReadFrame().value_or("<no reply>"), step.reply);
    }
  }
}

// A fixture that owns one box and the tool-side port. Each test starts the box with its own
// options before scripting.
class BoxTest : public ::testing::Test {
 protected:
  // Opens the port at the box's own line rate. A fatal assertion here returns only from this
  // helper, not from the calling test.
  void StartBox(Options options) {
    box_ = std::make_unique<Box>(std::move(options));
    std::string error;
    ASSERT_TRUE(box_->Start(&error)) << error;
    ASSERT_TRUE(port_.Open(box_->portPath(), box_->lineRate()));
  }
  std::unique_ptr<Box> box_;
  TestPort port_;
};

// The order of the steps matters. Reads answer FF until set_status 2. The information byte at 0x20
// is read back before the lock write at FF00, after which reads answer FE until the chip erase.
TEST_F(BoxTest, ByteChipAnswersEveryCommandAtTheToolsPositions) {
  StartBox(For("QZ3xxK", "PQ3"));
  const uint8_t preload[] = {0x12, 0x34};
  // Preloads memory directly, outside the protocol, so the flash, EEPROM and mask reads at 0x3400
  // see known bytes. The mask read at 0x3401 answers with 34 in the status position.
  box_->setFlash(0x3400, preload);
  // These are the buffered write's 32 bytes. The read of block 4 expects them between 32 leading
  // and 64 trailing erased bytes, 128 bytes in all.
  const std::string image(32, '\x5A');
  RunScript(*box_, port_, {
      {"$SD,00a0#OK", "$A0:#OK"},
      {"$SD,0095#OK", "$A0:#OK"},  // another family gets this chip's status
      {"$isp_read_flash,0000,0001#OK", "$FF:#OK"},  // not in ISP mode yet
      {"$set_status,0003#OK", "$00:300#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_read_flash,3400,0004#OK", "$84:1234FFFF#OK"},
      {"$isp_read_eeprom,3400,0001#OK", "$87:12#OK"},
      {"$isp_read_flash,4000,0001#OK", "$FF:#OK"},  // past the device
      {"$isp_read_mask,3401#OK", "$34:#OK"},
      {"$isp_read_if,0002#OK", "$89:7A#OK"},  // factory trim pair 7A/85
      {"$isp_read_if,0003#OK", "$89:85#OK"},
      {"$isp_read_if,00zz#OK", "$FF:#OK"},
      {"$isp_write_if,2710,0020,0055#OK", "$88:#OK"},
      {"$isp_read_if,0020#OK", "$89:55#OK"},
      {"$isp_write_if,00c7,0020,0055#OK", "$FC:#OK"},
      {"$isp_write_if,2710,10000,0055#OK", "$FD:#OK"},
      {"$isp_program_flash,0010,0002:a55a#OK", "$83:#OK"},
      {"$isp_read_flash,0010,0002#OK", "$84:A55A#OK"},
      {"$isp_program_eeprom,f800,0001:5a #OK", "$FD:#OK"},  // no data EEPROM
      {"$QZ400_CHECKSUM,2fff#OK", "$FF:#OK"},  // word chips only
      {"$get_version#OK", "PAVLIX-SIM V1.00#OK"},
      {"$get_status#OK", "$00:0200#OK"},
      {"$isp_reset#OK", "$00:#OK"},
      {"$iap_write_param,20a040000000#OK", "$00:#OK"},
      {"$iap_read,000d,0081#OK", "A0#OK"},
      {"$iap_read,000d,0082#OK", "40#OK"},
      {"$xf_write2buf,0020," + Hex(image) + "#OK", "$00:#OK"},
      {"$xf_buf2mem,0001#OK", "$00:#OK"},
      {"$xf_read,0004#OK", Hex(std::string(32, '\xFF') + image + std::string(64, '\xFF')) + "#OK"},
      {"$xf_read,0200#OK", "$FF:#OK"},
      {"$ringcal_QZ20#OK", "$FF:#OK"},  // the calibration of another family
      {"$ringcal_QZ30#OK", "$EC:#OK"},
      {"$qz3x_infor_erase#OK", "$8A:#OK"},
      {"+$qz3x_infor_erase#OK", "$8A:#OK"},
      {"$isp_read_if,0002#OK", "$89:FF#OK"},
      {"$isp_write_if,2710,FF00,00fc#OK", "$88:#OK"},  // the lock
      {"$isp_read_flash,0010,0002#OK", "$FE:#OK"},
      {"$isp_read_if,0020#OK", "$FE:#OK"},
      {Packet(0x0000, "\x01"), "$FE:#OK"},
      {"$isp_erase_chip,0000,3fff#OK", "$8A:#OK"},  // unlocks
      {"$isp_read_flash,0010,0002#OK", "$84:FFFF#OK"},
      {"$isp_erase_chip,0010,000f#OK", "$FD:#OK"},
      {"$isp_all_erase#OK", "$8A:#OK"},
      {"$isp_mtp_upgrade#OK", ""},
      {"$frobnicate,0001#OK", "$FF:#OK"},
      {"$set_status,0006#OK", "$00:601#OK"},
  });
  // The counters confirm effects that have no reply of their own; the MTP upgrade answered
  // nothing, yet it was counted once.
  EXPECT_EQ(box_->mtpUpgrades(), 1);
  EXPECT_EQ(box_->calibrations(), 1);
  // The six bytes are the hex pairs of the iap_write_param request, and the iap_read replies at
  // 0x81 and 0x82 echo A0 and 40.
  EXPECT_EQ(box_->standaloneParameters(), (std::array<uint8_t, 6>{0x20, 0xA0, 0x40, 0, 0, 0}));
  EXPECT_EQ(box_->powerMode(), 6);
}

// Addresses here are word addresses, and each word reads as four hex digits. A packet with an odd
// byte count is refused with FD. The first checksum is the 16-bit wrap of two programmed words;
// after the erase of 0x1000..0x2FFF it falls to 0000.
TEST_F(BoxTest, WordChipAnswersWithWordsAndTheWordChecksum) {
  StartBox(For("Velmaris400"));
  RunScript(*box_, port_, {
      {"$SD,0096#OK", "$96:#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {Packet(0x1000, "\x12\x34\x56\x78"), "$83:#OK"},
      {Packet(0x1002, "\x12"), "$FD:#OK"},  // half a word
      {"$isp_read_flash,1000,0003#OK", "$84:12345678FFFF#OK"},
      {"$QZ400_CHECKSUM,3000#OK", "$9752#OK"},  // (FFFF-1234)+(FFFF-5678)
      {"$isp_read_eeprom,1000,0001#OK", "$FF:#OK"},
      {"$isp_read_flash,87FE,0002#OK", "$84:FF7AFF85#OK"},  // trim pair in the low bytes
      {"$isp_read_if,87FE#OK", "$89:7A#OK"},
      {"$isp_erase_chip,87f0,87ff#OK", "$8A:#OK"},  // the information erase
      {"$isp_read_flash,87FE,0001#OK", "$84:FFFF#OK"},
      {"$isp_erase_chip,1000,2fff#OK", "$8A:#OK"},
      {"$QZ400_CHECKSUM,3000#OK", "$0000#OK"},
      {"$ringcal_QZ30#OK", "$FF:#OK"},
      {"$ringcal_QZ500#OK", "$EC:#OK"},
      {"$iap_read,000d,0080#OK", "$FF:#OK"},  // no standalone on this model
  });
  // The pair was lost in the information erase but rewritten by ringcal_QZ500 later in the script.
  EXPECT_TRUE(box_->trimValid());
}

// EEPROM starts at f800 on this row, so f7ff is refused, and isp_read_flash at f800 answers with
// the EEPROM code 87. Reading back FF after writing 5a and then ff shows EEPROM bytes are
// replaced, not ANDed. After the information write, EEPROM reads answer FE until the chip erase,
// which answers 82 here.
TEST_F(BoxTest, DataEepromAndLockOfAnEepromChip) {
  StartBox(For("KORIN2.0"));
  RunScript(*box_, port_, {
      {"$SD,0081#OK", "$81:#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_program_eeprom,f800,0001:5a #OK", "$86:#OK"},
      {"$isp_program_eeprom,f800,0001:ff #OK", "$86:#OK"},  // rewritten whole
      {"$isp_read_eeprom,f800,0001#OK", "$87:FF#OK"},
      {"$isp_program_eeprom,f7ff,0001:00 #OK", "$FD:#OK"},
      {"$isp_read_flash,f7f0,0001#OK", "$84:FF#OK"},
      {"$isp_read_flash,f800,0001#OK", "$87:FF#OK"},
      {"$isp_write_if,00c7,0000,00ff#OK", "$88:#OK"},
      {"$isp_read_eeprom,f800,0001#OK", "$FE:#OK"},
      {"$isp_erase_chip,0000,ffff#OK", "$82:#OK"},
      {"$isp_read_if,000f#OK", "$89:FF#OK"},  // this chip's erase wipes the block
  });
  // The chip erase also cleared the lock.
  EXPECT_FALSE(box_->locked());
}

// After SD 8D the packet at address 0 is refused; after SD 92 the same packet is written. By the
// end, upperBank reads false and byte 0 holds 00.
TEST_F(BoxTest, BankSwitchOfA64KiBChip) {
  StartBox(For("Velmaris3.0NQ"));
  RunScript(*box_, port_, {
      {"$SD,008d#OK", "$8D:#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {Packet(0x0000, std::string(1, '\0')), "$FD:#OK"},  // nothing above 64 KiB on this chip
      {"$SD,0092#OK", "$92:#OK"},
      {Packet(0x0000, std::string(1, '\0')), "$83:#OK"},
  });
  EXPECT_FALSE(box_->upperBank());
  EXPECT_EQ(box_->flash()[0], 0x00);
  // A chip without a second bank answers the bank switch with its own status.
  Box small(For("QZ3xxK"));
  std::string error;
  ASSERT_TRUE(small.Start(&error)) << error;
  TestPort port;
  ASSERT_TRUE(port.Open(small.portPath(), small.lineRate()));
  EXPECT_EQ(port.Exchange("$SD,008d#OK"), "$A0:#OK");
}

// Data full of '#' bytes, with a literal #OK at offset 10, still round-trips. So the box must take
// the packet's end from its length field, not from the first end marker.
TEST_F(BoxTest, FramedPacketWithHashBytesRoundTrips) {
  StartBox(For("QZ3xxK", "PQ3"));
  std::string data;
  // Every third byte is '#'; the others are i*7 cut to a char.
  for (int i = 0; i < 64; ++i) data += (i % 3 == 0) ? '#' : static_cast<char>(i * 7);
  data.replace(10, 3, "#OK");  // the packet's own end marker inside the data
  RunScript(*box_, port_, {
      {"$SD,00a0#OK", "$A0:#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {Packet(0x1240, data), "$83:#OK"},
  });
  // Reads the 64 bytes back as four 16-byte requests at 0x1240, 0x1250, 0x1260 and 0x1270.
  for (int block = 0; block < 4; ++block) {
    char request[64];
    std::snprintf(request, sizeof request, "$isp_read_flash,%4.4x,0010#OK", 0x1240 + 16 * block);
    EXPECT_EQ(port_.Exchange(request), "$84:" + Hex(data.substr(16 * block, 16)) + "#OK");
  }
  // The memory is also checked directly, so a fault shared by the write and read paths cannot
  // hide.
  const std::vector<uint8_t> flash = box_->flash();
  EXPECT_EQ(std::string(flash.begin() + 0x1240, flash.begin() + 0x1280), data);
}

// Writing 0F F0 and then F0 F0 at 0x100 gives 0F AND F0 = 00 and F0 AND F0 = F0. After the erase,
// the same packet reads back exactly as sent.
TEST_F(BoxTest, WritingWithoutEraseShowsUpInTheReadBack) {
  StartBox(For("QZ3xxK", "PQ3"));
  RunScript(*box_, port_, {
      {"$set_status,0002#OK", "$00:201#OK"},
      {Packet(0x0100, "\x0F\xF0"), "$83:#OK"},
      {Packet(0x0100, "\xF0\xF0"), "$83:#OK"},
      {"$isp_read_flash,0100,0002#OK", "$84:00F0#OK"},  // AND: bits only fall
      {"$isp_erase_chip,0000,3fff#OK", "$8A:#OK"},
      {Packet(0x0100, "\xF0\xF0"), "$83:#OK"},
      {"$isp_read_flash,0100,0002#OK", "$84:F0F0#OK"},
  });
}

// This row erases to 00, so a blank read gives 00 and programming ORs: 0F and then F0 gives FF.
TEST_F(BoxTest, AChipErasedToZeroOnlyGainsBits) {
  StartBox(For("KoRIN230"));
  RunScript(*box_, port_, {
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_read_flash,0000,0001#OK", "$84:00#OK"},
      {Packet(0x0000, "\x0F"), "$83:#OK"},
      {Packet(0x0000, "\xF0"), "$83:#OK"},
      {"$isp_read_flash,0000,0001#OK", "$84:FF#OK"},  // OR
  });
}

// At the wrong rate the box still counts and logs the request but sends nothing. The transcript
// therefore shows the request twice and a single reply.
TEST_F(BoxTest, TheWrongLineRateGetsSilence) {
  StartBox(For("QZ3xxK", "PQ3"));
  ASSERT_TRUE(port_.Open(box_->portPath(), 57600));  // P3000's rate on a PQ3
  ASSERT_TRUE(port_.Send("$SD,00a0#OK"));
  ASSERT_TRUE(box_->WaitForRequests(1, milliseconds(3000)));
  EXPECT_EQ(port_.ReadFor(milliseconds(0)), "");
  // Reopening the port at 125000, the PQ3's rate, restores replies.
  ASSERT_TRUE(port_.Open(box_->portPath(), 125000));
  EXPECT_EQ(port_.Exchange("$SD,00a0#OK"), "$A0:#OK");
  EXPECT_EQ(box_->transcript(),
            (std::vector<std::string>{"> $SD,00a0#OK", "> $SD,00a0#OK", "< $A0:#OK"}));
}

// Memory and power mode belong to the box, not the connection: three close-and-reopen cycles leave
// the programmed 42 and mode 2 in place.
TEST_F(BoxTest, StateIsKeptAcrossConnections) {
  StartBox(For("QZ3xxK", "PQ3"));
  EXPECT_EQ(port_.Exchange("$set_status,0002#OK"), "$00:201#OK");
  EXPECT_EQ(port_.Exchange(Packet(0x0000, "\x42")), "$83:#OK");
  for (int i = 0; i < 3; ++i) {
    port_.Close();
    ASSERT_TRUE(port_.Open(box_->portPath(), 125000));
  }
  EXPECT_EQ(port_.Exchange("$isp_read_flash,0000,0001#OK"), "$84:42#OK");
  EXPECT_EQ(box_->powerMode(), 2);
}

// self_upgrade answers nothing. The loader then answers 92 to R and U packets and FF to a
// malformed R, and a bare E ends it silently, so normal commands answer again.
TEST_F(BoxTest, FirmwareLoaderTakesPacketsUntilE) {
  StartBox(For("QZ3xxK"));
  // A U block is 'U', the address 0x1230 in two bytes, ':', 16 data bytes alternating 0xE0+i and
  // '#', then a final '#'. The data land at 0x1230..0x123F, and 0x1240 stays FF.
  std::string block = std::string("U\x12\x30:", 4);
  for (int i = 0; i < 16; ++i) block += (i % 2) ? '#' : static_cast<char>(0xE0 + i);
  block += '#';
  RunScript(*box_, port_, {
      {"$self_upgrade#OK", ""},
      {std::string("R\x00\x00#", 4), "$92:#OK"},
      {block, "$92:#OK"},
      {std::string("R\x01\x00X", 4), "$FF:#OK"},
      {"E", ""},
      {"$get_version#OK", "PAVLIX-SIM V1.00#OK"},
  });
  const std::vector<uint8_t> firmware = box_->firmware();
  EXPECT_EQ(std::string(firmware.begin() + 0x1230, firmware.begin() + 0x1240), block.substr(4, 16));
  EXPECT_EQ(firmware[0x1240], 0xFF);
  EXPECT_FALSE(box_->inLoader());
  EXPECT_TRUE(box_->firmwareEnded());
}

// A blank information block starts with an invalid trim. Calibration in mode 6 writes the pair 60
// and 9F, which sum to FF, and 0x100 also reads 9F.
TEST_F(BoxTest, CalibrationWritesAValidTrimPairThatTheReadsShow) {
  Options o = For("QZ3xxM", "PQ3");
  o.infoBlank = true;
  StartBox(o);
  EXPECT_FALSE(box_->trimValid());
  RunScript(*box_, port_, {
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_read_if,0002#OK", "$89:FF#OK"},
      {"$set_status,0006#OK", "$00:601#OK"},
      {"$ringcal_QZ30#OK", "$EC:#OK"},
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_read_if,0002#OK", "$89:60#OK"},
      {"$isp_read_if,0003#OK", "$89:9F#OK"},
      {"$isp_read_if,0100#OK", "$89:9F#OK"},
  });
  EXPECT_TRUE(box_->trimValid());
}

// On this row, erasing 0x400..0x401 wipes the whole chip: the zero word preloaded at byte offset
// 0x4000, which is word 0x2000, reads FFFF afterwards.
TEST_F(BoxTest, TheRowWhoseChipEraseIsASpecialRangeIsErasedWhole) {
  StartBox(For("Velmaris700"));
  const uint8_t word[] = {0x00, 0x00};
  box_->setFlash(2 * 0x2000, word);
  RunScript(*box_, port_, {
      {"$set_status,0002#OK", "$00:201#OK"},
      {"$isp_erase_chip,0400,0401#OK", "$8A:#OK"},
      {"$isp_read_flash,2000,0001#OK", "$84:FFFF#OK"},
  });
  EXPECT_FALSE(box_->trimValid()) << "the information block goes with a chip erase";
}

// The first file's HEX record puts 01 02 03 at 0x10, so a four-byte read ends in an erased FF. The
// second file has a byte at 0x4000, the device end itself, and Start must fail with a message
// naming the file, line, address and end.
TEST_F(BoxTest, PreloadedImageAndBadImageFile) {
  const std::string path = ::testing::TempDir() + "box_test_image.hex";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(":03001000010203E7\n:00000001FF\n", f);
  std::fclose(f);
  Options o = For("QZ3xxK", "PQ3");
  o.loadFile = path;
  StartBox(o);
  EXPECT_EQ(port_.Exchange("$set_status,0002#OK"), "$00:201#OK");
  EXPECT_EQ(port_.Exchange("$isp_read_flash,0010,0004#OK"), "$84:010203FF#OK");

  f = std::fopen(path.c_str(), "w");
  std::fputs(":03001000010203E7\n:0140000000BF\n", f);
  std::fclose(f);
  Box bad(o);
  std::string error;
  EXPECT_FALSE(bad.Start(&error));
  EXPECT_EQ(error, path + ": line 2: data at 0x4000 lie outside the device (end 0x4000)");
  // A failed Start leaves no port path.
  EXPECT_TRUE(bad.portPath().empty());
  std::remove(path.c_str());
}

// Stop must hang up the line and remove the port's path from the filesystem.
TEST_F(BoxTest, StopEndsServingAndRemovesThePort) {
  StartBox(For("QZ3xxK", "PQ3"));
  const std::string path = box_->portPath();
  box_->Stop();
  EXPECT_TRUE(box_->hungUp());
  EXPECT_TRUE(port_.WaitForHangUp(milliseconds(3000)));
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0);
  box_->Stop();  // twice is harmless
}

}  // namespace
}  // namespace inscribo::sim
