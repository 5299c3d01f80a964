// Verify, read-back and mask read against the simulated box on a real
// pseudo-terminal: the requests the box received, the texts the operator
// sees, the image the read leaves and the "mask.bin" the mask read writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log_kind.h"
#include "engine/testing/sim_host.h"

namespace inscribo {
namespace {

using testing::LogEntry;
using testing::SimHost;
using testing::Requests;
using Strings = std::vector<std::string>;

// The requests after the set-up pair ("$SD,...", "$set_status,...").
Strings BodyRequests(const sim::Box& box) {
  Strings all = Requests(box);
  if (all.size() < 2) return {};
  return Strings(all.begin() + 2, all.end());
}

template <typename T>
bool Contains(const std::vector<T>& items, const T& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}
bool Contains(const Strings& lines, const char* text) { return Contains(lines, std::string(text)); }

std::string Hex4(const char* format, uint32_t value) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// `count` bytes of a pattern that never holds 0xFF.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed = 0x11) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((seed + 7 * i) % 0xF0);
  return bytes;
}

// Puts `bytes` at `address` of both the image and the simulated chip.
void Preload(SimHost& host, uint32_t address, const std::vector<uint8_t>& bytes) {
  std::copy(bytes.begin(), bytes.end(), host.Image().m_Image.begin() + address);
  ASSERT_TRUE(host.box().setFlash(address, bytes));
}

// Word family: word `w` = `value` in the chip and, when `inImage`, in both
// forms of the image.
void PreloadWord(SimHost& host, uint32_t w, uint16_t value, bool inImage = true) {
  const uint8_t bytes[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  ASSERT_TRUE(host.box().setFlash(2 * w, bytes));
  if (inImage) host.Image().StoreWord(w, value);
}

// Starts `op`, sets Stop once the box has handled `afterRequests` requests,
// and waits for the operation to end.
void RunAndStop(SimHost& host, Operation op, uint64_t afterRequests) {
  ASSERT_TRUE(host.OpenPort());
  ASSERT_TRUE(host.flash().Start(op));
  ASSERT_TRUE(host.box().WaitForRequests(afterRequests, std::chrono::seconds(20)));
  host.Flags().stopRequest = 1;
  ASSERT_TRUE(host.flash().WaitIdle(std::chrono::seconds(30)));
  host.flash().Join();
}

size_t CountStarting(const Strings& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Runs a test with a fresh temporary directory as the current directory.
class ScopedTempCwd {
 public:
  ScopedTempCwd() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "inscribo-mask-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScopedTempCwd() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------ byte verify

TEST(VerifyBytes, PassesWhenTheChipHoldsTheImage) {
  SimHost host("KORIN1.1");  // family 0x00, 4 KiB of flash
  Preload(host, 0x100, Pattern(0x40));
  ASSERT_TRUE(host.Run(Operation::Verify));

  EXPECT_EQ(Requests(host.box()),
            (Strings{"$SD,0080#OK", "$set_status,0002#OK", "$isp_read_flash,0100,0010#OK",
                     "$isp_read_flash,0110,0010#OK", "$isp_read_flash,0120,0010#OK",
                     "$isp_read_flash,0130,0010#OK", "$set_status,0006#OK"}));
  EXPECT_TRUE(Contains(host.statusLines(), " Read HEX : 0x0130"));
  EXPECT_TRUE(Contains(host.statusLines(), "Verify success !"));
  EXPECT_EQ(host.resultDisplay(), "PASS");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "pass"}}));
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

TEST(VerifyBytes, EmptyImageSendsNoReadRequest) {
  SimHost host("KORIN1.1");
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(host.box()), Strings{"$set_status,0006#OK"});
  EXPECT_TRUE(Contains(host.statusLines(), "Verify success !"));
  EXPECT_EQ(host.resultDisplay(), "PASS");
}

