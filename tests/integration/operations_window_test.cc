// Write, Verify, Read, B.check, Erase and Lock pressed on the main window
// against the simulated box: the requests the box received, the texts the
// status line showed, the result display, the message boxes and the day's
// log line, end to end. Image files come from the settings' recent path or
// through the Open button.
#include <gtest/gtest.h>

#include <cstdarg>

#include "engine/flash_thread.h"
#include "settings/addr_read_dlg.h"
#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

// The request that switches the target off. A passing operation must end with it. The stop tests
// count it to check that the target was powered off exactly once.
const char kPowerOff[] = "> $set_status,0006#OK";
// The request that follows the set-device request. Every expected request list here begins with
// SetDeviceLine(...) and then this line.
const char kIspEntry[] = "> $set_status,0002#OK";
// Only a prefix, because the status line goes on with an end time that changes from run to run.
// The tests therefore match it with rfind(prefix, 0) == 0 rather than with equality.
const char kPowerOffLine[] = "Target Power Off Success. [end time] - ";

// Formats into a 256-byte stack buffer through vsnprintf and returns the text as a string. Longer
// output is cut to 255 characters. Every text built here, the longest being the verify failure
// message, stays well under that.
std::string Printf(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// The set-device request of the row named `device`.
std::string SetDeviceLine(const std::string& device) {
  // findByName's result is dereferenced unchecked, so `device` must be a row name the table knows.
  // The code is printed as at least four lowercase hex digits.
  return Printf("> $SD,%04x#OK", device::setDeviceCode(device::row(*device::findByName(device))));
}

// Address and count are printed as at least four lowercase hex digits each. For example,
// ReadLine("isp_read_flash", 0x20) gives "> $isp_read_flash,0020,0010#OK". The count defaults to
// 16, the block size every read here uses.
std::string ReadLine(const char* keyword, uint32_t address, uint32_t count = 16) {
  return Printf("> $%s,%04x,%04x#OK", keyword, address, count);
}

// Copies n bytes starting at `at` with no bounds check, so at + n must not pass bytes.size(). For
// example, Slice(image, 0x100, 6) on a 0x106-byte image is its last six bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
  return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n);
}

// The 16-bit sum of (0xFFFF - word) over the chip's words first..last.
uint16_t ChipWordSum(const std::vector<uint8_t>& chip, uint32_t first, uint32_t last) {
  // The sum is kept in 32 bits and cut to 16 on return, so the result is the total mod 0x10000.
  // Each word is built high byte first from chip[2w] and chip[2w+1]. Both ends are included, so
  // 0x1000..0x3000 covers 0x2001 words. An erased word 0xFFFF adds 0, and 0x1234 adds 0xEDCB.
  uint32_t sum = 0;
  for (uint32_t w = first; w <= last; ++w) sum += 0xFFFFu - ((chip[2 * w] << 8) | chip[2 * w + 1]);
  return static_cast<uint16_t>(sum);
}

// Adds to WindowBoxTest only the check for a passed operation. Each test starts the box with
// StartWithBox, runs one or more operations, and ends with Finish.
class OperationsWindowTest : public WindowBoxTest {
 protected:
  // The operation ended well: the target was switched off last, the log
  // has `event`, the message boxes were `boxes` only, and the window is
  // usable again.
  void ExpectPassedAndAtRest(const std::string& event, const std::vector<std::string>& boxes = {}) {
    // The transcript is copied once, so every check below sees the same requests. ASSERT_FALSE
    // makes back() safe. A fatal failure here leaves only this helper, not the calling test.
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), kPowerOff);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(Text(kStatusLine).rfind(kPowerOffLine, 0), 0u) << Text(kStatusLine);
    EXPECT_EQ(LastLogLine(), LogLine(event));
    // `boxes` defaults to empty, so any message box that is not listed makes the pass check fail.
    EXPECT_EQ(BoxTexts(), boxes);
    ExpectWindowAtRest();
  }
};

// ---- Write ------------------------------------------------------------------

