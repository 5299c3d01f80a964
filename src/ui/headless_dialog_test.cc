// A dialog with every kind of control, operated through the headless driver.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "ui/dialog.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"
#include "ui/scripted_responder.h"

namespace inscribo::ui {
namespace {

using namespace std::chrono_literals;
using headless::DialogRef;

// Drives one dialog that holds every control kind through the headless backend and checks layout,
// commands, list handling, ways of ending, static styling, message and file boxes, the system menu
// and modeless pumping. Most tests open the dialog with ModalRun on a thread of its own, wait
// until it is listed as open, and then act through the headless driver from the test thread.
// Driver actions change control state at once but queue the handler calls, so handler effects are
// awaited with EventSeen or WaitFor rather than read straight away. The fixture installs a fresh
// ScriptedResponder for each test; it answers message and file boxes and records each request.
enum : int {
  kNew = 1003,
  kHiddenButton = 1193,
  kDisabledButton = 1190,
  kReadOnlyBox = 1153,
  kRecent = 1174,
  kPorts = 1005,
  kDevices = 1083,
  kVolt33 = 1085,
  kVolt5 = 1086,
  kOtherA = 1167,
  kOtherB = 1168,
  kResult = 1151,
  kStatus = 1172,
  kLocked = 1169,
  kNoInput = 1196,
  kList = 1046,
  kProgress = 1045,
};

// Coordinates are in dialog units, which the headless backend doubles into pixels according to the
// checks below, so a size of 447 by 295 becomes a client rect of 894 by 590.
DialogTemplate EveryKind() {
  DialogTemplate t;
  t.id = 102;
  t.caption = "Pavlix_Manager";
  t.size = {447, 295};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  t.style = kSystemMenu | kMinimiseBox;
  // kGroupStart on kOtherA begins a second radio group, so pressing 3.3v or 5v leaves A and B as
  // they are; kHiddenButton is both hidden and disabled, and kDisabledButton only disabled, so
  // each can be refused for its own reason.
  t.controls = {
      {kIdStatic, ControlKind::kGroupBox, " FILE ", {7, 6, 166, 47}},
      {kNew, ControlKind::kPushButton, "&New", {15, 19, 38, 17}},
      {kHiddenButton, ControlKind::kPushButton, "Test", {129, 38, 38, 11}, kHidden | kDisabled},
      {kDisabledButton, ControlKind::kPushButton, "Off", {129, 19, 38, 17}, kDisabled},
      {kReadOnlyBox, ControlKind::kCheckBox, "ReadOnly", {19, 39, 41, 10}},
      {kRecent, ControlKind::kComboBox, "", {7, 56, 361, 80}, kDropDown},
      {kPorts, ControlKind::kComboBox, "", {179, 18, 44, 77}, kDropDownList},
      {kDevices, ControlKind::kComboBox, "", {233, 18, 75, 204}, kDropDownList | kSorted | kVScroll},
      {kVolt33, ControlKind::kRadioButton, "3.3v", {238, 39, 26, 10}, kGroupStart},
      {kVolt5, ControlKind::kRadioButton, "5v", {273, 39, 27, 10}},
      {kOtherA, ControlKind::kRadioButton, "A", {10, 100, 26, 10}, kGroupStart},
      {kOtherB, ControlKind::kRadioButton, "B", {40, 100, 26, 10}},
      {kResult, ControlKind::kStatic, "PASS", {305, 255, 64, 37}, kAlignCentre | kGroupStart},
      {kStatus, ControlKind::kEdit, "", {7, 257, 230, 18}},
      {kLocked, ControlKind::kEdit, "0x0000", {7, 200, 60, 12}, kReadOnly},
      {kNoInput, ControlKind::kComboBox, "", {80, 200, 60, 80}, kDropDown | kSorted | kNoKeyboardInput},
      {kList, ControlKind::kListBox, "", {150, 200, 60, 40}},
      {kProgress, ControlKind::kProgressBar, "", {7, 279, 230, 12}},
      {kIdOk, ControlKind::kPushButton, "OK", {300, 10, 40, 14}, kDefaultButton},
  };
  return t;
}

// Records every handler call with the thread it ran on.
class EveryKindDialog : public Dialog {
 public:
  EveryKindDialog() : Dialog(EveryKind()) {}

  // One OnCommand call; defaulted equality lets the tests search the log with std::find.
  struct Event {
    int id;
    int code;
    friend bool operator==(const Event&, const Event&) = default;
  };