TEST(VerifyBytes, FailsAtTheFirstDifferingByte) {
  SimHost host("KORIN1.1");
  Preload(host, 0x100, Pattern(0x40));
  const uint8_t chipBytes[] = {0x55, 0x66};
  ASSERT_TRUE(host.box().setFlash(0x123, chipBytes));
  const uint8_t expected = host.Image().m_Image[0x123];
  ASSERT_TRUE(host.Run(Operation::Verify));

  Strings messages = host.messageTexts();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], Hex4("verify fail at address = 0x123 \nMangaer data = 0x%X\nTarget "
                              "data = 0x55",
                              expected));
  // The second box shows the reply frame of the block.
  EXPECT_EQ(messages[1].rfind("$84:", 0), 0u);
  EXPECT_EQ(messages[1].size(), 4 + 32 + 3u);
  EXPECT_EQ(messages[1].substr(4 + 2 * 3, 4), "5566");
  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$isp_read_flash,0100,0010#OK", "$isp_read_flash,0110,0010#OK",
                     "$isp_read_flash,0120,0010#OK"}));  // no power-off after a failure
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
  EXPECT_EQ(host.Port().portOpen.load(), 0);
}

TEST(VerifyBytes, RefusedAndMissingRepliesFail) {
  struct Case {
    sim::Options options;
    std::string statusLine;  // empty: not checked
    std::string message;
  };
  sim::Options locked;
  locked.locked = true;
  sim::Options silent;
  silent.faults.noReply = {3};  // the first read
  for (const Case& c : {Case{locked, "Verify Fail", "Verify FAIL, check connection"},
                        Case{silent, "", "cannot receive data!#11"}}) {
    SimHost host("KORIN1.1", c.options);
    Preload(host, 0x200, Pattern(0x10));
    ASSERT_TRUE(host.Run(Operation::Verify));
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    if (!c.statusLine.empty()) {
      EXPECT_TRUE(Contains(host.statusLines(), c.statusLine));
    }
    EXPECT_EQ(host.resultDisplay(), "FAIL");
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
    EXPECT_EQ(host.Port().portOpen.load(), 0);
    EXPECT_EQ(host.progress().back(), 0);
  }
}

TEST(VerifyBytes, StopPowersOffAndFails) {
  SimHost host("KORIN1.1");
  Preload(host, 0, Pattern(0x1000));
  RunAndStop(host, Operation::Verify, 8);
  Strings body = BodyRequests(host.box());
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.back(), "$set_status,0006#OK");
  EXPECT_LT(CountStarting(body, "$isp_read_flash"), 0x100u);
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
}

// Above 64 KiB the verify sets the chip up again, once; beyond the device it
// reads by the family's rule, and the range is cut at the image's end.
TEST(VerifyBytes, RangeAboveSixtyFourKiBSetsUpAgainAndStopsAtTheImageEnd) {
  SimHost host("KORIN1.1");
  host.SetReadRange("0x1FFF0", "0xFFFFFFFF");
  std::fill(host.Image().m_Image.end() - 16, host.Image().m_Image.end(), 0x00);
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$set_status,0006#OK", "$SD,0080#OK", "$set_status,0002#OK",
                     "$isp_read_eeprom,1fff0,0010#OK"}));
  EXPECT_EQ(host.messageTexts(), Strings{"Verify FAIL, check connection"});
}

// ------------------------------------------------------------ word verify

TEST(VerifyWords, ChecksumCoversTheDeviceRange) {
  SimHost host("Velmaris410");  // word family, device end 0x4000
  for (uint32_t w = 0x1000; w < 0x1040; ++w) PreloadWord(host, w, static_cast<uint16_t>(w * 3));
  PreloadWord(host, 0x4000, 0x0102);  // the last word of the sum
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(host.box()), (Strings{"$QZ400_CHECKSUM,4000#OK", "$set_status,0006#OK"}));
  EXPECT_TRUE(Contains(host.statusLines(), "Getting Check Sum"));
  EXPECT_TRUE(Contains(host.statusLines(), "Verify success !"));
  EXPECT_TRUE(Contains(host.progress(), 1000));
  EXPECT_EQ(host.resultDisplay(), "PASS");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "pass"}}));
}

// A difference above word 0x55FF of a larger chip is found: the sum runs to
// the device end, not to a fixed address.
TEST(VerifyWords, ChecksumDifferenceBeyondTheOldFixedEndFails) {
  SimHost host("Velmaris460");  // device end 0x8000
  PreloadWord(host, 0x6000, 0x1234, false);
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(host.box()), Strings{"$QZ400_CHECKSUM,8000#OK"});
  EXPECT_TRUE(Contains(host.statusLines(), "Verify Fail !"));
  EXPECT_EQ(host.messageTexts(), Strings{"Verify Fail: chkSum: 0, received: EDCB"});
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
}