// KORIN1.1: 32-byte packets. The file ends at 0x0105 and leaves 0x0020 to
// 0x003F erased.
TEST_F(OperationsWindowTest, WriteSendsTheFilesBlocksUpToItsLastAddress) {
  // 0x106 bytes, so the file's last address is 0x0105. The block 0x20..0x3F is made all 0xFF so
  // the write has a block to skip.
  std::vector<uint8_t> image = PatternBytes(0x106, 2);
  std::fill(image.begin() + 0x20, image.begin() + 0x40, 0xFF);
  StartWithBox("KORIN1.1", "", {}, MakeImageFile("short.hex", image));

  RunOperation(kWrite);

  std::vector<std::string> expected = {SetDeviceLine("KORIN1.1"), kIspEntry};
  // Block starts 0x00 to 0xE0 in steps of 0x20 give eight blocks. The erased one at 0x20 is left
  // out, which leaves seven 32-byte packets.
  for (uint32_t a = 0x00; a <= 0xE0; a += 0x20) {
    if (a != 0x20) expected.push_back(PacketLine(a, Slice(image, a, 32)));
  }
  // The last packet carries only 0x100..0x105. The write stops at the file's end instead of
  // padding to 32 bytes.
  expected.push_back(PacketLine(0x100, Slice(image, 0x100, 6)));
  expected.push_back(kPowerOff);
  EXPECT_EQ(Requests(), expected);
  // Byte 0x106 must still be 0xFF, which shows nothing past the file was programmed. The skipped
  // block matches only because the chip already held 0xFF there.
  EXPECT_EQ(Slice(box->flash(), 0, 0x106), image);
  EXPECT_EQ(box->flash()[0x106], 0xFF);

  // The status text gives each packet's length and its start address in hex: 0x20 bytes at 0x00E0,
  // then the 6-byte tail at 0x0100.
  EXPECT_TRUE(ShowedStatus("WRITE FLASH(0x20) : Address[0x00E0]"));
  EXPECT_TRUE(ShowedStatus("WRITE FLASH(0x06) : Address[0x0100]"));
  EXPECT_FALSE(ShowedStatus("WRITE FLASH(0x20) : Address[0x0020]")) << "an erased block";
  EXPECT_TRUE(ShowedStatus("Write code success !"));
  EXPECT_EQ(Text(kResult), "Write") << "the byte writers leave the operation's name";
  ExpectPassedAndAtRest("WRITE:true");
  Finish();
}

// Files of other rows, options and contents, each written through the
// Write button: the packets (address and length) the box must receive,
// what follows them, and the status texts that must have been shown.
struct WriteCase {
  const char* name;
  const char* device;
  const char* settings;
  std::vector<uint8_t> image;
  bool erasedRecords;  // the file names its 0xFF bytes too
  // (address, length) pairs in the image's byte addresses, in the order they must arrive. Each
  // pair is cut out of `image` to build the expected packet line.
  std::vector<std::pair<uint32_t, uint32_t>> packets;
  // The requests expected after the last packet, ending with the power-off.
  std::vector<std::string> afterPackets;
  // Texts that must have appeared on the status line. This is not the full list of what was shown.
  std::vector<std::string> statusTexts;
};

// Googletest calls this overload to print a parameter, so failure output shows the case name
// instead of the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// 0x60 bytes with the middle 32-byte block erased. A row that programs erased blocks must still
// send the packet at 0x20.
std::vector<uint8_t> MtpImage() {
  std::vector<uint8_t> image = PatternBytes(0x60, 4);
  std::fill(image.begin() + 0x20, image.begin() + 0x40, 0xFF);
  return image;
}

class WriteCaseWindowTest : public OperationsWindowTest,
                            public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteCaseWindowTest, SendsThePacketsAndProgramsTheChip) {
  const WriteCase& c = GetParam();
  // When erasedRecords is true the file lists its 0xFF bytes as well. The AllErased case then
  // shows that erased blocks are skipped by their contents, not by gaps in the file.
  StartWithBox(c.device, c.settings, {},
               MakeFile("image.hex", IntelHexText(c.image, c.erasedRecords)));

  RunOperation(kWrite);

  std::vector<std::string> expected = {SetDeviceLine(c.device), kIspEntry};
  for (const auto& [address, length] : c.packets) {
    expected.push_back(PacketLine(address, Slice(c.image, address, length)));
  }
  expected.insert(expected.end(), c.afterPackets.begin(), c.afterPackets.end());
  EXPECT_EQ(Requests(), expected);
  // Only the first image.size() bytes of the chip are compared. Bytes beyond the file are not
  // checked here.
  EXPECT_EQ(Slice(box->flash(), 0, c.image.size()), c.image) << "the chip holds the file";
  for (const std::string& text : c.statusTexts) EXPECT_TRUE(ShowedStatus(text)) << text;
  ExpectPassedAndAtRest("WRITE:true");
  Finish();
}