  // The device names go in unsorted, so the kSorted combo has to order them; the system-menu item
  // with id 16 is listed after the 0 entry that SystemMenuOf reports first.
  bool OnInitDialog() override {
    for (const char* d : {"Velmaris5", "KoRIN220", "alpha", "QZ800"}) AddString(kDevices, d);
    AddString(kList, "one");
    AddString(kList, "two");
    SetToolTip(kNew, "NEW FILE");
    AddSystemMenuItem(16, "Inscribo 정보(&A)...");
    return true;
  }
  // Logs the call first, reacts for the ports combo and the New button, then passes every command
  // on to Dialog::OnCommand so the base handling still runs.
  void OnCommand(int id, int code) override {
    {
      // The lock covers only the push, so it is not held while ResetContent or SetText run below.
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back({id, code});
    }
    if (id == kPorts && code == kComboDropDown) {
      // Rebuilt on every drop-down, as the port list is.
      ResetContent(kPorts);
      // With portsPlugged at 2 this adds COM3 and COM4, at 1 only COM3.
      for (int i = 0; i < portsPlugged; ++i) AddString(kPorts, "COM" + std::to_string(i + 3));
    }
    // Gives the tests a visible effect that only the queued handler can produce.
    if (id == kNew && code == kButtonClicked) SetText(kStatus, "new pressed");
    Dialog::OnCommand(id, code);
  }
  void OnSysCommand(int id) override { sysCommand = id; }
  // Each body click asks for one window move, which WindowMoveRequests counts.
  void OnLButtonDown(Point) override { BeginWindowMove(); }
  // Only kResult is styled; its text colour follows its current text, so setting FAIL turns green
  // into red, and every other id gets a default StaticStyle.
  StaticStyle StaticStyleFor(int id) const override {
    if (id != kResult) return {};
    StaticStyle s;
    s.text = Text(kResult) == "FAIL" ? Rgb(255, 0, 0) : Rgb(0, 255, 0);
    s.background = Rgb(0, 0, 0);
    s.font = {"Arial Black", 20};
    return s;
  }
  // Returns a copy taken under the lock, so callers can iterate while the window thread keeps
  // logging.
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }

  // OnCommand runs on the window thread while tests read on their own, so the log needs this lock
  // and the two fields below are atomic.
  std::mutex mutex;
  std::vector<Event> events;  // guarded by mutex
  // Starting at 1 means the first drop-down offers only COM3.
  std::atomic<int> portsPlugged{1};
  std::atomic<int> sysCommand{0};
};

class HeadlessDialogTest : public ::testing::Test {
 protected:
  // A fresh responder per test keeps scripted answers and recorded boxes from carrying over.
  void SetUp() override {
    backend = &UseHeadlessBackend();
    responder = std::make_shared<ScriptedResponder>();
    backend->SetResponder(responder);
  }
  // The backend is shared by all tests, so the responder is detached from it here.
  void TearDown() override {
    responder->Release();
    backend->SetResponder(nullptr);
  }
  // Handler calls run later on the window thread, so this polls the log for up to 2 s instead of
  // checking once.
  bool EventSeen(EveryKindDialog& d, EveryKindDialog::Event e) {
    return headless::WaitFor(
        [&] {
          auto ev = d.Events();
          return std::find(ev.begin(), ev.end(), e) != ev.end();
        },
        2000ms);
  }

  HeadlessBackend* backend = nullptr;
  std::shared_ptr<ScriptedResponder> responder;
};

TEST_F(HeadlessDialogTest, BuildsControlsFromTheTemplateWithFixedMetrics) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  EXPECT_EQ(d.Caption(), "Pavlix_Manager");
  // Dialog units double: a size of 447 by 295 gives 894 by 590.
  EXPECT_EQ(d.ClientRect(), (Rect{0, 0, 894, 590}));
  // The template rect {15, 19, 38, 17} doubles to {30, 38, 76, 34}.
  EXPECT_EQ(d.ControlRect(kNew), (Rect{30, 38, 76, 34}));
  // The same factor applies to any rect, e.g. 7 to 14 and 362 to 724.
  EXPECT_EQ(d.MapDialogRect({7, 74, 362, 155}), (Rect{14, 148, 724, 310}));
  EXPECT_EQ(d.Text(kNew), "&New");
  EXPECT_FALSE(d.IsVisible(kHiddenButton));
  EXPECT_FALSE(d.IsEnabled(kHiddenButton));
  EXPECT_TRUE(d.IsVisible(kNew));
  EXPECT_TRUE(d.IsReadOnly(kLocked));
  EXPECT_EQ(headless::ToolTipOf(d, kNew), "NEW FILE");
  // The 0 entry comes before the item added in OnInitDialog.
  EXPECT_EQ(headless::SystemMenuOf(d),
            (std::vector<std::pair<int, std::string>>{{0, ""}, {16, "Inscribo 정보(&A)..."}}));
  // Unknown ids read as empty and are ignored by setters.
  d.SetText(4242, "x");
  EXPECT_EQ(d.Text(4242), "");
  // A push button carries no list, so Count reports kListError.
  EXPECT_EQ(d.Count(kNew), kListError);
}