TEST(VerifyWords, ChecksumWithoutReply) {
  sim::Options options;
  options.faults.noReply = {3};
  SimHost host("Velmaris410", options);
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(host.messageTexts(), Strings{"cannot receive data!#12"});
  EXPECT_EQ(host.resultDisplay(), "FAIL");
}

TEST(VerifyWords, FullComparisonPasses) {
  SimHost host("Brisa6");  // packets of 16 words, device end 0x5600
  for (uint32_t w = 0x1000; w < 0x1020; ++w)
    PreloadWord(host, w, static_cast<uint16_t>(w ^ 0x5A5A));
  PreloadWord(host, 0x55F8, 0x0001);
  ASSERT_TRUE(host.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$isp_read_flash,1000,0010#OK", "$isp_read_flash,1010,0010#OK",
                     "$isp_read_flash,55f0,0010#OK", "$set_status,0006#OK"}));
  EXPECT_TRUE(Contains(host.statusLines(), " Read DM : 0x55F0"));
  EXPECT_TRUE(Contains(host.statusLines(), "Verify success !"));
  EXPECT_EQ(host.resultDisplay(), "PASS");
}

TEST(VerifyWords, FullComparisonFailsAtTheFirstDifferingWord) {
  SimHost host("Brisa6");
  for (uint32_t w = 0x1000; w < 0x1020; ++w) PreloadWord(host, w, static_cast<uint16_t>(w));
  PreloadWord(host, 0x1013, 0xBEEF, false);
  ASSERT_TRUE(host.Run(Operation::Verify));
  Strings messages = host.messageTexts();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "verify fail at address[0x1013],buff[0x1013]!=data[0xBEEF]");
  EXPECT_EQ(messages[1].rfind("$84:", 0), 0u);
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
}

// A refused or short reply makes the block be asked for again, three times
// in all, then the verify fails: the range's first block like any other, so
// a chip that refuses every read (a locked one) never verifies.
TEST(VerifyWords, RefusedOrShortBlockIsAskedForThreeTimesThenFails) {
  sim::Options locked;
  locked.locked = true;
  sim::Options cut;
  cut.faults.shortReply["isp_read_flash"] = 4 + 4 * 15;  // 15 words of 16
  for (const sim::Options& options : {locked, cut}) {
    SimHost host("Brisa6", options);
    for (uint32_t w = 0x1000; w < 0x1020; ++w) PreloadWord(host, w, 0x1111);
    ASSERT_TRUE(host.Run(Operation::Verify, std::chrono::seconds(20)));
    EXPECT_EQ(BodyRequests(host.box()),
              (Strings{"$isp_read_flash,1000,0010#OK", "$isp_read_flash,1000,0010#OK",
                       "$isp_read_flash,1000,0010#OK"}));
    EXPECT_TRUE(Contains(host.statusLines(), "Verify Fail"));
    EXPECT_EQ(host.messageTexts(), Strings{"Verify FAIL, check connection"});
    EXPECT_EQ(host.resultDisplay(), "FAIL");
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogVerify, "fail"}}));
  }
}

// A block refused twice and answered the third time is compared as usual.
TEST(VerifyWords, ABlockAnsweredOnItsThirdRequestIsCompared) {
  sim::Options options;
  options.faults.status["isp_read_flash"] = 0xFF;
  testing::HookedHost host("Brisa6", options);
  for (uint32_t w = 0x1000; w < 0x1010; ++w) PreloadWord(host, w, 0x2222);
  int shown = 0;  // the block's line is shown before each of its requests
  host.onStatus = [&](const std::string& text) {
    if (text == " Read DM : 0x1000" && ++shown == 3) host.box().setFaults({});
  };
  ASSERT_TRUE(host.Run(Operation::Verify, std::chrono::seconds(20)));
  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$isp_read_flash,1000,0010#OK", "$isp_read_flash,1000,0010#OK",
                     "$isp_read_flash,1000,0010#OK", "$set_status,0006#OK"}));
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(host.resultDisplay(), "PASS");
}