// In the high-speed cases, KoRIN400 sends 64-byte packets with the option on (two for 0x80 bytes)
// and 16-byte packets with it off (four for 0x40 bytes). KORIN1.1 keeps 32-byte packets either
// way. The last case expects '#' and '$' bytes verbatim inside its one 8-byte packet.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteCaseWindowTest,
    ::testing::Values(
        WriteCase{"AllErasedSendsNoPacket", "KORIN1.1", "", std::vector<uint8_t>(0x100, 0xFF),
                  true, {}, {kPowerOff}, {"Write code success !"}},
        // ZEPH120 programs erased blocks too, then upgrades its memory.
        WriteCase{"MtpRowSendsEveryBlockThenTheUpgrade", "ZEPH120", "", MtpImage(), true,
                  {{0x00, 32}, {0x20, 32}, {0x40, 32}},
                  {"> $isp_mtp_upgrade#OK", kPowerOff},
                  {"Write code success !", "ZEPH120_MTP_Upgrade_Success !"}},
        WriteCase{"HighSpeedOnARowThatHasIt", "KoRIN400", "mHighSpeedWrite=1\n",
                  PatternBytes(0x80, 5), false, {{0x00, 64}, {0x40, 64}}, {kPowerOff},
                  {"WRITE FLASH(0x40) : Address[0x0040]", "Write code success !"}},
        WriteCase{"HighSpeedOffKeepsTheRowsSize", "KoRIN400", "mHighSpeedWrite=0\n",
                  PatternBytes(0x40, 5), false,
                  {{0x00, 16}, {0x10, 16}, {0x20, 16}, {0x30, 16}}, {kPowerOff},
                  {"WRITE FLASH(0x10) : Address[0x0030]"}},
        WriteCase{"HighSpeedOnARowWithoutIt", "KORIN1.1", "mHighSpeedWrite=1\n",
                  PatternBytes(0x40, 5), false, {{0x00, 32}, {0x20, 32}}, {kPowerOff},
                  {"WRITE FLASH(0x20) : Address[0x0020]"}},
        // Bytes that end a frame ('#') travel as data.
        WriteCase{"FrameEndBytesInsideAPacket", "KORIN1.1", "",
                  {'#', 'O', 'K', '#', 0x23, 0x00, '$', '#'}, false, {{0x00, 8}}, {kPowerOff},
                  {"Write code success !"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// KORIN2.0 (row 2): flash below 0xF800, data EEPROM from there, written
// one byte per request, a 0xFF byte as well. Its information block is
// written back before the image.
TEST_F(OperationsWindowTest, WriteOfKorin20SendsItsEepromBytesOneAtATime) {
  // All 0xFF apart from 0x20 code bytes at 0 and 0x5A at 0xF800. The flash part is therefore one
  // packet, while both EEPROM bytes are written, the erased 0xF801 included.
  std::vector<uint8_t> image(0xF802, 0xFF);
  const std::vector<uint8_t> code = PatternBytes(0x20, 6);
  std::copy(code.begin(), code.end(), image.begin());
  image[0xF800] = 0x5A;
  StartWithBox("KORIN2.0", "", {}, MakeImageFile("eeprom.hex", image));

  RunOperation(kWrite);

  const std::vector<std::string> requests = Requests();
  // Two set-up requests, eight information-block writes, then four: one packet, two EEPROM bytes
  // and the power-off.
  ASSERT_EQ(requests.size(), 2u + 8u + 4u);
  EXPECT_EQ(requests[0], "> $SD,0081#OK");
  EXPECT_EQ(requests[1], kIspEntry);
  // Only the command prefix of the information-block writes is checked, not their addresses or
  // data.
  for (size_t i = 2; i < 10; ++i) EXPECT_EQ(requests[i].rfind("> $isp_write_if,", 0), 0u) << i;
  // An EEPROM request carries the address, a count of 0001 and, after a colon, the byte in
  // lowercase hex followed by a space before "#OK".
  const std::vector<std::string> tail = {
      PacketLine(0, code), "> $isp_program_eeprom,f800,0001:5a #OK",
      "> $isp_program_eeprom,f801,0001:ff #OK", kPowerOff};
  EXPECT_EQ(std::vector<std::string>(requests.begin() + 10, requests.end()), tail);

  const std::vector<uint8_t> chip = box->flash();
  EXPECT_EQ(Slice(chip, 0, 0x20), code);
  EXPECT_EQ(chip[0xF800], 0x5A);
  EXPECT_EQ(chip[0xF801], 0xFF);
  // EEPROM bytes show no "(0x..)" length part in the status text, unlike flash packets.
  EXPECT_TRUE(ShowedStatus("WRITE FLASH : Address[0xF800]"));
  EXPECT_TRUE(ShowedStatus("WRITE FLASH : Address[0xF801]"));
  EXPECT_TRUE(ShowedStatus("Write code success !"));
  ExpectPassedAndAtRest("WRITE:true");
  Finish();
}

// ---- Verify -----------------------------------------------------------------

TEST_F(OperationsWindowTest, VerifyPassesAfterAWriteAndNamesTheFirstDifferingByte) {
  // A 0x70-byte file: 0x40 pattern bytes, then 0x40..0x5F set to 0xFF by the first resize, then
  // 0x60..0x6F set to 0x11 by the second.
  std::vector<uint8_t> image = PatternBytes(0x40, 7);
  image.resize(0x60, 0xFF);
  image.resize(0x70, 0x11);  // 0x0040-0x005F erased, nothing read there
  StartWithBox("KORIN1.1", "", {}, MakeImageFile("verify.hex", image));
  RunOperation(kWrite);
  ASSERT_EQ(LastLogLine(), LogLine("WRITE:true"));

  // Both records are cleared so that Requests() and ShowedStatus() see only the verify that
  // follows.
  box->clearTranscript();
  statusRecord->ClearStatusTexts();
  RunOperation(kVerify);
  // Blocks 0x40 and 0x50 hold only 0xFF in the file, so the verify does not read them. That leaves
  // five reads.
  const std::vector<std::string> reads = {
      SetDeviceLine("KORIN1.1"),       kIspEntry,
      ReadLine("isp_read_flash", 0x00), ReadLine("isp_read_flash", 0x10),
      ReadLine("isp_read_flash", 0x20), ReadLine("isp_read_flash", 0x30),
      ReadLine("isp_read_flash", 0x60), kPowerOff};
  EXPECT_EQ(Requests(), reads);
  EXPECT_TRUE(ShowedStatus("Verify success !"));
  EXPECT_EQ(Text(kResult), "PASS");
  ExpectPassedAndAtRest("VERIFY:pass");

  // One byte of the chip differs from the image: 0x0023 in the third block.
  std::vector<uint8_t> changed = {static_cast<uint8_t>(image[0x23] ^ 0x40)};
  // XOR with 0x40 flips one bit, so the chip byte differs from the image whatever the pattern
  // holds.
  ASSERT_TRUE(box->setFlash(0x23, changed));
  box->clearTranscript();
  RunOperation(kVerify);
  std::string block;
  // The 16 bytes of block 0x20..0x2F as the chip now holds them, two uppercase hex digits each.
  // The second message box shows the box's answer with this data.
  for (size_t i = 0x20; i < 0x30; ++i) block += Printf("%02X", i == 0x23 ? changed[0] : image[i]);
  const std::vector<std::string> boxes = {
      Printf("verify fail at address = 0x23 \nMangaer data = 0x%X\nTarget data = 0x%X",
             image[0x23], changed[0]),
      "$84:" + block + "#OK"};
  EXPECT_EQ(BoxTexts(), boxes);
  // Set-device, ISP entry and the reads of 0x00, 0x10 and 0x20. The verify stops at the block that
  // differs.
  const std::vector<std::string> upToTheDifference(reads.begin(), reads.begin() + 5);
  EXPECT_EQ(Requests(), upToTheDifference) << "no further read, the target is not switched off";
  EXPECT_EQ(Text(kResult), "FAIL");
  EXPECT_EQ(LastLogLine(), LogLine("VERIFY:fail"));
  ExpectWindowAtRest();
  Finish();
}

// Velmaris400: words 0x1000 to 0x2FFF, 16-word packets, the file opened
// with the Open button. The write compares the box's checksum to the
// image's, and so does the verify, over the same words.
TEST_F(OperationsWindowTest, WordChipWritesAndVerifiesADmFileChosenWithOpen) {
  // Keys are word addresses. The loop gives w * 0x0101 cut to 16 bits; for example, 0x1010 becomes
  // 0x102010, which is cut to 0x2010.
  std::map<uint32_t, uint16_t> words = {{0x1000, 0x1234}, {0x1001, 0x0023}, {0x2FFF, 0xBEEF}};
  for (uint32_t w = 0x1010; w < 0x1020; ++w) words[w] = static_cast<uint16_t>(w * 0x0101);
  StartWithBox("Velmaris400");
  const std::string path = MakeFile("words.DM", WordSRecordText(words));
  // The answer is queued before Open is pressed, so the file dialog returns `path`.
  responder->AnswerNextFile(path);
  ASSERT_TRUE(hd::Press(*window, kOpen));
  // Open returns before the window takes the file, so the test polls FilePath().
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == path; }, 10s));
  hd::Sync();
  ASSERT_EQ(responder->Files().size(), 1u);
  // The Open dialog for this row offers DM files first.
  EXPECT_EQ(responder->Files()[0].filter, "DM Files(*.DM)|*.DM|All Files(*.*)|*.*||");
  imagePath = path;  // the log names the current file

  RunOperation(kWrite);

  // The view's bytes, high byte first, from word 0x1000.
  std::vector<uint8_t> view(2 * 0x2000, 0xFF);
  // Byte index 2 * (w - 0x1000), high byte first. For example, word 0x2FFF lands in bytes 0x3FFE
  // and 0x3FFF of the 0x4000-byte view.
  for (const auto& [w, value] : words) {
    view[2 * (w - 0x1000)] = static_cast<uint8_t>(value >> 8);
    view[2 * (w - 0x1000) + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  const std::string setDevice = SetDeviceLine("Velmaris400");
  // The transcript holds a full set-device, ISP entry and power-off session before the write's own
  // session. Only three 16-word packets go out, at 0x1000, 0x1010 and 0x2FF0, because every other
  // packet is all 0xFF. Packet addresses are word addresses, while slices are byte offsets 2 *
  // (address - 0x1000).
  const std::vector<std::string> written = {
      setDevice, kIspEntry, kPowerOff, setDevice, kIspEntry,
      PacketLine(0x1000, Slice(view, 0, 32)),
      PacketLine(0x1010, Slice(view, 2 * 0x10, 32)),
      PacketLine(0x2FF0, Slice(view, 2 * 0x1FF0, 32)),
      "> $QZ400_CHECKSUM,3000#OK", kPowerOff};
  EXPECT_EQ(Requests(), written);
  const std::vector<uint8_t> chip = box->flash();
  EXPECT_EQ(Slice(chip, 2 * 0x1000, 2 * 0x2000), view);
  // The status shows the image's sum and the box's sum, which are equal after a good write.
  const uint16_t sum = ChipWordSum(chip, 0x1000, 0x3000);
  EXPECT_TRUE(ShowedStatus(Printf("%X, Get: %X", sum, sum)));
  EXPECT_EQ(Text(kResult), "PASS") << "the checksums agree";
  ExpectPassedAndAtRest("WRITE:true");

  box->clearTranscript();
  RunOperation(kVerify);
  EXPECT_EQ(Requests(), (std::vector<std::string>{setDevice, kIspEntry,
                                                  "> $QZ400_CHECKSUM,3000#OK", kPowerOff}));
  EXPECT_EQ(Text(kResult), "PASS");
  ExpectPassedAndAtRest("VERIFY:pass");

  // A word beyond the file changed on the chip: the sums differ.
  const uint8_t zero[] = {0x00, 0x00};
  ASSERT_TRUE(box->setFlash(2 * 0x2800, zero));
  statusRecord->ClearStatusTexts();
  RunOperation(kVerify);
  const uint16_t received = ChipWordSum(box->flash(), 0x1000, 0x3000);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            Printf("Verify Fail: chkSum: %X, received: %X", sum, received)});
  EXPECT_TRUE(ShowedStatus("Verify Fail !"));
  // A failed verify leaves the power-off out.
  EXPECT_NE(Requests().back(), kPowerOff);
  EXPECT_EQ(Text(kResult), "FAIL");
  EXPECT_EQ(LastLogLine(), LogLine("VERIFY:fail"));
  ExpectWindowAtRest();
  Finish();
}

