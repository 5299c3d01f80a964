// The verdicts of the chip operations through the main window against the
// simulated box: PASS only when the chip was shown to hold what was asked;
// a stopped, short, garbled or unanswered step is a failure. Each case is a
// fault the box shows on purpose, and each once ended in a PASS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

const char kPowerOff[] = "> $set_status,0006#OK";
const char kIspEntry[] = "> $set_status,0002#OK";
const char kPowerOffLine[] = "Target Power Off Success. [end time] - ";

std::string ReadRequest(uint32_t address) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "> $isp_read_flash,%04x,0010#OK", static_cast<unsigned>(address));
  return buf;
}

class VerdictsWindowTest : public WindowBoxTest {
 protected:
  // Loads the window's current file into the image and the view, as the
  // Reload button does.
  void LoadTheFile() {
    ASSERT_TRUE(hd::Press(*window, kReload));
    hd::Sync();
  }
  // Waits until the box has received `count` requests, answered or not.
  bool WaitForReceived(uint64_t count) {
    return hd::WaitFor([&] { return box->requestCount() >= count; }, 30s);
  }
  // The operation ended as failed with log event `event` and left the
  // window ready for the next one.
  void ExpectFailedAndAtRest(const std::string& event) {
    EXPECT_EQ(LastLogLine(), LogLine(event));
    ExpectWindowAtRest();
  }
  // A stopped operation: the Stop line, then the operation's failure; the
  // box's last request is the one power-off; no message box but `boxes`.
  void ExpectStopped(const std::string& event, const std::vector<std::string>& boxes = {}) {
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], LogLine("STOP"));
    EXPECT_EQ(log.back(), LogLine(event));
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), kPowerOff);
    EXPECT_EQ(CountPrefix(requests, kPowerOff), 1u);
    EXPECT_EQ(Text(kStatusLine).rfind(kPowerOffLine, 0), 0u) << Text(kStatusLine);
    EXPECT_EQ(BoxTexts(), boxes);
    ExpectWindowAtRest();
  }
};

// ---- Verify ------------------------------------------------------------------

// Brisa6's full word comparison: a locked chip refuses every read. The first
// block of the range is asked for three times like any other, then the
// verify fails; nothing of the range is passed over uncompared.
TEST_F(VerdictsWindowTest, AWordVerifyOfALockedChipFails) {
  std::map<uint32_t, uint16_t> words;
  for (uint32_t w = 0x1000; w < 0x1010; ++w) words[w] = static_cast<uint16_t>(w ^ 0x5A5A);
  StartWithBox("Brisa6", "", {}, MakeFile("brisa.DM", WordSRecordText(words)));
  box->setLocked(true);
  LoadTheFile();

  RunOperation(kVerify);

  EXPECT_EQ(Requests(), (std::vector<std::string>{"> $SD,0096#OK", kIspEntry, ReadRequest(0x1000),
                                                  ReadRequest(0x1000), ReadRequest(0x1000)}));
  EXPECT_TRUE(ShowedStatus("Verify Fail"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Verify FAIL, check connection"});
  EXPECT_EQ(Text(kResult), "FAIL");
  ExpectFailedAndAtRest("VERIFY:fail");
  Finish();
}

// ZEPH1.0 erases to 0x00, so 0xFF in the image is data: the writer sends
// it, and Verify compares every block the writer sends. A chip still
// holding its erased 0x00 where the image has 0xFF fails; once written, it
// passes.
TEST_F(VerdictsWindowTest, OnARowErasedToZeroVerifyComparesTheBlocksOfFF) {
  std::vector<uint8_t> image = PatternBytes(0x20, 5);
  image.resize(0x40, 0xFF);
  StartWithBox("ZEPH1.0", "", {}, MakeFile("zeph.hex", IntelHexText(image, /*keepErased=*/true)));
  ASSERT_TRUE(box->setFlash(0, std::vector<uint8_t>(image.begin(), image.begin() + 0x20)));
  LoadTheFile();

  RunOperation(kVerify);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"> $SD,0088#OK", kIspEntry, ReadRequest(0x00),
                                                  ReadRequest(0x10), ReadRequest(0x20)}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "verify fail at address = 0x20 \nMangaer data = 0xFF\nTarget data = 0x0",
                            "$84:" + std::string(32, '0') + "#OK"}));
  EXPECT_EQ(Text(kResult), "FAIL");
  ExpectFailedAndAtRest("VERIFY:fail");

  RunOperation(kWrite);
  ASSERT_EQ(LastLogLine(), LogLine("WRITE:true"));
  const std::vector<uint8_t> chip = box->flash();
  EXPECT_EQ(std::vector<uint8_t>(chip.begin(), chip.begin() + 0x40), image);
  box->clearTranscript();
  RunOperation(kVerify);
  EXPECT_EQ(CountPrefix(Requests(), "> $isp_read_flash,"), 0x400u / 16) << "every block compared";
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(LastLogLine(), LogLine("VERIFY:pass"));
  Finish();
}