// Image words at or beyond the device end (here at the end itself, in the
// information block, and at the top of a range cut at the image's end) are
// not requested.
TEST(VerifyWords, BlocksBeyondTheDeviceArePassedOver) {
  for (const char* end : {"0x5600", "0x20000"}) {
    SimHost host("Brisa6");
    host.SetReadRange("0x1000", end);
    host.Image().StoreWord(0x5600, 0x1234);
    host.Image().StoreWord(0x57F0, 0x00AA);
    host.Image().StoreWord(0xFFFF, 0x0000);
    ASSERT_TRUE(host.Run(Operation::Verify, std::chrono::seconds(20))) << end;
    EXPECT_EQ(BodyRequests(host.box()), Strings{"$set_status,0006#OK"}) << end;
    EXPECT_EQ(host.resultDisplay(), "PASS") << end;
  }
}

// ------------------------------------------------------------ byte read

TEST(ReadBytes, ReadsTheWholeDeviceIntoTheImage) {
  SimHost host("KORIN1.1");
  const std::vector<uint8_t> chip = Pattern(0x1000, 0x23);
  ASSERT_TRUE(host.box().setFlash(0, chip));
  ASSERT_TRUE(host.Run(Operation::Read));

  Strings requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 2 + 0x100 + 1u);
  for (uint32_t i = 0; i < 0x100; ++i) {
    ASSERT_EQ(requests[2 + i], Hex4("$isp_read_flash,%4.4x,0010#OK", 16 * i));
  }
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_TRUE(std::equal(chip.begin(), chip.end(), host.Image().m_Image.begin()));
  EXPECT_EQ(host.Image().imageEnd, 0xFFFu);
  EXPECT_EQ(host.view(), chip);  // the whole device is shown
  EXPECT_EQ(host.checksumShown(), 1);
  EXPECT_TRUE(Contains(host.statusLines(), "$isp_read_flash,0ff0,0010#OK"));
  EXPECT_EQ(host.resultDisplay(), "PASS");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "pass"}}));
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

TEST(ReadBytes, ProgressFollowsTheBlocks) {
  SimHost host("KORIN1.1");
  host.SetReadRange("0", "30");
  ASSERT_TRUE(host.Run(Operation::Read));
  EXPECT_EQ(host.progress(), (std::vector<int>{0, 3, 7, 0}));  // x 1000 / 0x1000, then 0
}

// Data-EEPROM addresses are read with the EEPROM command, except for the
// families that read everything as flash and for a byte read of a chip
// without data EEPROM; verify keeps the EEPROM command there.
TEST(ReadBytes, ReadCommandPerFamily) {
  struct Case {
    const char* device;
    Operation op;
    const char* start;
    const char* end;
    Strings reads;
  };
  const Case cases[] = {
      {"KORIN2.0",
       Operation::Read,
       "0xF7E0",
       "0xF820",
       {"$isp_read_flash,f7e0,0010#OK", "$isp_read_flash,f7f0,0010#OK",
        "$isp_read_eeprom,f800,0010#OK", "$isp_read_eeprom,f810,0010#OK"}},
      {"KORIN2.0",
       Operation::Read,
       "f7f0",
       " 0Xf810",  // no prefix, blank, "0X"
       {"$isp_read_flash,f7f0,0010#OK", "$isp_read_eeprom,f800,0010#OK"}},
      {"Velmaris3.2",
       Operation::Read,
       "0xFBF0",
       "0xFC10",  // family 0x12
       {"$isp_read_flash,fbf0,0010#OK", "$isp_read_flash,fc00,0010#OK"}},
      {"KORIN1.1", Operation::Read, "0x0FF0", "0x1000", {"$isp_read_flash,0ff0,0010#OK"}},
  };
  for (const Case& c : cases) {
    SimHost host(c.device);
    host.SetReadRange(c.start, c.end);
    ASSERT_TRUE(host.Run(c.op)) << c.device;
    Strings body = BodyRequests(host.box());
    ASSERT_FALSE(body.empty()) << c.device;
    EXPECT_EQ(body.back(), "$set_status,0006#OK") << c.device;
    body.pop_back();
    EXPECT_EQ(body, c.reads) << c.device << " " << c.start;
    EXPECT_EQ(host.resultDisplay(), "PASS") << c.device;
  }
}