// ---- Read ---------------------------------------------------------------------

// Stop pressed while a read runs (each request takes its time on the
// line): the blocks read so far are kept and shown to look at, the image
// ends where reading stopped, but the read did not complete: it fails, the
// target is powered off once, and the partial image gets no checksum.
struct StoppedReadCase {
  const char* name;
  const char* device;
  uint32_t first;    // first unit of the read, its range's default start
  uint32_t unitSize; // bytes per unit (1 or 2)
  uint32_t units;    // units the view shows
};

void PrintTo(const StoppedReadCase& c, std::ostream* os) { *os << c.name; }

class StoppedReadWindowTest : public OperationsWindowTest,
                              public ::testing::WithParamInterface<StoppedReadCase> {};

TEST_P(StoppedReadWindowTest, KeepsWhatWasReadAndFails) {
  const StoppedReadCase& c = GetParam();
  sim::Faults slow;
  slow.wireTime = true;
  StartWithBox(c.device, "", slow);
  // The chip is filled across the whole range the view shows, starting at byte unitSize * first.
  const std::vector<uint8_t> pattern = PatternBytes(c.unitSize * c.units, 13);
  ASSERT_TRUE(box->setFlash(c.unitSize * c.first, pattern));

  const size_t lines = LogLines().size();
  const std::string checksumBefore = Text(kChecksum);
  ASSERT_TRUE(hd::Press(*window, kRead));
  const std::optional<hd::DialogRef> range = hd::WaitForDialog(CAddrReadDlg::kTemplateId, 10s);
  ASSERT_TRUE(range.has_value());
  ASSERT_TRUE(hd::Press(*range, ui::kIdOk));  // the whole device
  // Stop is pressed once the set-up and at least six reads have reached the box.
  ASSERT_TRUE(box->WaitForRequests(2 + 6, 30s));
  ASSERT_TRUE(hd::Press(*window, kStop));
  ASSERT_TRUE(WaitOperationEnded(lines + 1));

  const std::vector<std::string> requests = Requests();
  const size_t reads = CountPrefix(requests, "> $isp_read_flash,");
  ASSERT_GE(reads, 6u);
  // Each read covers 16 units, so a complete read takes 1024 requests for 0x4000 bytes or 512 for
  // 0x2000 words.
  ASSERT_LT(reads * 16, c.units) << "stopped mid-way";
  std::vector<std::string> expected = {SetDeviceLine(c.device), kIspEntry};
  for (size_t i = 0; i < reads; ++i) {
    // Read addresses are in units. They advance by 16 from `first` whatever the unit size.
    expected.push_back(ReadLine("isp_read_flash", c.first + static_cast<uint32_t>(16 * i)));
  }
  expected.push_back(kPowerOff);  // once, for the stop
  EXPECT_EQ(requests, expected);

  // Bytes kept = reads * 16 * unitSize; for example, six word reads keep 192 bytes. The rest of
  // the view stays 0xFF.
  const size_t kept = reads * 16 * c.unitSize;
  std::vector<uint8_t> view(c.unitSize * c.units, 0xFF);
  std::copy(pattern.begin(), pattern.begin() + kept, view.begin());
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy() == view; }, 10s))
      << "the view shows what was read";
  EXPECT_EQ(window->ViewFirstAddress(), c.first);
  // Counted in units. Six word reads, for example, give 0x1000 + 0x60 = 0x1060.
  EXPECT_EQ(window->Image().imageEnd, c.first + 16 * reads) << "the next unread address";
  EXPECT_EQ(Text(kResult), "FAIL");
  EXPECT_EQ(Text(kChecksum), checksumBefore) << "no checksum for a partial image";
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], LogLine("STOP"));
  EXPECT_EQ(log.back(), LogLine("READ :fail"));
  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  ExpectWindowAtRest();
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Organisations, StoppedReadWindowTest,
    ::testing::Values(StoppedReadCase{"Bytes", "QZ3xxK", 0x0000, 1, 0x4000},
                      StoppedReadCase{"Words", "Velmaris400", 0x1000, 2, 0x2000}),
    [](const ::testing::TestParamInfo<StoppedReadCase>& info) {
      return std::string(info.param.name);
    });

