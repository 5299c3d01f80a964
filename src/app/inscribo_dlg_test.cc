// The main window on the headless backend: start-up with and without a
// settings file, the device, port and model lists, the enable rules, the
// voltage choice, colours, the elapsed time, the start-up log line and
// closing while an operation runs.
#include "app/inscribo_dlg.h"

#include <gtest/gtest.h>

#include "app/main_window_fixture.h"
#include "device/device_catalogue.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

// Drives the main window on the headless backend through the MainWindowTest fixture. Each test may
// first write a settings file or set the port list, then calls Start and acts through the hd
// helpers (Choose, Press, DropDown, Close) or through OnWindow. Handlers run on the window thread,
// so a check that follows an action either waits with hd::WaitFor or calls hd::Sync before it
// reads controls. The colour constants below are the styles StaticStyleFor is expected to give the
// result display and the option labels.
constexpr ui::Colour kRed = ui::Rgb(255, 0, 0);
constexpr ui::Colour kGreen = ui::Rgb(0, 255, 0);
constexpr ui::Colour kBlack = ui::Rgb(0, 0, 0);
constexpr ui::Colour kSilver = ui::Rgb(192, 192, 192);

// With no settings file every value is a default, and the last check shows that starting with
// defaults creates no settings file.
TEST_F(MainWindowTest, FirstStartWithoutSettingsFileShowsTheDefaults) {
  Start();
  EXPECT_EQ(window->Caption(), "Pavlix_Manager_V19.21");
  // The device list: all rows, sorted, row 0 chosen.
  const std::vector<std::string> devices = window->Items(kDeviceList);
  // The list must be sorted by ui::ListModel::Compare, not by plain string order, so the check
  // uses that comparator.
  ASSERT_EQ(devices.size(), 71u);
  EXPECT_TRUE(std::is_sorted(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
    return ui::ListModel::Compare(a, b) < 0;
  }));
  EXPECT_EQ(Text(kDeviceList), "KORIN1.0 B");
  EXPECT_EQ(selectedDevice.load(), 0);
  // No port, model P3000, 3.3 V.
  EXPECT_EQ(window->CurSel(kPortList), -1);
  EXPECT_EQ(window->Items(kModelList),
            (std::vector<std::string>{"P3000", "PQ1", "PQ2", "PQ3", "PY"}));
  EXPECT_EQ(Text(kModelList), "P3000");
  // P3000 goes with 57600; the model test below pairs PQ3 with 125000, PQ1 with 500000 and PY with
  // 250000.
  EXPECT_EQ(window->Model().lineRate, 57600u);
  EXPECT_EQ(window->Check(kVolt33), 1);
  EXPECT_EQ(window->Check(kVolt5), 0);
  EXPECT_TRUE(window->IsVisible(kVolt5));  // row 0 may be powered at 5 V
  EXPECT_EQ(window->Use5V(), 0);
  EXPECT_EQ(window->Check(kReadOnly), 1);
  // Default options: Erase and Write on.
  const std::vector<std::pair<int, std::string>> labels = {
      {1177, "Erase."}, {1179, "Write."}, {1180, "Blank"},  {1181, "Verify"}, {1182, "IFVerify"},
      {1183, "Lock"},   {1184, "Reload"}, {1185, "Speed"}, {1186, "Format"}};
  // A trailing dot marks an option that is on: with the defaults only Erase. and Write. carry it,
  // and after Erase=0 the colour test expects plain Erase.
  for (const auto& [id, text] : labels) EXPECT_EQ(Text(id), text) << id;
  // An empty recent list of five entries, the first chosen.
  EXPECT_EQ(window->Items(kRecentList), std::vector<std::string>(5));
  EXPECT_EQ(window->CurSel(kRecentList), 0);
  EXPECT_EQ(window->FilePath(), "");
  // Controls: all enabled but Standalone (P3000 has none); Test hidden.
  for (int id : ScopeControls(kScopeAll)) {
    // Standalone depends on the model, and P3000 has none, so it is the only control disabled in
    // the full scope.
    EXPECT_EQ(Enabled(id), id != kStandalone) << id;
  }
  EXPECT_TRUE(Enabled(kLock));
  EXPECT_FALSE(window->IsVisible(kTest));
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(Text(kElapsed), "000 sec");
  EXPECT_EQ(window->Pos(kProgress), 0);
  EXPECT_EQ(hd::ToolTipOf(*window, kNew), "NEW FILE");
  EXPECT_EQ(hd::SystemMenuOf(*window),
            (std::vector<std::pair<int, std::string>>{{0, ""}, {16, "Inscribo 정보(&A)..."}}));
  // The image is blank for the device and the view holds its range.
  EXPECT_EQ(window->Image().imageEnd, 0u);
  // The view copy spans the read range 0x0000 to 0x2000, all 0xFF, while imageEnd stays 0 because
  // no file was loaded.
  EXPECT_EQ(window->ViewCopy(), std::vector<uint8_t>(0x2000, 0xFF));
  EXPECT_EQ(window->ReadRangeStart(), "0x0000");
  EXPECT_EQ(window->ReadRangeEnd(), "0x2000");
  // The start-up paragraph of the log.
  EXPECT_EQ(LogText(), "\r\n[14:03:59][KORIN1.0 B][EXECUTE][]\r\n");
  // Start-up reads the settings but writes none.
  EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(MainWindowTest, StoredDevicePortModelAndPathAreRestored) {
  // The first stored path has spaces around it, which must be trimmed; ComPortBox=1 picks the
  // second port in the list.
  WriteSettings(
      "[CInscriboDlg]\r\nDeviceBox=QZ3xxK\r\nComPortBox=1\r\nBaudRate=PQ3\r\n"
      "m_FullFilePath0=  /work/images/board.hex  \r\nm_FullFilePath1=/a.hex\r\n");
  ports = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"};
  Start();
  EXPECT_EQ(Text(kDeviceList), "QZ3xxK");
  EXPECT_EQ(device::selected().name, std::string("QZ3xxK"));
  EXPECT_EQ(window->Items(kPortList), ports);
  EXPECT_EQ(Text(kPortList), "/dev/ttyUSB1");
  EXPECT_EQ(Text(kModelList), "PQ3");
  EXPECT_EQ(window->Model().lineRate, 125000u);
  EXPECT_TRUE(Enabled(kStandalone));
  EXPECT_FALSE(window->IsVisible(kVolt5));  // QZ3xxK is a 3.3 V chip
  EXPECT_EQ(window->FilePath(), "/work/images/board.hex");
  // The first entry is shown shortened with a leading "/ ... ", and the list is padded to five
  // entries with empty strings.
  EXPECT_EQ(window->Items(kRecentList),
            (std::vector<std::string>{"/ ... /work/images/board.hex", "/a.hex", "", "", ""}));
  EXPECT_EQ(window->ReadRangeEnd(), "0x4000");
  // The file is named but not loaded at start-up.
  EXPECT_EQ(window->Image().imageEnd, 0u);
  // The EXECUTE line names the stored path even though the file itself was not read.
  EXPECT_EQ(LogText(), "\r\n[14:03:59][QZ3xxK][EXECUTE][/work/images/board.hex]\r\n");
}