// Without data EEPROM, the byte read stays with the flash command beyond the
// flash and the verify uses the EEPROM command; the box refuses both there.
TEST(ReadBytes, BeyondTheFlashOfAChipWithoutEeprom) {
  SimHost reader("KORIN1.1");
  reader.SetReadRange("0x1000", "0x1010");
  ASSERT_TRUE(reader.Run(Operation::Read));
  EXPECT_EQ(BodyRequests(reader.box()), Strings{"$isp_read_flash,1000,0010#OK"});
  EXPECT_EQ(reader.messageTexts(),
            Strings{"read fail at address[0x1000],response[0xff] Command fail"});

  SimHost verifier("KORIN1.1");
  verifier.SetReadRange("0x1000", "0x1010");
  verifier.Image().m_Image[0x1000] = 0x00;
  ASSERT_TRUE(verifier.Run(Operation::Verify));
  EXPECT_EQ(BodyRequests(verifier.box()), Strings{"$isp_read_eeprom,1000,0010#OK"});
}

TEST(ReadBytes, DefaultRangeOfRowTwoReadsTheEepromWithItsCommand) {
  SimHost host("KORIN2.0");
  std::vector<uint8_t> eeprom = Pattern(0x800, 0x42);
  ASSERT_TRUE(host.box().setFlash(0xF800, eeprom));
  ASSERT_TRUE(host.Run(Operation::Read, std::chrono::seconds(60)));
  Strings body = BodyRequests(host.box());
  EXPECT_EQ(CountStarting(body, "$isp_read_flash,"), 0xF80u);
  EXPECT_EQ(CountStarting(body, "$isp_read_eeprom,"), 0x80u);
  EXPECT_EQ(body[0xF7F], "$isp_read_flash,f7f0,0010#OK");
  EXPECT_EQ(body[0xF80], "$isp_read_eeprom,f800,0010#OK");
  EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), host.Image().m_Image.begin() + 0xF800));
  EXPECT_EQ(host.Image().imageEnd, 0xFFFFu);
  EXPECT_EQ(host.resultDisplay(), "PASS");
}

TEST(ReadBytes, RefusalsAndMissingReplyFail) {
  struct Case {
    sim::Options options;
    std::string message;
  };
  sim::Options locked;
  locked.locked = true;
  sim::Options other;
  other.faults.status["isp_read_flash"] = 0x90;
  sim::Options silent;
  silent.faults.noReply = {4};  // the second read
  const Case cases[] = {
      {locked, "read fail at address[0x0],response[0xfe] Locking"},
      {other, "read fail at address[0x0],response[0x90]"},
      {silent, "cannot receive data!#15"},
  };
  for (const Case& c : cases) {
    SimHost host("KORIN1.1", c.options);
    ASSERT_TRUE(host.Run(Operation::Read));
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    EXPECT_EQ(CountStarting(Requests(host.box()), "$set_status,0006"), 0u) << c.message;
    EXPECT_EQ(host.resultDisplay(), "FAIL");
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "fail"}}));
    EXPECT_EQ(host.checksumShown(), 0);
    EXPECT_EQ(host.Port().portOpen.load(), 0);
    EXPECT_EQ(host.Flags().busy.load(), 0);
  }
}

// Stop keeps the bytes read so far, to look at: it ends the image at the
// next unread address and shows it. The read did not complete, so it fails,
// and the partial image gets no checksum.
TEST(ReadBytes, StopKeepsWhatWasReadAndFails) {
  SimHost host("KORIN1.1");
  const std::vector<uint8_t> chip = Pattern(0x1000, 0x05);
  ASSERT_TRUE(host.box().setFlash(0, chip));
  RunAndStop(host, Operation::Read, 12);

  const Strings body = BodyRequests(host.box());
  const uint32_t read = static_cast<uint32_t>(CountStarting(body, "$isp_read_flash,"));
  ASSERT_GE(read, 10u);
  ASSERT_LT(read, 0x100u);
  const MemoryImage& image = host.Image();
  EXPECT_EQ(image.imageEnd, 16 * read);
  EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + 16 * read, image.m_Image.begin()));
  EXPECT_TRUE(std::all_of(image.m_Image.begin() + 16 * read, image.m_Image.begin() + 0x1000,
                          [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(host.view().size(), 0x1000u);
  EXPECT_TRUE(std::equal(chip.begin(), chip.begin() + 16 * read, host.view().begin()));
  EXPECT_EQ(body.back(), "$set_status,0006#OK");
  EXPECT_EQ(CountStarting(body, "$set_status,0006"), 1u);
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.checksumShown(), 0);
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "fail"}}));
  EXPECT_EQ(host.Port().portOpen.load(), 0);
}

