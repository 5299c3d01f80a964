// The Auto sequence against the simulated box on a real pseudo-terminal:
// the order of the requests the box receives for each choice of options,
// one ISP entry and one power-off, the verdict in the result display and
// the AUTO log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/log_kind.h"
#include "engine/testing/sim_host.h"
#include "sim/trace.h"

namespace inscribo {
namespace {

using testing::LogEntry;
using testing::SimHost;
using testing::Requests;
using testing::CountStartingWith;
using testing::HookedHost;
using Strings = std::vector<std::string>;

// KoRIN2.4: family 0x11, 4 KiB of flash erased to 0xFF, 32-byte packets,
// information block 0x1000-0x103F (read and written as its first and last
// eight bytes), no write-back of its own.
constexpr const char* kChip = "KoRIN2.4";

std::string Hex4(unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4x", value);
  return buf;
}

// A framed packet as the box's transcript shows it.
std::string PacketLine(uint32_t address, const std::vector<uint8_t>& data) {
  std::string body{static_cast<char>(address >> 8), static_cast<char>(address),
                   static_cast<char>(data.size() >> 8), static_cast<char>(data.size())};
  body.append(data.begin(), data.end());
  return "+$pf" + sim::EscapeForTrace(body) + "#OK";
}

// Options with every step off.
EngineOptions NoSteps() {
  EngineOptions o;
  o.Erase = 0;
  o.Blank = 0;
  o.Write = 0;
  o.Verify = 0;
  o.Lock = 0;
  o.InfoVerify = 0;
  return o;
}

// A small image: 0x40 bytes of data at 0x0000 and six at 0x0100, loaded and
// shown in the hex view as a load does.
void LoadImage(SimHost& host) {
  MemoryImage& image = host.Image();
  for (uint32_t a = 0; a < 0x40; ++a) image.m_Image[a] = static_cast<uint8_t>(a);
  for (uint32_t a = 0x100; a <= 0x105; ++a) image.m_Image[a] = static_cast<uint8_t>(0xA0 + a);
  image.imageEnd = 0x105;
  host.ShowWholeImage();
}

std::vector<uint8_t> ImageBytes(SimHost& host, uint32_t first, uint32_t count) {
  const uint8_t* p = host.Image().m_Image.data() + first;
  return std::vector<uint8_t>(p, p + count);
}

bool ContainsErase(const Strings& requests) {
  return CountStartingWith(requests, "$isp_erase_chip") + CountStartingWith(requests, "$isp_all_erase") > 0;
}

void ExpectVerdict(SimHost& host, const std::string& display, const std::string& log) {
  EXPECT_EQ(host.resultDisplay(), display);
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogAuto, log}}));
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
  EXPECT_EQ(host.flash().autoRunning.load(), 0);
}

TEST(AutoSequence, EraseWriteVerifyInOnePassOfTheBox) {
  SimHost host(kChip);
  host.options() = NoSteps();
  host.options().Erase = 1;
  host.options().Write = 1;
  host.options().Verify = 1;
  LoadImage(host);
  ASSERT_TRUE(host.Run(Operation::Auto));

  const Strings expected{
      "$SD,0091#OK",
      "$set_status,0002#OK",
      "$isp_erase_chip,0000,0fff#OK",
      PacketLine(0x0000, ImageBytes(host, 0x0000, 32)),
      PacketLine(0x0020, ImageBytes(host, 0x0020, 32)),
      PacketLine(0x0100, ImageBytes(host, 0x0100, 6)),
      "$isp_read_flash,0000,0010#OK",
      "$isp_read_flash,0010,0010#OK",
      "$isp_read_flash,0020,0010#OK",
      "$isp_read_flash,0030,0010#OK",
      "$isp_read_flash,0100,0010#OK",
      "$set_status,0006#OK",
  };
  EXPECT_EQ(Requests(host.box()), expected);
  std::vector<uint8_t> chip = host.box().flash();
  EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x40), ImageBytes(host, 0, 0x40));
  EXPECT_TRUE(host.messageTexts().empty());
  // "Verify" while the verify runs, then the verdict.
  EXPECT_EQ(host.resultDisplays(), (Strings{"Verify", "PASS"}));
  EXPECT_EQ(host.statusLines().back().rfind("Target Power Off Success. [end time] - ", 0), 0u);
  ExpectVerdict(host, "PASS", "pass");
}