TEST_F(MainWindowTest, UnknownStoredNamesFallBack) {
  // A device no longer in the catalogue selects row 0; a port index past
  // the list leaves it unchosen; an unknown model tag keeps P3000, and the
  // list shows P3000, not a tag that merely begins with the text.
  WriteSettings("[CInscriboDlg]\nDeviceBox=NoSuchChip\nComPortBox=5\nBaudRate=PQ\n");
  ports = {"/dev/ttyUSB0"};
  Start();
  EXPECT_EQ(Text(kDeviceList), "KORIN1.0 B");
  EXPECT_EQ(window->CurSel(kPortList), -1);
  EXPECT_EQ(window->Model().tag, "P3000");
  EXPECT_EQ(Text(kModelList), "P3000");
}

TEST_F(MainWindowTest, DeviceChoiceDecidesLockEraseAndFiveVolt) {
  Start();
  struct Case {
    const char* device;
    bool lock;
    bool erase;  // Erase, Erase Chip and Auto
    bool fiveVolt;
    const char* readEnd;
  };
  // The readEnd strings are what ReadRangeEnd returns for each device; waiting for them is how
  // each case knows the device change has taken effect.
  const Case cases[] = {
      {"Velmaris3.2", false, true, false, "0x10000"},
      {"Velmaris500", true, true, false, "0x5600"},
      {"ZEPH120", true, false, true, "0x1000"},
      {"KoRIN230", true, true, true, "0x800"},
      {"KORIN1.0 B", true, true, true, "0x2000"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(hd::Choose(*window, kDeviceList, c.device)) << c.device;
    ASSERT_TRUE(hd::WaitFor([&] { return window->ReadRangeEnd() == c.readEnd; }, 10s)) << c.device;
    EXPECT_EQ(Enabled(kLock), c.lock) << c.device;
    for (int id : {kErase, kEraseChip, kAuto}) EXPECT_EQ(Enabled(id), c.erase) << c.device;
    EXPECT_EQ(window->IsVisible(kVolt5), c.fiveVolt) << c.device;
    // Each device choice is written to the settings file at once.
    EXPECT_NE(SettingsText().find(std::string("DeviceBox=") + c.device), std::string::npos);
    // The rules hold whatever EnableControls is asked, in every scope.
    for (int scope : {kScopeAll, kScopeOperation, kScopeRunTarget}) {
      OnWindow([&] { window->EnableControls(true, scope); });
      EXPECT_EQ(Enabled(kLock), c.lock) << c.device;
      for (int id : {kErase, kEraseChip, kAuto}) EXPECT_EQ(Enabled(id), c.erase) << c.device;
    }
    OnWindow([&] { window->EnableControls(false, kScopeAll); });
    EXPECT_EQ(Enabled(kLock), c.lock) << "Lock ignores the enable flag: " << c.device;
    OnWindow([&] { window->EnableControls(true, kScopeAll); });
  }
  // The word family blanks words 0x1000 up; its read range starts there.
  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "Velmaris400"));
  // Waiting on the read-range start tells that the word-family device is in place.
  ASSERT_TRUE(hd::WaitFor([&] { return window->ReadRangeStart() == "0x1000"; }, 10s));
  EXPECT_TRUE(window->Image().wordMode);
  EXPECT_EQ(window->ViewFirstAddress(), 0x1000u);
  // The view starts at 0x1000 and holds two bytes per word, so 0x3000 - 0x1000 = 0x2000 words give
  // 0x4000 bytes.
  EXPECT_EQ(window->ViewCopy().size(), 2u * (0x3000 - 0x1000));
}