TEST_F(HeadlessDialogTest, PressingButtonsReachesOnCommandOnlyWhenUsable) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // Press returns as soon as the click is queued; the event is waited for on the next line.
  EXPECT_TRUE(headless::Press(d, kNew));
  EXPECT_TRUE(EventSeen(d, {kNew, kButtonClicked}));
  // Read only after EventSeen, since the text is set by the handler.
  EXPECT_EQ(d.Text(kStatus), "new pressed");
  EXPECT_FALSE(headless::Press(d, kHiddenButton));
  EXPECT_FALSE(headless::Press(d, kDisabledButton));
  EXPECT_FALSE(headless::Press(d, kResult));  // a static is no button
  // Enabling makes the button usable, so the same press now succeeds.
  d.Enable(kDisabledButton, true);
  EXPECT_TRUE(headless::Press(d, kDisabledButton));
  EXPECT_TRUE(EventSeen(d, {kDisabledButton, kButtonClicked}));
  // Refused presses queue nothing, so neither id may appear in the log.
  for (auto e : d.Events()) {
    EXPECT_NE(e.id, kHiddenButton);
    EXPECT_NE(e.id, kResult);
  }
}

TEST_F(HeadlessDialogTest, CheckBoxesToggleAndRadiosStayWithinTheirGroup) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  EXPECT_EQ(d.Check(kReadOnlyBox), 0);
  EXPECT_TRUE(headless::Press(d, kReadOnlyBox));
  EXPECT_EQ(d.Check(kReadOnlyBox), 1);
  EXPECT_TRUE(headless::Tick(d, kReadOnlyBox, true));  // already ticked: no press
  EXPECT_TRUE(headless::Tick(d, kReadOnlyBox, false));
  EXPECT_EQ(d.Check(kReadOnlyBox), 0);
  // A round trip to the window thread, which the count below relies on to have let the queued
  // clicks run.
  headless::Sync();
  int clicks = 0;
  for (auto e : d.Events()) clicks += (e.id == kReadOnlyBox);
  // Press and Tick(false) each click; Tick(true) on an already ticked box does not.
  EXPECT_EQ(clicks, 2);

  // No radio is chosen at first; choosing one leaves the other group alone.
  EXPECT_EQ(d.Check(kVolt33) + d.Check(kVolt5), 0);
  // Set by code in the other group, so it must survive the presses below.
  d.SetCheck(kOtherA, 1);
  EXPECT_TRUE(headless::Press(d, kVolt5));
  EXPECT_EQ(d.Check(kVolt5), 1);
  EXPECT_TRUE(headless::Press(d, kVolt33));
  EXPECT_EQ(d.Check(kVolt33), 1);
  EXPECT_EQ(d.Check(kVolt5), 0);
  EXPECT_EQ(d.Check(kOtherA), 1);
  // Checks the last argument and clears the others in the range kVolt33 to kVolt5.
  d.CheckRadioButton(kVolt33, kVolt5, kVolt5);
  EXPECT_EQ(d.Check(kVolt33), 0);
  EXPECT_EQ(d.Check(kVolt5), 1);
}