TEST(AutoSequence, MissingReplyDuringWriteEndsTheChain) {
  sim::Options simOptions;
  simOptions.faults.noReply = {5};  // the second packet
  SimHost host(kChip, simOptions);
  host.options() = NoSteps();
  host.options().Erase = 1;
  host.options().Write = 1;
  host.options().Verify = 1;
  host.options().Lock = 1;
  LoadImage(host);
  ASSERT_TRUE(host.Run(Operation::Auto));

  Strings requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 5u);  // nothing after the lost packet, not even a power-off
  EXPECT_EQ(requests[4], PacketLine(0x0020, ImageBytes(host, 0x0020, 32)));
  EXPECT_EQ(host.messageTexts(), Strings{"cannot receive data!#1"});
  ExpectVerdict(host, "FAIL", "fail");
}

TEST(AutoSequence, OnlyLockLocksRightAfterIspEntry) {
  SimHost host(kChip);
  host.options() = NoSteps();
  host.options().Lock = 1;
  ASSERT_TRUE(host.Run(Operation::Auto));
  EXPECT_EQ(Requests(host.box()), (Strings{"$SD,0091#OK", "$set_status,0002#OK",
                                           "$isp_write_if,2710,1000,00fe#OK",
                                           "$set_status,0006#OK"}));
  EXPECT_TRUE(host.box().locked());
  ExpectVerdict(host, "PASS", "pass");
}

TEST(AutoSequence, EveryStepOffOnlySetsUpAndPowersOff) {
  SimHost host("QZ3xxK");
  host.options() = NoSteps();
  host.fiveVolt() = true;  // a 3.3 V row: still mode 2
  ASSERT_TRUE(host.Run(Operation::Auto));
  EXPECT_EQ(Requests(host.box()),
            (Strings{"$SD,00a0#OK", "$set_status,0002#OK", "$set_status,0006#OK"}));
  ExpectVerdict(host, "PASS", "pass");
}

TEST(AutoSequence, FailedSetDeviceEndsBeforeAnyStep) {
  sim::Options simOptions;
  simOptions.faults.status["SD"] = 0x91;
  SimHost host("QZ3xxK", simOptions);
  host.options().Erase = 1;
  host.options().Write = 1;
  LoadImage(host);
  ASSERT_TRUE(host.Run(Operation::Auto));
  Strings requests = Requests(host.box());
  EXPECT_FALSE(ContainsErase(requests));
  EXPECT_EQ(CountStartingWith(requests, "+$pf"), 0u);
  EXPECT_EQ(CountStartingWith(requests, "$set_status,0002"), 0u);
  ExpectVerdict(host, "FAIL", "fail");
}

// The trim pair of an erased information block (FF, FF) is not
// complementary; answering No ends Auto before anything is changed.
TEST(AutoSequence, BadTrimPairAnsweredNoErasesNothing) {
  sim::Options simOptions;
  simOptions.infoBlank = true;
  SimHost host(kChip, simOptions);
  host.options() = NoSteps();
  host.options().InfoVerify = 1;
  host.options().infoVerifyCount = 3;
  host.options().Erase = 1;
  host.options().Write = 1;
  LoadImage(host);
  host.ScriptAnswers({MessageAnswer::No});
  ASSERT_TRUE(host.Run(Operation::Auto));

  Strings requests = Requests(host.box());
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_if,"), 16u);  // one reading, then the question
  EXPECT_FALSE(ContainsErase(requests));
  EXPECT_EQ(CountStartingWith(requests, "+$pf"), 0u);
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  std::vector<testing::MessageEntry> messages = host.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Error: Ringcal Fail [FF, FF]\r\nContinue?");
  EXPECT_NE(messages[0].buttons, MessageButtons::Ok);
  ExpectVerdict(host, "FAIL", "fail");
}