// KORIN2.0: the data EEPROM from 0xF800 on is read with its own command.
TEST_F(OperationsWindowTest, ReadOfKorin20UsesTheEepromCommandFromF800) {
  StartWithBox("KORIN2.0");
  const std::vector<uint8_t> chip = PatternBytes(0x40, 19);
  // 0x40 bytes from 0xF7E0 straddle 0xF800. This gives two flash reads followed by two EEPROM
  // reads.
  ASSERT_TRUE(box->setFlash(0xF7E0, chip));

  const size_t lines = LogLines().size();
  StartRead("0xF7E0", "0xF820");
  ASSERT_TRUE(WaitOperationEnded(lines));

  EXPECT_EQ(Requests(), (std::vector<std::string>{
                            "> $SD,0081#OK", kIspEntry, ReadLine("isp_read_flash", 0xF7E0),
                            ReadLine("isp_read_flash", 0xF7F0), ReadLine("isp_read_eeprom", 0xF800),
                            ReadLine("isp_read_eeprom", 0xF810), kPowerOff}));
  // A 0x10000-byte view, 0xFF except the bytes read. The checksum is taken over the whole view.
  std::vector<uint8_t> view(0x10000, 0xFF);
  std::copy(chip.begin(), chip.end(), view.begin() + 0xF7E0);
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy() == view; }, 10s));
  ASSERT_TRUE(WaitText(kChecksum, ByteChecksumText(view))) << Text(kChecksum);
  EXPECT_EQ(Text(kResult), "PASS");
  ExpectPassedAndAtRest("READ :pass");
  Finish();
}

