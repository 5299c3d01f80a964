// The chip buttons of the main window against the simulated box: a box that
// fails the set-up, the erase and lock questions, and Read with its range
// dialog. What the window shows, what the box received and what the log
// kept, end to end.
#include <gtest/gtest.h>

#include "engine/flash_thread.h"
#include "settings/addr_read_dlg.h"
#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

class ChipCommandsWindowTest : public WindowBoxTest {};

// A box that does not answer the set-device request, or refuses ISP mode:
// the operation ends without touching the chip, and leaves the window
// ready for the next one.
struct SetUpFailure {
  // Shown as the test's name through the INSTANTIATE lambda and through PrintTo.
  const char* name;
  sim::Faults faults;
  // The main-window button pressed for the failing operation.
  int button;
  // The box's full transcript, in order.
  std::vector<std::string> requests;
  // Texts of the message boxes shown, in order.
  std::vector<std::string> boxes;
  // Expected status-line, result and log texts after the failure.
  std::string statusLine;
  std::string result;
  std::string logEvent;
};

// The first request, the set-device one, gets no reply.
sim::Faults SilentSetDevice() {
  sim::Faults faults;
  faults.noReply = {1};
  return faults;
}

// The box answers SD with status 0x12, which the status line shows as "set device fail[12]".
sim::Faults RefusedSetDevice() {
  sim::Faults faults;
  faults.status = {{"SD", 0x12}};
  return faults;
}

// ISP entry is refused; both of its cases still expect the power-off request after it.
sim::Faults RefusedIsp() {
  sim::Faults faults;
  faults.status = {{"set_status", 0x00}};
  return faults;
}

// Makes gtest print a case by its name rather than its bytes.
void PrintTo(const SetUpFailure& c, std::ostream* os) { *os << c.name; }

class SetUpFailureWindowTest : public WindowBoxTest,
                               public ::testing::WithParamInterface<SetUpFailure> {};

TEST_P(SetUpFailureWindowTest, ReleasesThePortAndTheNextOperationRuns) {
  const SetUpFailure& c = GetParam();
  // Empty settings text and a 256-byte image file.
  StartWithBox("QZ3xxK", "", c.faults, MakeImageFile("w.hex", PatternBytes(0x100, 1)));
  PortOpenCounter opens(box->portPath());
  ASSERT_TRUE(opens.ok());

  RunOperation(c.button);

  EXPECT_EQ(Requests(), c.requests);
  EXPECT_EQ(BoxTexts(), c.boxes);
  EXPECT_EQ(Text(kStatusLine), c.statusLine);
  EXPECT_EQ(Text(kResult), c.result);
  EXPECT_EQ(LastLogLine(), LogLine(c.logEvent));
  ExpectWindowAtRest();
  EXPECT_EQ(opens.opens(), 1);
  EXPECT_EQ(opens.closes(), 1) << "the port was closed again";
  // The whole 16 KiB flash is still erased.
  EXPECT_EQ(box->flash(), std::vector<uint8_t>(0x4000, 0xFF)) << "nothing was written";

  // The box works again: the next operation opens the port and runs.
  box->setFaults({});
  // The transcript is cleared so Requests shows only the second operation.
  box->clearTranscript();
  // This answers the erase question with Yes.
  responder->AnswerNextBox(ui::MessageResult::kYes);
  RunOperation(kErase);
  const std::vector<std::string> again = {"> $SD,00a0#OK", "> $set_status,0002#OK",
                                          "> $isp_erase_chip,0000,3fff#OK",
                                          "> $set_status,0006#OK"};
  EXPECT_EQ(Requests(), again);
  EXPECT_EQ(LastLogLine(), LogLine("ERASE:pass"));
  ExpectWindowAtRest();
  Finish();
}