// Row 2 loses its information block with the erase, so Auto writes it back
// after the erase step, also when that step is off, and before the blank
// check.
TEST(AutoSequence, RestoreInfoRowWritesTheBlockBackBeforeTheBlankCheck) {
  SimHost host("KORIN2.0");
  host.options() = NoSteps();
  host.options().Blank = 1;
  ASSERT_TRUE(host.Run(Operation::Auto, std::chrono::seconds(60)));

  Strings requests = Requests(host.box());
  const uint8_t preset[8] = {0xC7, 0x00, 0x3F, 0x09, 0x00, 0x7F, 0x38, 0x01};
  ASSERT_GT(requests.size(), 11u);
  EXPECT_EQ(requests[0], "$SD,0081#OK");
  EXPECT_EQ(requests[1], "$set_status,0002#OK");
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(requests[2 + i], "$isp_write_if,00c7," + Hex4(0x08 + i) + "," + Hex4(preset[i]) + "#OK");
    EXPECT_EQ(host.box().infoByte(0x08 + i), preset[i]);
  }
  EXPECT_EQ(requests[10], "$isp_read_flash,0000,0010#OK");
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), 0xF800u / 16);
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_eeprom,"), 0x800u / 16);
  EXPECT_FALSE(ContainsErase(requests));
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  ExpectVerdict(host, "PASS", "pass");
}

// The word-organised family takes the word variants of blank check, write
// and verify.
TEST(AutoSequence, WordFamilyUsesTheWordSteps) {
  SimHost host("Velmaris400");  // words 0x1000..0x3000
  host.options() = NoSteps();
  host.options().Blank = 1;
  host.options().Write = 1;
  host.options().Verify = 1;
  MemoryImage& image = host.Image();
  for (uint32_t w = 0x1000; w < 0x1010; ++w) image.StoreWord(w, static_cast<uint16_t>(0x0100 + w));
  image.imageEnd = 0x100F;
  host.ShowWholeImage();
  ASSERT_TRUE(host.Run(Operation::Auto));

  Strings requests = Requests(host.box());
  auto first = [&requests](const std::string& prefix) {
    return std::find_if(requests.begin(), requests.end(), [&](const std::string& r) {
             return r.rfind(prefix, 0) == 0;
           }) - requests.begin();
  };
  EXPECT_EQ(requests[2], "$isp_read_flash,1000,0010#OK");  // the blank check, in words
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), (0x3000u - 0x1000u) / 16);
  EXPECT_LT(first("$isp_read_flash,"), first("+$pf"));
  EXPECT_EQ(CountStartingWith(requests, "+$pf"), 1u);
  EXPECT_LT(first("+$pf"), first("$QZ400_CHECKSUM,"));
  EXPECT_EQ(CountStartingWith(requests, "$QZ400_CHECKSUM,"), 2u);  // the write's and the verify's
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_EQ(host.box().flash()[2 * 0x1001 + 1], 0x01);
  EXPECT_TRUE(host.messageTexts().empty());
  ExpectVerdict(host, "PASS", "pass");
}

// A Stop that arrives while a step runs and is noticed before the next
// enabled step ends the chain; the chip was not programmed as asked, so the
// verdict is FAIL. When the step it arrived in was the last enabled one,
// every step ran and the verdict is that step's.
TEST(AutoSequence, StopBetweenStepsFailsWhileEnabledStepsRemain) {
  struct Case {
    int write;
    int lock;
    const char* display;
    const char* log;
  };
  for (const Case& c : {Case{1, 0, "FAIL", "fail"}, Case{0, 1, "FAIL", "fail"},
                        Case{0, 0, "PASS", "pass"}}) {
    SCOPED_TRACE(std::to_string(c.write) + std::to_string(c.lock));
    HookedHost host(kChip);
    host.options() = NoSteps();
    host.options().Erase = 1;
    host.options().Write = c.write;
    host.options().Lock = c.lock;
    LoadImage(host);
    host.onStatus = [&host](const std::string& text) {
      if (text.find("==> Erase Success!") != std::string::npos) host.Flags().stopRequest = 1;
    };
    ASSERT_TRUE(host.Run(Operation::Auto));
    EXPECT_EQ(Requests(host.box()),
              (Strings{"$SD,0091#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,0fff#OK",
                       "$set_status,0006#OK"}));
    ExpectVerdict(host, c.display, c.log);
  }
}

// ---------------------------------------------- information checks in Auto