TEST_F(HeadlessDialogTest, CombosSortChooseAndRefillOnDropDown) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // Read back ordered without regard to case, not in the order OnInitDialog added them.
  EXPECT_EQ(d.Items(kDevices),
            (std::vector<std::string>{"alpha", "KoRIN220", "QZ800", "Velmaris5"}));
  // '.' sorts before '2', so korin2.0 lands at 1, after alpha and before KoRIN220.
  EXPECT_EQ(d.AddString(kDevices, "korin2.0"), 1);
  // The insert moved QZ800 from 2 to 3; the exact search ignores case, as the next line shows.
  EXPECT_EQ(d.FindStringExact(kDevices, "QZ800"), 3);
  EXPECT_EQ(d.FindStringExact(kDevices, "qz800"), 3);
  // SelectString matches a prefix: Velma selects Velmaris5 at index 4.
  EXPECT_EQ(d.SelectString(kDevices, "Velma"), 4);
  EXPECT_EQ(d.Text(kDevices), "Velmaris5");
  EXPECT_EQ(d.SelectString(kDevices, "nothing"), kListError);
  EXPECT_EQ(d.CurSel(kDevices), 4);  // a failed search leaves the selection

  // Choose sets the selection at once and queues kSelectionChange.
  EXPECT_TRUE(headless::Choose(d, kDevices, "QZ800"));
  EXPECT_TRUE(EventSeen(d, {kDevices, kSelectionChange}));
  EXPECT_EQ(d.CurSel(kDevices), 3);
  // No such entry: Choose fails and the selection stays at 3.
  EXPECT_FALSE(headless::Choose(d, kDevices, "QZ900"));
  EXPECT_EQ(d.CurSel(kDevices), 3);

  // A port plugged in later shows up at the next drop-down.
  EXPECT_FALSE(headless::Choose(d, kPorts, "COM4"));
  // The next drop-down handler will now add COM3 and COM4.
  d.portsPlugged = 2;
  EXPECT_TRUE(headless::Choose(d, kPorts, "COM4"));
  EXPECT_EQ(d.Text(kPorts), "COM4");
  auto ev = d.Events();
  auto drop = std::find(ev.begin(), ev.end(), EveryKindDialog::Event{kPorts, kComboDropDown});
  auto change = std::find(ev.begin(), ev.end(), EveryKindDialog::Event{kPorts, kSelectionChange});
  // Choose runs the drop-down handler before it searches, so the refill comes before the change in
  // the log.
  EXPECT_TRUE(drop < change);

  // The edit of a drop-down combo shows the entry selected into it.
  d.AddString(kRecent, "/tmp/a.hex");
  d.AddString(kRecent, "/tmp/b.hex");
  // Selecting index 1 copies that entry into the combo's edit.
  d.SetCurSel(kRecent, 1);
  EXPECT_EQ(d.Text(kRecent), "/tmp/b.hex");
  // Typing replaces the edit text and leaves the list as it is.
  EXPECT_TRUE(headless::Type(d, kRecent, "/tmp/typed.hex"));
  EXPECT_TRUE(EventSeen(d, {kRecent, kComboEditChange}));
  EXPECT_EQ(d.Text(kRecent), "/tmp/typed.hex");
  // Resetting clears both the entries and the edit text.
  d.ResetContent(kRecent);
  EXPECT_EQ(d.Text(kRecent), "");
  EXPECT_EQ(d.Count(kRecent), 0);

  // List boxes choose without drop-down.
  EXPECT_TRUE(headless::Choose(d, kList, "two"));
  EXPECT_EQ(d.Text(kList), "two");
  EXPECT_EQ(d.ItemText(kList, 0), "one");
  // Inserting in front of the selection moves it from 1 to 2.
  EXPECT_EQ(d.InsertString(kList, 0, "zero"), 0);
  EXPECT_EQ(d.CurSel(kList), 2);
  // The list has three entries, so index 7 fails.
  EXPECT_EQ(d.DeleteString(kList, 7), kListError);
}

TEST_F(HeadlessDialogTest, TypingRespectsReadOnlyAndMouseOnlyCombos) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  EXPECT_TRUE(headless::Type(d, kStatus, "hello"));
  EXPECT_TRUE(EventSeen(d, {kStatus, kEditChange}));
  EXPECT_EQ(d.Text(kStatus), "hello");
  // A read-only edit refuses typing and keeps its text.
  EXPECT_FALSE(headless::Type(d, kLocked, "0x1234"));
  EXPECT_EQ(d.Text(kLocked), "0x0000");
  d.AddString(kNoInput, "00400");
  d.AddString(kNoInput, "00000");
  // kNoKeyboardInput refuses typing, yet choosing from the list still works.
  EXPECT_FALSE(headless::Type(d, kNoInput, "12345"));
  EXPECT_TRUE(headless::Choose(d, kNoInput, "00400"));
  EXPECT_EQ(d.Text(kNoInput), "00400");
  EXPECT_FALSE(headless::Type(d, kPorts, "COM9"));  // a drop-down list has no edit
  // Programmatic text changes do not notify.
  d.SetText(kStatus, "set by code");
  headless::Sync();
  int changes = 0;
  for (auto e : d.Events()) changes += (e.id == kStatus);
  // Only the typed change counts; the SetText above adds nothing.
  EXPECT_EQ(changes, 1);
}