// ---- Replies too short for what they must carry ------------------------------

struct ShortReplyCase {
  const char* name;
  int button;
  const char* keyword;  // the request whose replies are cut
  size_t keep;          // characters kept before "#OK"
  std::vector<std::string> boxes;
  const char* logEvent;
};

void PrintTo(const ShortReplyCase& c, std::ostream* os) { *os << c.name; }

class ShortReplyWindowTest : public VerdictsWindowTest,
                             public ::testing::WithParamInterface<ShortReplyCase> {};

// A programmed ZEPH1.0 whose box cuts its replies: the missing characters
// would decode as 0x00, the chip's erased value (and the lock's success
// status). Each is a failed reply instead, never data.
TEST_P(ShortReplyWindowTest, IsAFailedReplyNeverData) {
  const ShortReplyCase& c = GetParam();
  sim::Faults faults;
  faults.shortReply[c.keyword] = c.keep;
  StartWithBox("ZEPH1.0", "", faults);
  ASSERT_TRUE(box->setFlash(0, PatternBytes(0x400, 9)));
  const std::vector<uint8_t> viewBefore = window->ViewCopy();
  if (c.button == kLock) responder->AnswerNextBox(ui::MessageResult::kYes);

  const size_t lines = LogLines().size();
  if (c.button == kRead) {
    StartRead("0", "0x400");
  } else {
    ASSERT_TRUE(hd::Press(*window, c.button));
  }
  ASSERT_TRUE(WaitOperationEnded(lines));

  EXPECT_EQ(BoxTexts(), c.boxes);
  EXPECT_EQ(window->ViewCopy(), viewBefore) << "nothing read is shown";
  if (c.button == kRead) {
    EXPECT_EQ(Text(kResult), "FAIL");
  }
  ExpectFailedAndAtRest(c.logEvent);
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ShortReplyWindowTest,
    ::testing::Values(
        ShortReplyCase{"BlankStatusOnly", kBlankCheck, "isp_read_flash", 3,
                       {"read fail at address[0x0] response[0x84]."}, "BLANK:fail"},
        ShortReplyCase{"BlankOneDigitShort", kBlankCheck, "isp_read_flash", 4 + 31,
                       {"read fail at address[0x0] response[0x84]."}, "BLANK:fail"},
        ShortReplyCase{"ReadStatusOnly", kRead, "isp_read_flash", 3,
                       {"read fail at address[0x0],response[0x84]"}, "READ :fail"},
        ShortReplyCase{"LockWithoutStatus", kLock, "isp_write_if", 1,
                       {"Lock Button Click, Do you want Lock? ", "lock fail[0]"}, "LOCK :fail"}),
    [](const ::testing::TestParamInfo<ShortReplyCase>& info) { return std::string(info.param.name); });

// ---- Noise on the line ---------------------------------------------------------