// A range beyond the image array is cut at its end: nothing is asked for
// beyond it. (The simulated chip has nothing there and refuses the read.)
TEST(ReadBytes, RangeIsCutAtTheImageEnd) {
  SimHost host("KORIN1.1");
  host.SetReadRange("0x1FFF8", "0x7FFFFFFFF");
  ASSERT_TRUE(host.Run(Operation::Read));
  EXPECT_EQ(BodyRequests(host.box()), Strings{"$isp_read_flash,1fff8,0010#OK"});
  EXPECT_EQ(host.messageTexts(),
            Strings{"read fail at address[0x1FFF8],response[0xff] Command fail"});
  EXPECT_EQ(host.resultDisplay(), "FAIL");
}

// A reply too short for its 16 bytes is a failed read: the image never
// takes the missing bytes as zeros.
TEST(ReadBytes, AShortReplyIsAFailedReadNotData) {
  for (size_t keep : {size_t{3}, size_t{4 + 2 * 15 + 1}}) {
    SCOPED_TRACE(keep);
    sim::Options options;
    options.faults.shortReply["isp_read_flash"] = keep;
    SimHost host("KORIN1.1", options);
    ASSERT_TRUE(host.box().setFlash(0, Pattern(0x1000)));
    ASSERT_TRUE(host.Run(Operation::Read));
    EXPECT_EQ(host.messageTexts(), Strings{"read fail at address[0x0],response[0x84]"});
    EXPECT_EQ(BodyRequests(host.box()), Strings{"$isp_read_flash,0000,0010#OK"});
    EXPECT_EQ(host.resultDisplay(), "FAIL");
    EXPECT_EQ(host.checksumShown(), 0);
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "fail"}}));
  }
}

// ------------------------------------------------------------ word read

TEST(ReadWords, ReadsTheRangeAndBlanksEverythingElse) {
  SimHost host("Velmaris410");
  for (uint32_t w = 0x1000; w < 0x1030; ++w)
    PreloadWord(host, w, static_cast<uint16_t>(w + 0x100), false);
  host.Image().StoreWord(0x2000, 0x0000);  // outside the range: back to blank
  host.Image().StoreWord(0x0FFF, 0x1234);  // below the shown words: kept
  host.SetReadRange("0x1000", "0x1018");   // ends inside the second block
  ASSERT_TRUE(host.Run(Operation::Read));

  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$isp_read_flash,1000,0010#OK", "$isp_read_flash,1010,0010#OK",
                     "$set_status,0006#OK"}));
  const MemoryImage& image = host.Image();
  for (uint32_t w = 0x1000; w < 0x1018; ++w) {
    ASSERT_EQ(image.m_WordImage[w], w + 0x100) << std::hex << w;
    ASSERT_EQ(image.m_WordImageBytes[2 * w], (w + 0x100) >> 8);
    ASSERT_EQ(image.m_WordImageBytes[2 * w + 1], (w + 0x100) & 0xFF);
  }
  for (uint32_t w = 0x1018; w < 0x10000; ++w) {
    ASSERT_EQ(image.m_WordImage[w], 0xFFFFu) << std::hex << w;
    ASSERT_EQ(image.m_WordImageBytes[2 * w], 0xFF);
  }
  EXPECT_EQ(image.m_WordImage[0x0FFF], 0x1234u);
  EXPECT_EQ(image.imageEnd, 0x3C00u);  // the flash size
  ASSERT_EQ(host.view().size(), 2 * (0x4000u - 0x1000u));
  EXPECT_EQ(host.view()[0], 0x11);
  EXPECT_EQ(host.view()[1], 0x00);
  EXPECT_EQ(host.checksumShown(), 1);
  EXPECT_EQ(host.resultDisplay(), "PASS");
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "pass"}}));
}