// ---- Blank check ------------------------------------------------------------

struct BlankCase {
  const char* name;
  const char* device;
  std::vector<std::pair<uint32_t, uint8_t>> chipBytes;  // set before the check
  uint32_t lastRead;          // address of the last request
  const char* message;        // nullptr: blank
};

void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class BlankWindowTest : public OperationsWindowTest,
                        public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankWindowTest, ReadsTheChipInBlocksOf16) {
  const BlankCase& c = GetParam();
  StartWithBox(c.device);
  for (const auto& [address, value] : c.chipBytes) {
    const uint8_t byte[] = {value};
    ASSERT_TRUE(box->setFlash(address, byte));
  }

  RunOperation(kBlankCheck);

  std::vector<std::string> expected = {SetDeviceLine(c.device), kIspEntry};
  // Reads start at 0 and step by 16 up to and including lastRead. 0x3FF0 gives 1024 reads and
  // 0x3F0 gives 64. A failing check stops at the block holding the byte, so byte 0x2345 ends the
  // reads at 0x2340, and no power-off is sent.
  for (uint32_t a = 0; a <= c.lastRead; a += 16) expected.push_back(ReadLine("isp_read_flash", a));
  if (c.message == nullptr) expected.push_back(kPowerOff);
  EXPECT_EQ(Requests(), expected);
  EXPECT_EQ(Text(kResult), "Blank") << "the blank check leaves the operation's name";
  if (c.message == nullptr) {
    EXPECT_TRUE(ShowedStatus("Blank test success !"));
    ExpectPassedAndAtRest("BLANK:pass");
  } else {
    // The failure message names the block's address and the byte found, not the byte's own
    // address.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(ShowedStatus("Blank test success !"));
    EXPECT_EQ(LastLogLine(), LogLine("BLANK:fail"));
    ExpectWindowAtRest();
  }
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlankWindowTest,
    ::testing::Values(
        // 16 KiB without data EEPROM: 1024 requests.
        BlankCase{"Qz3xxkErasedIn1024Requests", "QZ3xxK", {}, 0x3FF0, nullptr},
        BlankCase{"Qz3xxkWithAWrittenByte", "QZ3xxK", {{0x2345, 0xFE}}, 0x2340,
                  "blank fail at address[0x2340] response[0x84] data[0xFE]."},
        // ZEPH1.0 erases to 0x00: a 0xFF byte is not blank there.
        BlankCase{"Zeph10ErasedToZero", "ZEPH1.0", {}, 0x3F0, nullptr},
        BlankCase{"Zeph10WithAnFFByte", "ZEPH1.0", {{0x123, 0xFF}}, 0x120,
                  "blank fail at address[0x120] response[0x84] data[0xFF]."}),
    [](const ::testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

// ---- Erase --------------------------------------------------------------------

struct EraseCase {
  const char* name;
  const char* device;
  int button;
  std::vector<std::string> eraseRequests;  // between the ISP entry and the power-off
  const char* eraseLine;                   // the status text of the finished erase
  int flagAfter;                           // eraseChipMode after the erase
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class EraseWindowTest : public OperationsWindowTest,
                        public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseWindowTest, SendsTheRowsEraseRequests) {
  const EraseCase& c = GetParam();
  StartWithBox(c.device);
  // The preset is the opposite of flagAfter in every case except Velmaris700EraseChip, so those
  // cases show that the button wrote the flag itself.
  eraseChipMode = c.button == kErase ? 1 : 0;  // the button must set it itself
  // Answers Yes to the confirmation box, whose text depends on the button as the expected boxes
  // below show.
  responder->AnswerNextBox(ui::MessageResult::kYes);

  RunOperation(c.button);

  std::vector<std::string> expected = {SetDeviceLine(c.device), kIspEntry};
  expected.insert(expected.end(), c.eraseRequests.begin(), c.eraseRequests.end());
  expected.push_back(kPowerOff);
  EXPECT_EQ(Requests(), expected);
  EXPECT_TRUE(ShowedStatus(c.eraseLine)) << c.eraseLine;
  EXPECT_EQ(Text(kResult), "Erase");
  EXPECT_EQ(eraseChipMode.load(), c.flagAfter);
  ExpectPassedAndAtRest("ERASE:pass", {c.button == kErase
                                           ? "Erase Button Click, Do you want Erase? "
                                           : "Flash and Info All Erase\nDo you Want Erase_All? "});
  Finish();
}

// The status ending for one erase request. Velmaris300S sends two requests and shows the success
// part twice.
constexpr char kRangeErased[] = " erase running... ==> Erase Success!";

INSTANTIATE_TEST_SUITE_P(
    Rows, EraseWindowTest,
    ::testing::Values(
        EraseCase{"Korin20Erase", "KORIN2.0", kErase, {"> $isp_erase_chip,0000,ffff#OK"},
                  kRangeErased, 0},
        EraseCase{"Korin20EraseChip", "KORIN2.0", kEraseChip,
                  {"> $isp_erase_chip,0000,ffff#OK"}, kRangeErased, 1},
        EraseCase{"Velmaris500Erase", "Velmaris500", kErase,
                  {"> $isp_erase_chip,8000,8400#OK", "> $isp_erase_chip,1000,55ff#OK"},
                  kRangeErased, 0},
        EraseCase{"Velmaris500EraseChip", "Velmaris500", kEraseChip,
                  {"> $isp_erase_chip,8000,8400#OK", "> $isp_erase_chip,1000,55ff#OK"},
                  kRangeErased, 1},
        EraseCase{"Velmaris700Erase", "Velmaris700", kErase, {"> $isp_erase_chip,1000,43ff#OK"},
                  kRangeErased, 0},
        EraseCase{"Velmaris700EraseChip", "Velmaris700", kEraseChip,
                  {"> $isp_erase_chip,0400,0401#OK"}, kRangeErased, 0},
        EraseCase{"Velmaris300sErase", "Velmaris300S", kErase,
                  {"> $isp_erase_chip,0000,7fff#OK", "> $isp_erase_chip,fef0,feff#OK"},
                  " erase running... ==> Erase Success! ==> Erase Success!", 0},
        EraseCase{"Velmaris300sEraseChip", "Velmaris300S", kEraseChip,
                  {"> $isp_erase_chip,0000,7fff#OK", "> $isp_erase_chip,fef0,feff#OK"},
                  " erase running... ==> Erase Success! ==> Erase Success!", 1},
        EraseCase{"Qz3xxmErase", "QZ3xxM", kErase, {"> $isp_erase_chip,0000,3fff#OK"},
                  kRangeErased, 0},
        EraseCase{"Qz3xxmEraseChip", "QZ3xxM", kEraseChip, {"> $isp_all_erase#OK"},
                  kRangeErased, 1}),
    [](const ::testing::TestParamInfo<EraseCase>& info) { return std::string(info.param.name); });

// ---- Lock -----------------------------------------------------------------------

struct LockCase {
  const char* name;
  std::optional<uint8_t> status;  // the box's answer to the lock request; none: its own
  bool locked;                    // the chip ends up locked
  const char* message;            // nullptr: the lock passed
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockWindowTest : public OperationsWindowTest,
                       public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockWindowTest, JudgesTheBoxsAnswer) {
  const LockCase& c = GetParam();
  sim::Faults faults;
  // Overrides only the box's answer to isp_write_if. With nullopt the box answers on its own and
  // locks the chip.
  if (c.status) faults.status = {{"isp_write_if", *c.status}};
  StartWithBox("QZ3xxM", "", faults);
  responder->AnswerNextBox(ui::MessageResult::kYes);

  RunOperation(kLock);

  // The request line is this text prefixed with "> ". The status text is this text followed by "
  // ==> Lock Success!", and it is shown only when the lock passed.
  const std::string lock = "$isp_write_if,2710,0100,00fc#OK";
  EXPECT_EQ(Requests(), (std::vector<std::string>{SetDeviceLine("QZ3xxM"), kIspEntry, "> " + lock,
                                                  kPowerOff}))
      << "the target is switched off either way";
  EXPECT_EQ(box->locked(), c.locked);
  EXPECT_EQ(Text(kResult), "Lock");
  std::vector<std::string> boxes = {"Lock Button Click, Do you want Lock? "};
  if (c.message != nullptr) boxes.push_back(c.message);
  EXPECT_EQ(BoxTexts(), boxes);
  EXPECT_EQ(ShowedStatus(lock + " ==> Lock Success!"), c.message == nullptr);
  EXPECT_EQ(LastLogLine(), LogLine(c.message == nullptr ? "LOCK :pass" : "LOCK :fail"));
  ExpectWindowAtRest();
  Finish();
}

// Status00 passes without locking the chip. FC, FD and FE each fail with their own message, and
// the target is still switched off.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LockWindowTest,
    ::testing::Values(LockCase{"Locked88", std::nullopt, true, nullptr},
                      LockCase{"Status00", 0x00, false, nullptr},
                      LockCase{"ProgramTimeFC", 0xFC, false, "program time addr[0x0000] fail"},
                      LockCase{"AddressFD", 0xFD, false, "address addr[0x0000] fail"},
                      LockCase{"OtherFE", 0xFE, false, "lock fail[FE]"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace inscribo::testing