struct NoiseCase {
  const char* name;
  bool leadNoise;  // before every reply, else right after it
  int button;
  const char* logEvent;
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class NoiseWindowTest : public VerdictsWindowTest,
                        public ::testing::WithParamInterface<NoiseCase> {};

// Stray bytes before a reply (after its request went out) or right after it:
// the reply starts at its '$', so a good chip still passes and reads back
// exactly.
TEST_P(NoiseWindowTest, AGoodChipStillPasses) {
  const NoiseCase& c = GetParam();
  sim::Faults faults;
  (c.leadNoise ? faults.leadNoise : faults.noise) = true;
  StartWithBox("QZ3xxK", "", faults);
  const std::vector<uint8_t> chip = PatternBytes(0x100, 21);
  if (c.button == kRead) {
    ASSERT_TRUE(box->setFlash(0, chip));
  }

  const size_t lines = LogLines().size();
  if (c.button == kRead) {
    StartRead("0", "0x100");
  } else {
    ASSERT_TRUE(hd::Press(*window, c.button));
  }
  ASSERT_TRUE(WaitOperationEnded(lines));

  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  EXPECT_EQ(Requests().back(), kPowerOff);
  EXPECT_EQ(LastLogLine(), LogLine(c.logEvent));
  if (c.button == kRead) {
    const std::vector<uint8_t> view = window->ViewCopy();
    ASSERT_GE(view.size(), chip.size());
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), view.begin()));
    EXPECT_EQ(Text(kResult), "PASS");
  }
  ExpectWindowAtRest();
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NoiseWindowTest,
    ::testing::Values(NoiseCase{"LeadNoiseBlank", true, kBlankCheck, "BLANK:pass"},
                      NoiseCase{"LeadNoiseRead", true, kRead, "READ :pass"},
                      NoiseCase{"TrailingNoiseBlank", false, kBlankCheck, "BLANK:pass"},
                      NoiseCase{"TrailingNoiseRead", false, kRead, "READ :pass"}),
    [](const ::testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

// ---- Stop ------------------------------------------------------------------------

// Stop pressed while the box holds its reply to the set-device request: the
// write goes no further than the power-off.
TEST_F(VerdictsWindowTest, StopDuringTheSetUpEndsTheWriteBeforeTheChipIsTouched) {
  sim::Faults faults;
  faults.delay = {{1, 1500}};  // the set-device reply, well within its 2000 ms
  StartWithBox("QZ3xxK", "", faults, MakeImageFile("w.hex", PatternBytes(0x400, 4)));
  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, kWrite));
  ASSERT_TRUE(WaitForReceived(1));
  ASSERT_TRUE(hd::Press(*window, kStop));
  ASSERT_TRUE(WaitOperationEnded(lines + 1));

  EXPECT_EQ(Requests(), (std::vector<std::string>{"> $SD,00a0#OK", kPowerOff}));
  EXPECT_EQ(Text(kResult), "Write");
  ExpectStopped("WRITE:false");
  Finish();
}

// The information checks of Write and Erase with a count of 2147483647
// would read for hours: a Stop ends them before the next reading, and the
// operation with them, before the chip is written or erased.
struct InfoStopCase {
  const char* name;
  int button;
  const char* logEvent;
  const char* result;
  std::vector<std::string> boxes;  // the question asked before the start
};

void PrintTo(const InfoStopCase& c, std::ostream* os) { *os << c.name; }

class InfoStopWindowTest : public VerdictsWindowTest,
                           public ::testing::WithParamInterface<InfoStopCase> {};

TEST_P(InfoStopWindowTest, StopEndsTheEndlessInformationChecks) {
  const InfoStopCase& c = GetParam();
  StartWithBox("QZ3xxK", "InfoVerify=1\nStrInfoVerify=2147483647\n", {},
               MakeImageFile("w.hex", PatternBytes(0x400, 6)));
  if (c.button == kErase) responder->AnswerNextBox(ui::MessageResult::kYes);
  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, c.button));
  ASSERT_TRUE(box->WaitForRequests(2 + 3 * 16, 30s)) << "three readings of the block";
  ASSERT_TRUE(hd::Press(*window, kStop));
  ASSERT_TRUE(WaitOperationEnded(lines + 1, 30s));

  const std::vector<std::string> requests = Requests();
  EXPECT_EQ(CountPrefix(requests, "> +$pf"), 0u) << "nothing written";
  EXPECT_EQ(CountPrefix(requests, "> $isp_erase_chip"), 0u) << "nothing erased";
  EXPECT_LT(requests.size(), 2u + 100 * 16) << "the readings stopped";
  EXPECT_EQ(Text(kResult), c.result);
  ExpectStopped(c.logEvent, c.boxes);
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, InfoStopWindowTest,
    ::testing::Values(InfoStopCase{"Write", kWrite, "WRITE:false", "Write", {}},
                      InfoStopCase{"Erase", kErase, "ERASE:fail", "FAIL",
                                   {"Erase Button Click, Do you want Erase? "}}),
    [](const ::testing::TestParamInfo<InfoStopCase>& info) { return std::string(info.param.name); });