TEST(ReadWords, StopKeepsWhatWasReadAndFails) {
  SimHost host("Velmaris410");
  for (uint32_t w = 0x1000; w < 0x4000; w += 0x10) PreloadWord(host, w, 0x0A0A, false);
  RunAndStop(host, Operation::Read, 12);
  const Strings body = BodyRequests(host.box());
  const uint32_t read = static_cast<uint32_t>(CountStarting(body, "$isp_read_flash,"));
  ASSERT_GE(read, 10u);
  ASSERT_LT(read, 0x300u);
  const MemoryImage& image = host.Image();
  EXPECT_EQ(image.imageEnd, 0x1000 + 16 * read);
  EXPECT_EQ(image.m_WordImage[0x1000 + 16 * (read - 1)], 0x0A0Au);
  EXPECT_EQ(image.m_WordImageBytes[2 * (0x1000 + 16 * (read - 1))], 0x0A);
  EXPECT_EQ(image.m_WordImage[0x1000 + 16 * read], 0xFFFFu);
  EXPECT_EQ(host.view().size(), 2 * (0x4000u - 0x1000u)) << "what was read is shown";
  EXPECT_EQ(body.back(), "$set_status,0006#OK");
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.checksumShown(), 0);
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "fail"}}));
}

TEST(ReadWords, RefusedAndMissingRepliesFail) {
  sim::Options locked;
  locked.locked = true;
  sim::Options silent;
  silent.faults.noReply = {3};
  const std::pair<sim::Options, std::string> cases[] = {
      {locked, "read fail at address[0x1000],response[0xFE]"},
      {silent, "cannot receive data!#17"},
  };
  for (const auto& [options, message] : cases) {
    SimHost host("Velmaris410", options);
    ASSERT_TRUE(host.Run(Operation::Read));
    EXPECT_EQ(host.messageTexts(), Strings{message});
    EXPECT_EQ(host.resultDisplay(), "FAIL");
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogRead, "fail"}}));
    EXPECT_EQ(host.Port().portOpen.load(), 0);
  }
}

// ------------------------------------------------------------ mask read

std::string MaskText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += Hex4("%2.2X ", bytes[i]);
    if ((i + 1) % 16 == 0) text += '\n';
  }
  return text;
}

TEST(MaskRead, WritesMaskBinInTheCurrentDirectory) {
  ScopedTempCwd cwd;
  SimHost host("QZ3xxK");  // mask area 0x3400..0x3FFF
  const std::vector<uint8_t> mask = Pattern(0xC00, 0x30);
  ASSERT_TRUE(host.box().setFlash(0x3400, mask));
  ASSERT_TRUE(host.Run(Operation::MaskRead, std::chrono::seconds(60)));

  Strings body = BodyRequests(host.box());
  ASSERT_EQ(body.size(), 0xC00u);  // and no power-off afterwards
  EXPECT_EQ(body.front(), "$isp_read_mask,3400#OK");
  EXPECT_EQ(body.back(), "$isp_read_mask,3fff#OK");
  const std::string file = ReadFile(cwd.path() / "mask.bin");
  EXPECT_EQ(file.size(), 3072u * 3 + 192);
  EXPECT_EQ(file, MaskText(mask));
  EXPECT_TRUE(std::equal(mask.begin(), mask.end(), host.Image().m_Image.begin()));
  EXPECT_TRUE(host.logLines().empty());
  EXPECT_TRUE(host.resultDisplays().empty());
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

TEST(MaskRead, RowTwoReadsTheTopAndShowsItAtTheEeprom) {
  ScopedTempCwd cwd;
  SimHost host("KORIN2.0");
  const std::vector<uint8_t> mask = Pattern(0x800, 0x61);
  ASSERT_TRUE(host.box().setFlash(0xF800, mask));
  ASSERT_TRUE(host.Run(Operation::MaskRead, std::chrono::seconds(60)));
  Strings body = BodyRequests(host.box());
  ASSERT_EQ(body.size(), 0x800u);
  EXPECT_EQ(body.front(), "$isp_read_mask,f800#OK");
  EXPECT_EQ(ReadFile(cwd.path() / "mask.bin"), MaskText(mask));
  EXPECT_EQ(host.view(), mask);
}

TEST(MaskRead, NoReplyEndsWithoutAFile) {
  ScopedTempCwd cwd;
  sim::Options options;
  options.faults.noReply = {4};
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.Run(Operation::MaskRead));
  EXPECT_EQ(host.messageTexts(), Strings{"cannot receive data!#16"});
  EXPECT_EQ(BodyRequests(host.box()),
            (Strings{"$isp_read_mask,3400#OK", "$isp_read_mask,3401#OK"}));
  EXPECT_FALSE(std::filesystem::exists(cwd.path() / "mask.bin"));
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

}  // namespace
}  // namespace inscribo