// A missing reply shows a box and leaves "Blank" as the result, while refusals show no box and
// "FAIL"; a write logs "WRITE:false" rather than "fail".
INSTANTIATE_TEST_SUITE_P(
    Cases, SetUpFailureWindowTest,
    ::testing::Values(
        SetUpFailure{"NoReplyToSetDeviceOnBlankCheck", SilentSetDevice(), kBlankCheck,
                     {"> $SD,00a0#OK"}, {"ERROR : Check the Pavlix"},
                     "Send Protocol(SetDevice) to Pavlix...", "Blank", "BLANK:fail"},
        SetUpFailure{"SetDeviceRefusedOnVerify", RefusedSetDevice(), kVerify,
                     {"> $SD,00a0#OK"}, {}, "set device fail[12]", "FAIL", "VERIFY:fail"},
        SetUpFailure{"IspEntryRefusedOnBlankCheck", RefusedIsp(), kBlankCheck,
                     {"> $SD,00a0#OK", "> $set_status,0002#OK", "> $set_status,0006#OK"}, {},
                     "ISP mode enter FAIL", "FAIL", "BLANK:fail"},
        SetUpFailure{"IspEntryRefusedOnWrite", RefusedIsp(), kWrite,
                     {"> $SD,00a0#OK", "> $set_status,0002#OK", "> $set_status,0006#OK"}, {},
                     "ISP mode enter FAIL", "FAIL", "WRITE:false"}),
    [](const ::testing::TestParamInfo<SetUpFailure>& info) { return std::string(info.param.name); });

// QZ3xxM (row 65) has the all-erase command for Erase Chip.
TEST_F(ChipCommandsWindowTest, EraseChipAskedNoLeavesTheChipAndYesSendsTheAllErase) {
  StartWithBox("QZ3xxM");
  const std::vector<uint8_t> old = PatternBytes(0x4000, 5);
  ASSERT_TRUE(box->setFlash(0, old));
  // The shared flag is cleared first, so the test can see the button set it.
  eraseChipMode = 0;

  responder->AnswerNextBox(ui::MessageResult::kNo);
  ASSERT_TRUE(hd::Press(*window, kEraseChip));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  hd::Sync();
  const ui::MessageBoxRequest question = responder->Boxes().at(0);
  EXPECT_EQ(question.text, "Flash and Info All Erase\nDo you Want Erase_All? ");
  EXPECT_EQ(question.buttons, ui::MessageButtons::kYesNo);
  EXPECT_EQ(question.defaultButton, ui::MessageResult::kYes);
  EXPECT_EQ(eraseChipMode.load(), 1) << "set before the question, kept after No";
  EXPECT_FALSE(window->OperationRunning());
  // Answering No starts no operation: the port stays shut and the box gets no request.
  EXPECT_EQ(window->Port().portOpen.load(), 0) << "No opens no port";
  EXPECT_EQ(box->requestCount(), 0u);
  EXPECT_EQ(box->flash(), old);

  responder->AnswerNextBox(ui::MessageResult::kYes);
  RunOperation(kEraseChip);
  // All-erase carries no address range, unlike the isp_erase_chip request used by Erase.
  const std::vector<std::string> expected = {
      "> $SD,00a1#OK", "> $set_status,0002#OK", "> $isp_all_erase#OK", "> $set_status,0006#OK"};
  EXPECT_EQ(Requests(), expected);
  EXPECT_EQ(box->flash(), std::vector<uint8_t>(0x4000, 0xFF));
  EXPECT_EQ(LastLogLine(), LogLine("ERASE:pass"));
  EXPECT_EQ(Text(kResult), "Erase") << "a passed erase leaves the operation's name";
  ExpectWindowAtRest();

  // Erase (not Chip) erases the range and clears the flag.
  box->clearTranscript();
  responder->AnswerNextBox(ui::MessageResult::kYes);
  RunOperation(kErase);
  // back() is the newest question, the one Erase asked.
  EXPECT_EQ(responder->Boxes().back().text, "Erase Button Click, Do you want Erase? ");
  EXPECT_EQ(eraseChipMode.load(), 0);
  // The third request, after set device and ISP entry.
  EXPECT_EQ(Requests().at(2), "> $isp_erase_chip,0000,3fff#OK");
  Finish();
}