TEST_F(HeadlessDialogTest, ProgressClampsToItsRange) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  d.SetRange(kProgress, 0, 1000);
  d.SetPos(kProgress, 250);
  EXPECT_EQ(d.Pos(kProgress), 250);
  // 5000 is above the maximum of 1000, so 1000 is stored.
  d.SetPos(kProgress, 5000);
  EXPECT_EQ(d.Pos(kProgress), 1000);
  // Shrinking the range pulls the stored 1000 down to the new maximum of 32.
  d.SetRange(kProgress, 0, 32);
  EXPECT_EQ(d.Pos(kProgress), 32);
}

TEST_F(HeadlessDialogTest, EndDialogEndsDoModalWithItsCode) {
  // One way of ending the dialog and the DoModal code it must give: OK pressed, Enter (which
  // presses the default OK button), Escape, closing, and EndDialog called from the test thread.
  struct Case {
    std::function<bool(EveryKindDialog&)> act;
    int code;
  } cases[] = {
      {[](EveryKindDialog& d) { return headless::Press(d, kIdOk); }, kIdOk},
      {[](EveryKindDialog& d) { return headless::Enter(d); }, kIdOk},
      {[](EveryKindDialog& d) { return headless::Escape(d); }, kIdCancel},
      {[](EveryKindDialog& d) { return headless::Close(d); }, kIdCancel},
      {[](EveryKindDialog& d) {
         d.EndDialog(42);  // from this (non-window) thread
         return true;
       },
       42},
  };
  for (const Case& c : cases) {
    // A fresh dialog for each case, as each case ends its DoModal.
    EveryKindDialog d;
    headless::ModalRun run(d);
    ASSERT_TRUE(run.WaitOpen(2000ms));
    ASSERT_TRUE(c.act(d));
    // Wait returns the code DoModal gave, or nullopt if it is still running after 2 s.
    EXPECT_EQ(run.Wait(2000ms), c.code);
    EXPECT_FALSE(headless::IsOpen(d));
    // Calls after the window has gone are harmless.
    d.SetText(kStatus, "late");
    // With the window gone the setter is ignored and the text reads empty.
    EXPECT_EQ(d.Text(kStatus), "");
  }
}

TEST_F(HeadlessDialogTest, StaticStyleIsAskedFromTheDialog) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  StaticStyle pass = headless::StyleOf(d, kResult);
  EXPECT_EQ(pass.text, Rgb(0, 255, 0));
  EXPECT_EQ(pass.background, Rgb(0, 0, 0));
  EXPECT_EQ(pass.font, (FontSpec{"Arial Black", 20}));
  d.SetText(kResult, "FAIL");
  // The style follows the text, so FAIL switches the text colour to red.
  EXPECT_EQ(headless::StyleOf(d, kResult).text, Rgb(255, 0, 0));
  // kStatus gets no style from the dialog, so it reads as the default.
  EXPECT_EQ(headless::StyleOf(d, kStatus), StaticStyle{});
}