TEST_F(MainWindowTest, ModelChoiceDecidesStandaloneAndIsStored) {
  Start();
  struct Case {
    const char* tag;
    bool standalone;
    uint32_t rate;
  };
  // PQ3 appears twice, so going back to a model after others must restore both Standalone and its
  // rate.
  for (const Case& c : {Case{"PQ3", true, 125000}, Case{"PQ1", false, 500000},
                        Case{"PY", false, 250000}, Case{"PQ3", true, 125000}}) {
    ASSERT_TRUE(hd::Choose(*window, kModelList, c.tag));
    ASSERT_TRUE(hd::WaitFor([&] { return window->Model().tag == c.tag; }, 10s));
    EXPECT_EQ(Enabled(kStandalone), c.standalone) << c.tag;
    EXPECT_EQ(window->Model().lineRate, c.rate);
    EXPECT_NE(SettingsText().find(std::string("BaudRate=") + c.tag), std::string::npos);
    for (int scope : {kScopeAll, kScopeOperation, kScopeRunTarget}) {
      OnWindow([&] { window->EnableControls(true, scope); });
      EXPECT_EQ(Enabled(kStandalone), c.standalone) << c.tag << " scope " << scope;
    }
  }
}

TEST_F(MainWindowTest, PortListIsRebuiltOnDropDownAndTheChoiceStored) {
  ports = {"/dev/ttyUSB0"};
  Start();
  ASSERT_TRUE(hd::Choose(*window, kPortList, "/dev/ttyUSB0"));
  ASSERT_TRUE(hd::WaitFor([&] { return SettingsText().find("ComPortBox=0") != std::string::npos; }, 10s));
  // A box plugged in later shows up on the next drop-down; the port chosen
  // before stays chosen.
  ports = {"/dev/ttyACM0", "/dev/ttyUSB0"};
  ASSERT_TRUE(hd::DropDown(*window, kPortList));
  hd::Sync();
  EXPECT_EQ(window->Items(kPortList), ports);
  EXPECT_EQ(Text(kPortList), "/dev/ttyUSB0");
  ASSERT_TRUE(hd::Choose(*window, kPortList, "/dev/ttyACM0"));
  // After the drop-down, /dev/ttyACM0 is row 0 and ComPortBox=0 is already stored from the first
  // choice, so only the text check shows the new choice has been applied.
  ASSERT_TRUE(hd::WaitFor([&] { return SettingsText().find("ComPortBox=0") != std::string::npos &&
                                        Text(kPortList) == "/dev/ttyACM0"; }, 10s));
  ports = {"/dev/ttyUSB0"};
  ASSERT_TRUE(hd::DropDown(*window, kPortList));
  hd::Sync();
  // A rebuilt list that lacks the chosen port leaves no row chosen.
  EXPECT_EQ(window->CurSel(kPortList), -1) << "the chosen port is gone";
}