TEST_F(ChipCommandsWindowTest, LockAsksWithNoAsTheDefaultButton) {
  StartWithBox("QZ3xxM");

  // Nothing scripted: the operator just presses Enter, which is No.
  ASSERT_TRUE(hd::Press(*window, kLock));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  hd::Sync();
  const ui::MessageBoxRequest question = responder->Boxes().at(0);
  EXPECT_EQ(question.text, "Lock Button Click, Do you want Lock? ");
  EXPECT_EQ(question.buttons, ui::MessageButtons::kYesNo);
  // Unlike Erase Chip, whose default is Yes, this question defaults to No.
  EXPECT_EQ(question.defaultButton, ui::MessageResult::kNo);
  EXPECT_FALSE(window->OperationRunning());
  EXPECT_EQ(box->requestCount(), 0u);
  EXPECT_FALSE(box->locked());

  responder->AnswerNextBox(ui::MessageResult::kYes);
  RunOperation(kLock);
  // Locking is a write to the information block, bracketed by ISP entry and power off.
  const std::vector<std::string> expected = {"> $SD,00a1#OK", "> $set_status,0002#OK",
                                             "> $isp_write_if,2710,0100,00fc#OK",
                                             "> $set_status,0006#OK"};
  EXPECT_EQ(Requests(), expected);
  EXPECT_TRUE(box->locked());
  EXPECT_EQ(LastLogLine(), LogLine("LOCK :pass"));
  ExpectWindowAtRest();
  Finish();
}

TEST_F(ChipCommandsWindowTest, RunTargetPowersTheChipAndStopTargetSwitchesItOff) {
  StartWithBox("QZ3xxK");
  // The log size is taken before, to show later that neither press adds a line.
  const size_t lines = LogLines().size();

  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  ASSERT_TRUE(WaitText(kRunTarget, "Stop Target"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->OperationRunning(); }, 10s));
  hd::Sync();
  // Status 7 leaves the target powered, where every other operation ends with 6.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"> $SD,00a0#OK", "> $set_status,0007#OK"}));
  EXPECT_EQ(box->powerMode(), 7) << "the target stays powered";
  EXPECT_EQ(Text(kStatusLine), "run target");
  EXPECT_EQ(Text(kResult), "Run");
  // The port is closed even though the target stays powered.
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_TRUE(Enabled(kRunTarget));
  for (int id : {kBlankCheck, kWrite, kVerify, kRead, kErase, kAuto, kOpen, kDeviceList}) {
    EXPECT_FALSE(Enabled(id)) << "control " << id << " is disabled while the target runs";
  }

  // Pressing again, with its text now "Stop Target", sends set device and power off only.
  box->clearTranscript();
  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  ASSERT_TRUE(WaitText(kRunTarget, "Run Target"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->OperationRunning(); }, 10s));
  hd::Sync();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"> $SD,00a0#OK", "> $set_status,0006#OK"}));
  EXPECT_EQ(box->powerMode(), 6);
  EXPECT_EQ(Text(kStatusLine), "Power Off Success!");
  EXPECT_EQ(Text(kResult), "");
  EXPECT_EQ(LogLines().size(), lines) << "running the target is not logged";
  ExpectWindowAtRest();
  Finish();
}

TEST_F(ChipCommandsWindowTest, ReadTakesTheRangeFromItsDialogAndShowsTheChipsBytes) {
  StartWithBox("QZ3xxK");
  const std::vector<uint8_t> chip = PatternBytes(0x4000, 11);
  ASSERT_TRUE(box->setFlash(0, chip));

  // Cancelled: nothing starts.
  ASSERT_TRUE(hd::Press(*window, kRead));
  std::optional<hd::DialogRef> range = hd::WaitForDialog(CAddrReadDlg::kTemplateId, 10s);
  ASSERT_TRUE(range.has_value());
  ASSERT_TRUE(hd::Press(*range, ui::kIdCancel));
  ASSERT_TRUE(hd::WaitFor([&] { return !hd::IsOpen(*range); }, 10s));
  hd::Sync();
  EXPECT_FALSE(window->OperationRunning());
  EXPECT_EQ(box->requestCount(), 0u);

  // OK with a range of our own.
  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, kRead));
  range = hd::WaitForDialog(CAddrReadDlg::kTemplateId, 10s);
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(hd::TextOf(*range, CAddrReadDlg::kStartEdit), "0x0000");
  // The defaults span the whole 16 KiB, and the end is exclusive: reads stop before it.
  EXPECT_EQ(hd::TextOf(*range, CAddrReadDlg::kEndEdit), "0x4000");
  ASSERT_TRUE(hd::Type(*range, CAddrReadDlg::kStartEdit, "0x0100"));
  ASSERT_TRUE(hd::Type(*range, CAddrReadDlg::kEndEdit, "0x0300"));
  ASSERT_TRUE(hd::Press(*range, ui::kIdOk));
  ASSERT_TRUE(WaitOperationEnded(lines));

  std::vector<std::string> expected = {"> $SD,00a0#OK", "> $set_status,0002#OK"};
  char buf[64];
  // 0x100 to 0x300 in 16-byte steps gives 32 reads, from 0x100 to 0x2f0.
  for (unsigned a = 0x100; a < 0x300; a += 16) {
    std::snprintf(buf, sizeof buf, "> $isp_read_flash,%04x,0010#OK", a);
    expected.push_back(buf);
  }
  expected.push_back("> $set_status,0006#OK");
  EXPECT_EQ(Requests(), expected);

  // The image: the chip's bytes in the range, the rest still erased.
  std::vector<uint8_t> image(0x4000, 0xFF);
  // Only the read range carries the chip's bytes; the rest of the view stays 0xFF.
  std::copy(chip.begin() + 0x100, chip.begin() + 0x300, image.begin() + 0x100);
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy() == image; }, 10s))
      << "the view shows what was read";
  // The checksum covers the whole 16 KiB view, erased bytes included.
  ASSERT_TRUE(WaitText(kChecksum, ByteChecksumText(image))) << Text(kChecksum);
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(LastLogLine(), LogLine("READ :pass"));
  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  ExpectWindowAtRest();
  Finish();
}