// Stop pressed while the box erases the chip: the erase completes on the
// box, but no later step runs (Auto's blank check, write and verify; the
// Erase button's information check after the erase), and the operation
// fails.
struct EraseStopCase {
  const char* name;
  int button;
  const char* settings;
  uint64_t eraseRequest;  // the number of the erase request
  std::vector<std::string> boxes;
  const char* result;
  const char* logEvent;
};

void PrintTo(const EraseStopCase& c, std::ostream* os) { *os << c.name; }

class EraseStopWindowTest : public VerdictsWindowTest,
                            public ::testing::WithParamInterface<EraseStopCase> {};

TEST_P(EraseStopWindowTest, EndsTheOperationBeforeItsNextStep) {
  const EraseStopCase& c = GetParam();
  sim::Faults faults;
  faults.delay = {{c.eraseRequest, 1500}};
  StartWithBox("QZ3xxK", c.settings, faults, MakeImageFile("a.hex", PatternBytes(0x400, 8)));
  if (c.button == kErase) responder->AnswerNextBox(ui::MessageResult::kYes);
  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, c.button));
  ASSERT_TRUE(WaitForReceived(c.eraseRequest));
  ASSERT_TRUE(hd::Press(*window, kStop));
  ASSERT_TRUE(WaitOperationEnded(lines + 1));

  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), c.eraseRequest + 1);
  EXPECT_EQ(requests[c.eraseRequest - 1], "> $isp_erase_chip,0000,3fff#OK");
  EXPECT_EQ(Text(kResult), c.result);
  ExpectStopped(c.logEvent, c.boxes);
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EraseStopWindowTest,
    ::testing::Values(
        // Set-device, ISP entry, then the erase.
        EraseStopCase{"Auto", kAuto,
                      "Erase=1\nBlank=1\nWrite=1\nVerify=1\nLock=0\nmHexAutoReload=1\n", 3, {},
                      "FAIL", "AUTO :fail"},
        // Set-device, ISP entry, one reading of 16 bytes, ISP entry, the erase.
        EraseStopCase{"EraseWithInformationChecks", kErase, "InfoVerify=1\nStrInfoVerify=1\n",
                      20, {"Erase Button Click, Do you want Erase? "}, "FAIL", "ERASE:fail"}),
    [](const ::testing::TestParamInfo<EraseStopCase>& info) { return std::string(info.param.name); });

// Stop while nothing runs talks to no box: it opens no port.
TEST_F(VerdictsWindowTest, StopWhileNothingRunsOpensNoPort) {
  StartWithBox("QZ3xxK");
  PortOpenCounter opens(box->portPath());
  ASSERT_TRUE(opens.ok());
  ASSERT_TRUE(hd::Press(*window, kStop));
  hd::Sync();
  EXPECT_EQ(LastLogLine(), LogLine("STOP"));
  EXPECT_EQ(opens.opens(), 0);
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_FALSE(window->Port().Channel().IsOpen());
  EXPECT_TRUE(Requests().empty());
  ExpectWindowAtRest();
  Finish();
}

// ---- Stop Target ---------------------------------------------------------------

struct StopTargetCase {
  const char* name;
  sim::Faults faults;  // set once the target runs
  const char* statusLine;
};

void PrintTo(const StopTargetCase& c, std::ostream* os) { *os << c.name; }

class StopTargetWindowTest : public VerdictsWindowTest,
                             public ::testing::WithParamInterface<StopTargetCase> {};