TEST_F(HeadlessDialogTest, MessageBoxCarriesTextCaptionButtonsAndDefault) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // Boxes without a caption take the application name; the name is set back at the end because the
  // backend is shared by all tests.
  backend->SetApplicationName("Pavlix_Manager");
  responder->AnswerNextBox(MessageResult::kYes);
  MessageResult r = MessageResult::kOk;
  // The first box is asked from the window thread, the others from the test thread.
  RunOnWindowThreadAndWait([&] {
    r = d.MessageBox("Lock Button Click, Do you want Lock? ", MessageButtons::kYesNo,
                     MessageResult::kNo);
  });
  EXPECT_EQ(r, MessageResult::kYes);
  // Unscripted: the default button, as Enter would press it.
  EXPECT_EQ(d.MessageBox("Flash and Info All Erase\nDo you Want Erase_All? ",
                         MessageButtons::kYesNo, std::nullopt, "Upgrade"),
            MessageResult::kYes);
  // An answer that is not one of the buttons counts as the default.
  responder->AnswerNextBox(MessageResult::kOk);
  // kOk is not a Yes/No button, so the answer counts as the given default kNo.
  EXPECT_EQ(d.MessageBox("q", MessageButtons::kYesNo, MessageResult::kNo), MessageResult::kNo);
  auto boxes = responder->Boxes();
  // One record per MessageBox call, scripted or not.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Lock Button Click, Do you want Lock? ");
  EXPECT_EQ(boxes[0].caption, "Pavlix_Manager");
  EXPECT_EQ(boxes[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(boxes[0].defaultButton, MessageResult::kNo);
  EXPECT_EQ(boxes[0].ownerTemplateId, 102);
  EXPECT_EQ(boxes[1].caption, "Upgrade");
  // No default was given, yet the recorded default is kYes.
  EXPECT_EQ(boxes[1].defaultButton, MessageResult::kYes);
  backend->SetApplicationName("Inscribo");
}

TEST_F(HeadlessDialogTest, FileDialogsPassFiltersAndReturnThePath) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  responder->AnswerNextFile("/work/images/chip.hex");
  FileDialogOptions open;
  open.filter = "hex Files(*.hex)|*.hex|All Files(*.*)|*.*||";
  EXPECT_EQ(d.OpenFileDialog(open), "/work/images/chip.hex");
  // nullopt stands for the user cancelling, which OpenFileDialog returns as nullopt.
  responder->AnswerNextFile(std::nullopt);
  EXPECT_EQ(d.OpenFileDialog(open), std::nullopt);
  responder->AnswerNextFile("/work/out/saved");
  FileDialogOptions save;
  save.filter = "DM Files(*.DM)|*.DM|All Files(*.*)|*.*||";
  // The default extension is added to an answer without one: /work/out/saved becomes
  // /work/out/saved.DM.
  save.defaultExtension = "DM";
  save.overwritePrompt = true;
  EXPECT_EQ(d.SaveFileDialog(save), "/work/out/saved.DM");
  responder->AnswerNextFile("/work/out.d/saved.hex");
  // This answer already ends in .hex, so it comes back as given.
  EXPECT_EQ(d.SaveFileDialog(save), "/work/out.d/saved.hex");
  auto files = responder->Files();
  // Four requests are recorded, the cancelled one included.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_FALSE(files[0].save);
  EXPECT_TRUE(files[0].hideReadOnly);
  EXPECT_EQ(files[0].filter, open.filter);
  // The filter string splits into two description and pattern pairs.
  ASSERT_EQ(files[0].filters.size(), 2u);
  EXPECT_EQ(files[0].filters[0].patterns, std::vector<std::string>{"*.hex"});
  EXPECT_TRUE(files[2].save);
  EXPECT_TRUE(files[2].overwritePrompt);
}

TEST_F(HeadlessDialogTest, SystemMenuAndDragByBody) {
  EveryKindDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // 17 is not on the system menu, so nothing is queued.
  EXPECT_FALSE(headless::ChooseSystemMenuItem(d, 17));
  EXPECT_TRUE(headless::ChooseSystemMenuItem(d, 16));
  // OnSysCommand runs later on the window thread, hence the wait.
  EXPECT_TRUE(headless::WaitFor([&] { return d.sysCommand == 16; }, 2000ms));
  EXPECT_TRUE(headless::ClickBody(d, {500, 500}));
  // ClickBody calls OnLButtonDown, which asks for exactly one window move.
  EXPECT_TRUE(headless::WaitFor([&] { return headless::WindowMoveRequests(d) == 1; }, 2000ms));
}

TEST_F(HeadlessDialogTest, ModelessWindowIsPumpedByItsOwnThread) {
  EveryKindDialog d;
  // Create opens the window modelessly, with no ModalRun thread calling DoModal.
  ASSERT_TRUE(d.Create());
  EXPECT_TRUE(d.HasWindow());
  EXPECT_TRUE(headless::Press(d, kNew));
  EXPECT_TRUE(EventSeen(d, {kNew, kButtonClicked}));
  EXPECT_FALSE(d.Create());  // already open
  // EndDialog closes the modeless window too; HasWindow turns false once the window thread has
  // done so.
  d.EndDialog(kIdOk);
  EXPECT_TRUE(headless::WaitFor([&] { return !d.HasWindow(); }, 2000ms));
}

}  // namespace
}  // namespace inscribo::ui