// Use5V holds the operator's radio choice, while UseFiveVolt combines it with whether the chosen
// device allows 5 V.
TEST_F(MainWindowTest, FiveVoltChoiceIsKeptButOnlyUsedWhereTheChipAllowsIt) {
  Start();
  ASSERT_TRUE(hd::Press(*window, kVolt5));
  ASSERT_TRUE(hd::WaitFor([&] { return window->Use5V() != 0; }, 10s));
  EXPECT_TRUE(window->UseFiveVolt());
  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "Velmaris3.2"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->IsVisible(kVolt5); }, 10s));
  // The 5 V choice is kept, but the chip gets 3.3 V, and "3.3v" says so.
  EXPECT_EQ(window->Check(kVolt33), 1);
  EXPECT_EQ(window->Check(kVolt5), 0);
  EXPECT_EQ(window->Use5V(), 1);
  EXPECT_FALSE(window->UseFiveVolt()) << "a 3.3 V chip is never given 5 V";
  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "KORIN1.0 B"));
  ASSERT_TRUE(hd::WaitFor([&] { return window->IsVisible(kVolt5); }, 10s));
  EXPECT_TRUE(window->UseFiveVolt());
  // Back on a 5 V chip, the radios show the kept 5 V choice again.
  EXPECT_EQ(window->Check(kVolt5), 1);
  EXPECT_EQ(window->Check(kVolt33), 0);
  ASSERT_TRUE(hd::Press(*window, kVolt33));
  ASSERT_TRUE(hd::WaitFor([&] { return window->Use5V() == 0; }, 10s));
  EXPECT_FALSE(window->UseFiveVolt());
}