// Auto with InfoVerify reads the block before the erase and after the write,
// and puts the first reading back when bytes 1 to 15 changed.
TEST(AutoSequence, InformationBlockPutBackWhenItChanged) {
  struct Case {
    uint32_t changedAddress;  // changed on the chip during the erase
    bool writtenBack;
  };
  for (const Case& c : {Case{0x1000, false}, Case{0x1005, true}, Case{0x103E, true}}) {
    SCOPED_TRACE(c.changedAddress);
    HookedHost host(kChip);
    host.options() = NoSteps();
    host.options().InfoVerify = 1;
    host.options().infoVerifyCount = 1;
    host.options().Erase = 1;
    const std::vector<uint8_t> original = host.box().infoBlock();
    host.onStatus = [&](const std::string& text) {
      if (text.find("==> Erase Success!") != std::string::npos) {
        host.box().setInfoByte(c.changedAddress, 0x5A);
      }
    };
    host.ScriptAnswers({MessageAnswer::Yes});
    ASSERT_TRUE(host.Run(Operation::Auto));

    Strings requests = Requests(host.box());
    EXPECT_EQ(CountStartingWith(requests, "$isp_read_if,"), 32u);
    EXPECT_EQ(CountStartingWith(requests, "$isp_write_if,"), c.writtenBack ? 16u : 0u);
    EXPECT_EQ(requests.back(), "$set_status,0006#OK");
    if (c.writtenBack) {
      EXPECT_EQ(host.box().infoBlock(), original);
    } else {
      EXPECT_EQ(host.box().infoByte(0x1000), 0x5A);
    }
    ExpectVerdict(host, "PASS", "pass");
  }
}

// With a count of 0 no reading is taken, and a copy left by an earlier chip
// is not written into this one.
TEST(AutoSequence, CountZeroWritesNoEarlierChipsBlock) {
  SimHost host(kChip);
  host.options() = NoSteps();
  host.options().InfoVerify = 1;
  host.options().infoVerifyCount = 0;
  host.options().Erase = 1;
  host.flash().infoBackup.fill(0x11);
  host.flash().infoBytes.fill(0x22);
  ASSERT_TRUE(host.Run(Operation::Auto));
  EXPECT_EQ(Requests(host.box()), (Strings{"$SD,0091#OK", "$set_status,0002#OK",
                                           "$isp_erase_chip,0000,0fff#OK",
                                           "$set_status,0006#OK"}));
  EXPECT_EQ(host.flash().infoBytes, host.flash().infoBackup);
  ExpectVerdict(host, "PASS", "pass");
}

TEST(AutoSequence, FailedFirstReadingEndsTheChain) {
  sim::Options simOptions;
  simOptions.faults.status["isp_read_if"] = 0xFF;
  SimHost host(kChip, simOptions);
  host.options() = NoSteps();
  host.options().InfoVerify = 1;
  host.options().infoVerifyCount = 2;
  host.options().Erase = 1;
  ASSERT_TRUE(host.Run(Operation::Auto));
  Strings requests = Requests(host.box());
  EXPECT_FALSE(ContainsErase(requests));
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_if,"), 2u);
  EXPECT_EQ(host.messageTexts(), (Strings{"fail response[0xFF]", "fail response[0xFF]"}));
  ExpectVerdict(host, "FAIL", "fail");
}

// A bad pair after the write asks again (the second check's own question);
// No ends Auto before verify and lock.
TEST(AutoSequence, SecondCheckDeclinedEndsBeforeVerifyAndLock) {
  HookedHost host(kChip);
  host.options() = NoSteps();
  host.options().InfoVerify = 1;
  host.options().infoVerifyCount = 1;
  host.options().Write = 1;
  host.options().Verify = 1;
  host.options().Lock = 1;
  LoadImage(host);
  host.onStatus = [&host](const std::string& text) {
    if (text == "Write code success !") host.box().setInfoByte(0x103F, 0x00);
  };
  host.ScriptAnswers({MessageAnswer::No});
  ASSERT_TRUE(host.Run(Operation::Auto));
  Strings requests = Requests(host.box());
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_if,"), 32u);
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), 0u);
  EXPECT_EQ(CountStartingWith(requests, "$isp_write_if,"), 0u);
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_EQ(host.messageTexts(), Strings{"Error: Ringcal Fail [7A, 0]\r\nContinue?"});
  EXPECT_FALSE(host.box().locked());
  ExpectVerdict(host, "FAIL", "fail");
}

}  // namespace
}  // namespace inscribo