// A power-off the box does not confirm leaves the target running as far as
// the window knows: no "Power Off Success!", Stop Target still offered. A
// confirmed one afterwards switches it off.
TEST_P(StopTargetWindowTest, OnlyAConfirmedPowerOffStopsTheTarget) {
  const StopTargetCase& c = GetParam();
  StartWithBox("QZ3xxK");
  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  ASSERT_TRUE(WaitText(kRunTarget, "Stop Target"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->OperationRunning(); }, 10s));
  hd::Sync();
  box->setFaults(c.faults);
  statusRecord->ClearStatusTexts();

  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  hd::Sync();  // the handler has started the stop
  ASSERT_TRUE(hd::WaitFor([&] { return !window->OperationRunning(); }, 10s));
  hd::Sync();
  EXPECT_EQ(Text(kStatusLine), c.statusLine);
  EXPECT_FALSE(ShowedStatus("Power Off Success!"));
  EXPECT_FALSE(ShowedStatus("stop target"));
  EXPECT_EQ(Text(kRunTarget), "Stop Target");
  EXPECT_TRUE(Enabled(kRunTarget));
  EXPECT_FALSE(Enabled(kWrite)) << "the window still treats the target as running";
  EXPECT_EQ(window->Flags().targetRunning.load(), 1);
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_EQ(window->Flags().busy.load(), 0);

  box->setFaults({});
  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  ASSERT_TRUE(WaitText(kRunTarget, "Run Target"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->OperationRunning(); }, 10s));
  hd::Sync();
  EXPECT_EQ(Text(kStatusLine), "Power Off Success!");
  EXPECT_EQ(window->Flags().targetRunning.load(), 0);
  EXPECT_EQ(box->powerMode(), 6);
  ExpectWindowAtRest();
  Finish();
}

sim::Faults LostPowerOff() {
  sim::Faults faults;
  faults.noReply = {4};  // run target: 1, 2; stop target: set-device 3, power-off 4
  return faults;
}

sim::Faults RefusedPowerOff() {
  sim::Faults faults;
  faults.status = {{"set_status", 0x00}};
  return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StopTargetWindowTest,
    ::testing::Values(StopTargetCase{"NoReply", LostPowerOff(), "Init. FAIL"},
                      StopTargetCase{"Refused", RefusedPowerOff(), "ISP mode enter FAIL"}),
    [](const ::testing::TestParamInfo<StopTargetCase>& info) { return std::string(info.param.name); });

// ---- Rows that erase to 0x00 -----------------------------------------------------

class ErasedToZeroWindowTest : public VerdictsWindowTest,
                               public ::testing::WithParamInterface<const char*> {};

// Rows 46, 69 and 70 erase to 0x00 like the rest of their families: Auto's
// erase and blank check pass on a written chip.
TEST_P(ErasedToZeroWindowTest, AutoEraseAndBlankCheckPass) {
  const char* device = GetParam();
  StartWithBox(device, "Erase=1\nBlank=1\nWrite=0\nVerify=0\nLock=0\nmHexAutoReload=0\n", {},
               MakeImageFile("a.hex", PatternBytes(0x40, 2)));
  const uint32_t size = device::selected().deviceEnd();
  ASSERT_TRUE(box->setFlash(0, PatternBytes(size, 12)));

  RunOperation(kAuto);

  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  EXPECT_EQ(CountPrefix(Requests(), "> $isp_read_flash,"), size / 16);
  EXPECT_TRUE(ShowedStatus("Blank test success !"));
  EXPECT_EQ(box->flash(), std::vector<uint8_t>(size, 0x00));
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(LastLogLine(), LogLine("AUTO :pass"));
  ExpectWindowAtRest();
  Finish();
}

INSTANTIATE_TEST_SUITE_P(Rows, ErasedToZeroWindowTest,
                         ::testing::Values("Tesmar1.0-RX", "KoRIN221", "KoRIN222"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name.erase(std::remove_if(name.begin(), name.end(),
                                                     [](char ch) { return !std::isalnum(ch); }),
                                      name.end());
                           return name;
                         });

}  // namespace
}  // namespace inscribo::testing
