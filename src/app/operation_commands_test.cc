// The chip-operation buttons' own checks, before any operation starts: the
// questions and their default buttons, the file and port prerequisites, the
// Read range dialog, the busy and target-running rules, and Stop. No box is
// attached here; inscribo_dlg_sim_test.cc runs operations against one.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_window_fixture.h"
#include "engine/flash_thread.h"
#include "settings/addr_read_dlg.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

constexpr const char kSelectPort[] = "Please select a COM port";
constexpr const char kSelectFile[] = "Please select a binary file.";

class OperationCommandsTest : public MainWindowTest {};

TEST_F(OperationCommandsTest, DestructiveCommandsAskWithTheirDefaultButtons) {
  struct Case {
    int button;
    const char* question;
    ui::MessageResult preset;
    int chipMode;  // eraseChipMode after the question; -1: untouched
  };
  const Case cases[] = {
      {kEraseChip, "Flash and Info All Erase\nDo you Want Erase_All? ", ui::MessageResult::kYes, 1},
      {kErase, "Erase Button Click, Do you want Erase? ", ui::MessageResult::kYes, 0},
      {kLock, "Lock Button Click, Do you want Lock? ", ui::MessageResult::kNo, -1},
  };
  Start();
  size_t boxes = 0;
  for (const Case& c : cases) {
    eraseChipMode = c.chipMode == 1 ? 0 : 1;
    const int before = eraseChipMode;
    // No: nothing starts. Yes: the operation goes on to the port.
    responder->AnswerNextBox(ui::MessageResult::kNo);
    responder->AnswerNextBox(ui::MessageResult::kYes);
    ASSERT_TRUE(hd::Press(*window, c.button));
    ASSERT_TRUE(responder->WaitForBoxes(++boxes, 10s));
    ASSERT_TRUE(hd::Press(*window, c.button));
    ASSERT_TRUE(responder->WaitForBoxes(boxes += 2, 10s));
    const std::vector<ui::MessageBoxRequest> asked = responder->Boxes();
    const ui::MessageBoxRequest& question = asked[boxes - 3];
    EXPECT_EQ(question.text, c.question);
    EXPECT_EQ(question.buttons, ui::MessageButtons::kYesNo);
    EXPECT_EQ(question.defaultButton, c.preset);
    EXPECT_EQ(asked[boxes - 2].text, c.question);
    EXPECT_EQ(asked[boxes - 1].text, kSelectPort);
    EXPECT_EQ(eraseChipMode.load(), c.chipMode == -1 ? before : c.chipMode);
  }
  Finish();
  EXPECT_EQ(responder->Boxes().size(), boxes);
}

TEST_F(OperationCommandsTest, LockQuestionAnsweredWithEnterCancels) {
  Start();
  ASSERT_TRUE(hd::Press(*window, kLock));  // the script is empty: Enter
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  Finish();
  EXPECT_EQ(responder->Boxes().size(), 1u);
}

TEST_F(OperationCommandsTest, PortPrerequisitesAreReportedForEveryChipButton) {
  ports = {dir.File("no-such-port")};
  Start();
  // No port chosen.
  ASSERT_TRUE(hd::Press(*window, kBlankCheck));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, kSelectPort);
  // A port that cannot be opened.
  ASSERT_TRUE(hd::Choose(*window, kPortList, dir.File("no-such-port")));
  ASSERT_TRUE(hd::Press(*window, kVerify));
  ASSERT_TRUE(responder->WaitForBoxes(2, 10s));
  const std::string failed =
      "The initialization of COM port was failed!!!\n" + dir.File("no-such-port") + ": no such device";
  EXPECT_EQ(responder->Boxes()[1].text, failed);
  ASSERT_TRUE(hd::Press(*window, kRunTarget));
  ASSERT_TRUE(responder->WaitForBoxes(3, 10s));
  EXPECT_EQ(responder->Boxes()[2].text, failed);
  Finish();
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_FALSE(window->Flash().Running());
}