TEST_F(MainWindowTest, RunTargetScopeSetsItsTexts) {
  Start();
  // Disabling in the run-target scope is the running-target state: the result reads Run, the
  // button reads Stop Target, and among these controls only that button stays enabled.
  OnWindow([&] { window->EnableControls(false, kScopeRunTarget); });
  EXPECT_EQ(Text(kResult), "Run");
  EXPECT_EQ(Text(kRunTarget), "Stop Target");
  EXPECT_TRUE(Enabled(kRunTarget));
  EXPECT_FALSE(Enabled(kStop));
  EXPECT_FALSE(Enabled(kWrite));
  EXPECT_FALSE(Enabled(kDeviceList));
  OnWindow([&] { window->EnableControls(true, kScopeRunTarget); });
  // Leaving the run-target scope also writes this status text and clears the result.
  EXPECT_EQ(Text(kStatusLine), "Power Off Success!");
  EXPECT_EQ(Text(kResult), "");
  EXPECT_EQ(Text(kRunTarget), "Run Target");
  EXPECT_TRUE(Enabled(kWrite));
  // Scope 1 leaves Stop alone.
  OnWindow([&] { window->EnableControls(false, kScopeOperation); });
  EXPECT_TRUE(Enabled(kStop));
  EXPECT_FALSE(Enabled(kRunTarget));
}

TEST_F(MainWindowTest, ResultDisplayAndOptionLabelColours) {
  // Erase=0 turns off an option that is on by default, Lock=1 and mHexFormatCheck=1 turn Lock and
  // Format on, and StrInfoVerify=07 reads as the number 7.
  WriteSettings("[CInscriboDlg]\nErase=0\nLock=1\nmHexFormatCheck=1\nStrInfoVerify=07\n");
  Start();
  EXPECT_EQ(Text(1177), "Erase");
  EXPECT_EQ(Text(1183), "Lock.");
  EXPECT_EQ(Text(1186), "Format.");
  EXPECT_EQ(window->Options().infoVerifyCount, 7);
  EXPECT_EQ(window->Options().Lock, 1);
  const ui::StaticStyle on = hd::StyleOf(*window, 1183);
  EXPECT_EQ(on.text, kGreen);
  EXPECT_EQ(on.background, kBlack);
  const ui::StaticStyle off = hd::StyleOf(*window, 1177);
  EXPECT_EQ(off.text, kSilver);
  EXPECT_EQ(off.background, kBlack);
  for (const char* text : {"PASS", "Write", "", "FAIL"}) {
    // This is called from the test thread, as an operation thread would call it, so Sync lets the
    // window thread apply it before the style is read.
    window->SetResultDisplay(text);
    hd::Sync();
    const ui::StaticStyle result = hd::StyleOf(*window, kResult);
    // Only FAIL gets red text; every other result, the empty one included, is green on black.
    EXPECT_EQ(result.text, std::string(text) == "FAIL" ? kRed : kGreen) << text;
    EXPECT_EQ(result.background, kBlack);
    EXPECT_EQ(result.font, (ui::FontSpec{"Arial Black", 20}));
  }
  EXPECT_EQ(hd::StyleOf(*window, kChecksum).font, (ui::FontSpec{"Arial Black", 17}));
  EXPECT_EQ(hd::StyleOf(*window, kOldChecksum).font, (ui::FontSpec{"Arial Black", 10}));
  EXPECT_EQ(hd::StyleOf(*window, kElapsed).font, (ui::FontSpec{"Arial Black", 12}));
  EXPECT_EQ(hd::StyleOf(*window, kElapsed).text, kBlack);
  // The status line keeps a default-constructed style.
  EXPECT_EQ(hd::StyleOf(*window, kStatusLine), ui::StaticStyle{});
}

TEST_F(MainWindowTest, ElapsedTimeCountsWhileAnOperationRuns) {
  Start();
  window->StartElapsed();
  EXPECT_TRUE(WaitText(kElapsed, "000 sec"));
  // Timer 5 ticks every second.
  EXPECT_TRUE(hd::WaitFor([&] { return Text(kElapsed) == "001 sec"; }, 5s));
  window->StopElapsed();
  hd::Sync();
  const std::string stopped = Text(kElapsed);
  // Stopping may come just after another tick, so both 001 and 002 are accepted.
  EXPECT_TRUE(stopped == "001 sec" || stopped == "002 sec") << stopped;
}