// A word-organised chip: the view shows the words high byte first from word
// 0x1000, and the checksum sums words.
TEST_F(ChipCommandsWindowTest, ReadOfAWordChipShowsItsWordsAndTheirChecksum) {
  StartWithBox("Velmaris400");  // words 0x1000 to 0x2FFF
  // 0x3000 words take 0x6000 bytes, two per word from word 0, so word w sits at bytes 2w and 2w+1.
  const std::vector<uint8_t> chip = PatternBytes(2 * 0x3000, 23);
  ASSERT_TRUE(box->setFlash(0, chip));

  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, kRead));
  std::optional<hd::DialogRef> range = hd::WaitForDialog(CAddrReadDlg::kTemplateId, 10s);
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(hd::TextOf(*range, CAddrReadDlg::kStartEdit), "0x1000");
  EXPECT_EQ(hd::TextOf(*range, CAddrReadDlg::kEndEdit), "0x3000");
  // The range covers words 0x1000 to 0x103F: four reads of 0x10 words each, at word addresses
  // 1000, 1010, 1020 and 1030.
  ASSERT_TRUE(hd::Type(*range, CAddrReadDlg::kEndEdit, "0x1040"));
  ASSERT_TRUE(hd::Press(*range, ui::kIdOk));
  ASSERT_TRUE(WaitOperationEnded(lines));

  const std::vector<std::string> expected = {
      "> $SD,0096#OK", "> $set_status,0002#OK", "> $isp_read_flash,1000,0010#OK",
      "> $isp_read_flash,1010,0010#OK", "> $isp_read_flash,1020,0010#OK",
      "> $isp_read_flash,1030,0010#OK", "> $set_status,0006#OK"};
  EXPECT_EQ(Requests(), expected);

  // Words 0x1000 to 0x103F as read, every other word up to 0x2FFF erased.
  std::vector<uint8_t> view(2 * 0x2000, 0xFF);
  // The view holds words 0x1000 to 0x2FFF, which is 0x2000 words, with the read words at its
  // start.
  std::copy(chip.begin() + 2 * 0x1000, chip.begin() + 2 * 0x1040, view.begin());
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy() == view; }, 10s));
  EXPECT_EQ(window->ViewFirstAddress(), 0x1000u);
  uint32_t sum = 0;
  // Each word adds 0xFFFF minus its high-byte-first value, so erased 0xFFFF words add 0 and word
  // 0x1234 adds 0xEDCB. The sum is shown as its low 16 bits.
  for (size_t i = 0; i < view.size(); i += 2) sum += 0xFFFFu - ((view[i] << 8) | view[i + 1]);
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(sum & 0xFFFF));
  ASSERT_TRUE(WaitText(kChecksum, text)) << Text(kChecksum);
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(LastLogLine(), LogLine("READ :pass"));
  ExpectWindowAtRest();
  Finish();
}

}  // namespace
}  // namespace inscribo::testing