TEST_F(OperationCommandsTest, WriteAndAutoNeedAFileOfTheRightKind) {
  Start();
  // No file: the reader's own message, then the command's.
  ASSERT_TRUE(hd::Press(*window, kWrite));
  ASSERT_TRUE(responder->WaitForBoxes(2, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, "File Open Error#2 : ");
  EXPECT_EQ(responder->Boxes()[1].text, kSelectFile);
  ASSERT_TRUE(hd::Press(*window, kAuto));
  ASSERT_TRUE(responder->WaitForBoxes(3, 10s));
  EXPECT_EQ(responder->Boxes()[2].text, kSelectFile);
  EXPECT_TRUE(WaitText(kResult, "FAIL"));
  // A ".DM" file for a byte device: Write refuses it.
  const std::string dm = MakeFile("prog.DM", "S10510000203E5\r\n");
  responder->AnswerNextFile(dm);
  ASSERT_TRUE(hd::Press(*window, kOpen));
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == dm; }, 10s));
  ASSERT_TRUE(hd::Press(*window, kWrite));
  ASSERT_TRUE(responder->WaitForBoxes(4, 10s));
  EXPECT_EQ(responder->Boxes()[3].text, "Error: data is null \r\nLoad hex file");
  Finish();
  EXPECT_EQ(responder->Boxes().size(), 4u);
}

TEST_F(OperationCommandsTest, FormatQuestionAnsweredYesEndsBeforeWriteOrAutoStarts) {
  // Byte 0 of the file is 0xFF, not 0x02: the load asks whether to end.
  const std::string bad = MakeFile("bad.hex", ":01000000FF00\n:00000001FF\n");
  WriteSettings("[CInscriboDlg]\nmHexFormatCheck=1\nmHexAutoReload=1\nm_FullFilePath0=" + bad +
                "\n");
  size_t boxes = 0;
  for (int button : {kWrite, kAuto}) {
    run.reset();
    window.reset();
    Start();  // a new run: the question may be asked again
    responder->AnswerNextBox(ui::MessageResult::kYes);
    ASSERT_TRUE(hd::Press(*window, button));
    EXPECT_EQ(run->Wait(10s), ui::kIdCancel) << button;
    // Only the question: the command went no further (with no port chosen,
    // going on would have asked for one).
    ASSERT_EQ(responder->Boxes().size(), ++boxes) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(responder->Boxes().back().text,
              "Hex open Error!! \n(HexFormat is incorrect)\n\nDo yo want End? ");
    EXPECT_FALSE(window->Flash().Running());
    EXPECT_EQ(window->Port().portOpen.load(), 0);
  }
  EXPECT_EQ(LogText().find("[WRITE"), std::string::npos);
  EXPECT_EQ(LogText().find("[AUTO"), std::string::npos);
}

TEST_F(OperationCommandsTest, AutoWithReloadChecksTheFileKindAndGoesOn) {
  const std::string dm = dir.File("prog.DM");
  WriteSettings("[CInscriboDlg]\nmHexAutoReload=1\nm_FullFilePath0=" + dm + "\n");
  MakeFile("prog.DM", "S10510000203E5\r\n");
  Start();
  ASSERT_TRUE(hd::Press(*window, kAuto));
  ASSERT_TRUE(responder->WaitForBoxes(2, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, "Selected file is inappropriate. ");
  EXPECT_EQ(responder->Boxes()[1].text, kSelectPort);  // Auto went on
  Finish();
  EXPECT_EQ(responder->Boxes().size(), 2u);
  EXPECT_EQ(window->Image().imageEnd, 0u);  // the reload blanked the image
}

TEST_F(OperationCommandsTest, ReadRunsItsRangeDialogFirst) {
  Start();
  // Cancel: nothing starts.
  responder->OnDialogOpened([](ui::Dialog& d) {
    if (d.Template().id == CAddrReadDlg::kTemplateId) d.EndDialog(ui::kIdCancel);
  });
  ASSERT_TRUE(hd::Press(*window, kRead));
  hd::Sync();
  // OK with an edited range: the range is kept and the read goes on to the
  // port.
  std::string shownStart, shownEnd;
  responder->OnDialogOpened([&](ui::Dialog& d) {
    if (d.Template().id != CAddrReadDlg::kTemplateId) return;
    shownStart = d.Text(CAddrReadDlg::kStartEdit);
    shownEnd = d.Text(CAddrReadDlg::kEndEdit);
    d.SetText(CAddrReadDlg::kEndEdit, "0x0FFF");
    d.OnCommand(ui::kIdOk, ui::kButtonClicked);
  });
  ASSERT_TRUE(hd::Press(*window, kRead));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, kSelectPort);
  Finish();
  EXPECT_EQ(shownStart, "0x0000");
  EXPECT_EQ(shownEnd, "0x2000");
  EXPECT_EQ(window->ReadRangeStart(), "0x0000");
  EXPECT_EQ(window->ReadRangeEnd(), "0x0FFF");
  EXPECT_EQ(responder->Boxes().size(), 1u);
}