TEST_F(MainWindowTest, SettingsWrittenByAnotherProgramKeepTheirOtherLines) {
  const std::string before =
      "; written by hand\r\n[Other]\r\nKey=Value\r\n\r\n[CInscriboDlg]\r\n; device\r\n"
      "DeviceBox=KORIN1.0 B\r\nUnknownKey=1\r\n";
  WriteSettings(before);
  Start();
  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "QZ3xxK"));
  ASSERT_TRUE(hd::WaitFor([&] { return SettingsText().find("QZ3xxK") != std::string::npos; }, 10s));
  // Only the DeviceBox value changes; the comment lines, the other section, the blank line, the
  // unknown key and the CRLF endings stay as they were.
  EXPECT_EQ(SettingsText(),
            "; written by hand\r\n[Other]\r\nKey=Value\r\n\r\n[CInscriboDlg]\r\n; device\r\n"
            "DeviceBox=QZ3xxK\r\nUnknownKey=1\r\n");
}

TEST_F(MainWindowTest, EnterDoesNotCloseTheWindowAndAboutOpensItsBox) {
  Start();
  // Enter goes to OnOK, which does nothing, so the window stays open.
  ASSERT_TRUE(hd::Enter(*window));
  hd::Sync();
  EXPECT_TRUE(hd::IsOpen(*window));
  ASSERT_TRUE(hd::ChooseSystemMenuItem(*window, 16));
  std::optional<hd::DialogRef> about = hd::WaitForDialog(100, 10s);
  ASSERT_TRUE(about.has_value());
  ASSERT_TRUE(hd::Enter(*about));
  EXPECT_TRUE(hd::WaitFor([&] { return !hd::IsOpen(*about); }, 10s));
  ASSERT_TRUE(hd::ClickBody(*window, {20, 400}));
  // A press in the window body at (20, 400) must ask for exactly one window move.
  EXPECT_TRUE(hd::WaitFor([&] { return hd::WindowMoveRequests(*window) == 1; }, 10s));
  ASSERT_TRUE(hd::Escape(*window));
  // Escape closes through OnCancel, so DoModal returns kIdCancel.
  EXPECT_EQ(run->Wait(10s), ui::kIdCancel);
}

TEST_F(MainWindowTest, ClosingWhileAnOperationRunsWaitsForItToStop) {
  Start();
  // A nonzero busy flag makes the window treat an operation as running, with no thread started.
  window->Flags().busy = 1;  // as an operation thread holds it
  ASSERT_TRUE(hd::Close(*window));
  // Closing while busy sets stopRequest instead of closing the window.
  ASSERT_TRUE(hd::WaitFor([&] { return window->Flags().stopRequest.load() == 1; }, 10s));
  // The window keeps handling events while it waits.
  window->SetStatusLine("still here");
  EXPECT_TRUE(WaitText(kStatusLine, "still here"));
  EXPECT_TRUE(hd::IsOpen(*window));
  window->Flags().busy = 0;  // the operation has ended
  // Once busy drops, the pending close completes and DoModal returns kIdCancel.
  EXPECT_EQ(run->Wait(10s), ui::kIdCancel);
}

TEST_F(MainWindowTest, UserCommandReplyMessageShowsTheFrameOnlyForUserDefine) {
  Start();
  // With no operation name set, the reply message opens no box; Sync makes sure it was handled
  // before the name is set.
  window->PostMessage(CInscriboDlg::kUserCommandMessage);
  hd::Sync();
  window->SetOperationName("UserDefine");
  window->PostMessage(CInscriboDlg::kUserCommandMessage);
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  // After the UserDefine reply has been shown, the operation name is cleared again.
  EXPECT_TRUE(hd::WaitFor([&] { return window->OperationName().empty(); }, 10s));
  Finish();
  ASSERT_EQ(responder->Boxes().size(), 1u);
  EXPECT_EQ(responder->Boxes()[0].text, "");  // no frame came since the reset
  // After the reply has been handled, the port is left closed.
  EXPECT_EQ(window->Port().portOpen.load(), 0);
}

}  // namespace
}  // namespace inscribo::testing