TEST_F(OperationCommandsTest, RunningTargetKeepsChipOperationsButNotAutoFromStarting) {
  Start();
  window->Flags().targetRunning = 1;
  responder->AnswerNextBox(ui::MessageResult::kYes);
  for (int id : {kBlankCheck, kVerify, kWrite, kErase, kAuto}) ASSERT_TRUE(hd::Press(*window, id));
  ASSERT_TRUE(responder->WaitForBoxes(2, 10s));
  Finish();
  // Erase still asks first; Auto does not look at the running target and
  // goes on to its file check.
  // (The two questions may overlap, so their order is not fixed.)
  std::vector<std::string> asked = BoxTexts();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"Erase Button Click, Do you want Erase? ",
                                             kSelectFile}));
}

TEST_F(OperationCommandsTest, NothingStartsWhileAnOperationRuns) {
  ports = {dir.File("no-such-port")};
  WriteSettings("[CInscriboDlg]\nComPortBox=0\n");
  Start();
  window->Flags().busy = 1;
  for (int id : {kBlankCheck, kVerify, kWrite, kAuto, kRunTarget}) {
    ASSERT_TRUE(hd::Press(*window, id));
  }
  ASSERT_TRUE(hd::Close(*window));
  ASSERT_TRUE(hd::WaitFor([&] { return window->Flags().stopRequest.load() == 1; }, 10s))
      << "closing asks the running operation to stop";
  window->Flags().busy = 0;
  ASSERT_TRUE(run->Wait(10s).has_value());
  EXPECT_TRUE(responder->Boxes().empty()) << ::testing::PrintToString(BoxTexts());
}

// Stop talks to no box: with nothing running it logs and re-enables the
// controls, and does not try to open a port (no port is chosen here, so an
// attempt would say "Please select a COM port").
TEST_F(OperationCommandsTest, StopLogsAndOpensNothingWhenNothingRuns) {
  Start();
  window->Flags().stopRequest = 0;
  OnWindow([&] { window->EnableControls(false, kScopeOperation); });
  ASSERT_TRUE(hd::Press(*window, kStop));
  hd::Sync();
  EXPECT_TRUE(responder->Boxes().empty());
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_EQ(window->Flags().stopRequest.load(), 1);
  EXPECT_TRUE(Enabled(kWrite));
  EXPECT_TRUE(Enabled(kDeviceList));
  EXPECT_EQ(LogText(),
            "\r\n[14:03:59][KORIN1.0 B][EXECUTE][]\r\n[14:03:59][KORIN1.0 B][STOP][]\r\n");
}

TEST_F(OperationCommandsTest, SettingAndStandaloneClearTheResultDisplay) {
  WriteSettings("[CInscriboDlg]\nBaudRate=PQ3\n");
  Start();
  window->SetResultDisplay("PASS");
  ASSERT_TRUE(hd::Press(*window, kSetting));
  EXPECT_TRUE(WaitText(kResult, ""));
  window->SetResultDisplay("PASS");
  ASSERT_TRUE(hd::Press(*window, kStandalone));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, kSelectPort);
  EXPECT_EQ(Text(kResult), "");
}

}  // namespace
}  // namespace inscribo::testing
