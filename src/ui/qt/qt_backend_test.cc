// The Qt backend on the offscreen platform: real widgets from a template,
// worker calls, timers, static colours, sheets, custom controls, modal runs
// and screenshots.
#include "ui/qt/qt_backend.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "ui/custom_control.h"
#include "ui/dialog_units.h"
#include "ui/property_sheet.h"
#include "ui/qt/qt_internal.h"
#include "testing/temp_dir.h"
#include "ui/file_filter.h"
#include "ui/scripted_responder.h"

// The system's font configuration library keeps a cache for the life of the
// process; under the leak checker that shows as a leak that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace inscribo::ui {
namespace {

using namespace std::chrono_literals;

// Control ids of the template below; the id kHidden shares its name with the style flag, so the
// flag is written ui::kHidden.
enum : int {
  kNew = 1003,
  kReadOnlyBox = 1153,
  kDevices = 1083,
  kVolt33 = 1085,
  kVolt5 = 1086,
  kResult = 1151,
  kStatus = 1172,
  kProgress = 1045,
  kHidden = 1193,
  kHolder = 1156,
};

// A template in dialog units with one control of each kind the tests touch; the hidden static
// kHolder only marks the rectangle where the custom control goes.
DialogTemplate MainLike() {
  DialogTemplate t;
  t.id = 102;
  t.caption = "Pavlix_Manager_V19.21";
  t.size = {447, 295};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  t.style = kSystemMenu | kMinimiseBox;
  t.controls = {
      {kIdStatic, ControlKind::kGroupBox, " FILE ", {7, 6, 166, 47}},
      {kNew, ControlKind::kPushButton, "&New", {15, 19, 38, 17}},
      {kHidden, ControlKind::kPushButton, "Test", {129, 38, 38, 11}, ui::kHidden | kDisabled},
      {kReadOnlyBox, ControlKind::kCheckBox, "ReadOnly", {19, 39, 41, 10}},
      {kDevices, ControlKind::kComboBox, "", {233, 18, 75, 204}, kDropDownList | kSorted | kVScroll},
      {kVolt33, ControlKind::kRadioButton, "3.3v", {238, 39, 26, 10}, kGroupStart},
      {kVolt5, ControlKind::kRadioButton, "5v", {273, 39, 27, 10}},
      {kHolder, ControlKind::kStatic, "", {7, 74, 362, 155}, ui::kHidden | kGroupStart},
      {kResult, ControlKind::kStatic, "PASS", {305, 255, 64, 37}, kAlignCentre},
      {kStatus, ControlKind::kEdit, "", {7, 257, 230, 18}},
      {kProgress, ControlKind::kProgressBar, "", {7, 279, 230, 12}},
  };
  return t;
}

// A custom control that records what the backend does to it: how many times it paints, the metrics
// its painter reported, and the last scroll code and position.
class Lines : public CustomControl {
 public:
  void OnPaint(Painter& p) override {
    ++paints;
    metrics = p.Metrics();
    p.FillRect({0, 0, 50, 20}, Rgb(192, 192, 192));
    p.DrawText({0, 0}, "0000", Rgb(0, 0, 0), std::nullopt);
  }
  void OnScroll(Orientation, ScrollCode code, int pos) override {
    lastCode = code;
    lastPos = pos;
  }
  int paints = 0;
  TextMetrics metrics;
  ScrollCode lastCode = ScrollCode::kEndScroll;
  int lastPos = -1;
};

// The tests' dialog fills the sorted combo, sets a tip and makes the custom control during
// OnInitDialog, and it records every command and timer tick it gets.
class MainLikeDialog : public Dialog {
 public:
  MainLikeDialog() : Dialog(MainLike()) {}
  bool OnInitDialog() override {
    for (const char* d : {"Velmaris5", "KoRIN220", "alpha"}) AddString(kDevices, d);
    SetToolTip(kNew, "NEW FILE");
    // The creation rectangle is then replaced by the holder's pixel rectangle, which the first
    // test checks.
    viewMade = view.Create(*this, {0, 70, 600, 500}, 256, kCustomVScroll | kCustomHScroll);
    view.Move(ControlRect(kHolder));
    return true;
  }
  void OnCommand(int id, int code) override {
    commands.push_back({id, code});
    Dialog::OnCommand(id, code);
  }
  void OnTimer(int id) override {
    timerIds.push_back(id);
    // Stays true only while every tick arrives on the application's thread.
    timerOnGuiThread = timerOnGuiThread && QThread::currentThread() == qApp->thread();
  }
  StaticStyle StaticStyleFor(int id) const override {
    // Only kResult is styled: red text for "FAIL" and green text for anything else, on black, in a
    // 20-point font; every other control gets the default StaticStyle.
    if (id != kResult) return {};
    StaticStyle s;
    s.text = Text(kResult) == "FAIL" ? Rgb(255, 0, 0) : Rgb(0, 255, 0);
    s.background = Rgb(0, 0, 0);
    s.font = {"Arial Black", 20};
    return s;
  }
  std::vector<std::pair<int, int>> commands;
  std::vector<int> timerIds;
  bool timerOnGuiThread = true;
  Lines view;
  bool viewMade = false;
};

// Returns the first child of type W whose text() equals text, or null when there is none.
template <typename W>
W* ChildWithText(QWidget* root, const QString& text) {
  for (W* w : root->findChildren<W*>()) {
    if (w->text() == text) return w;
  }
  return nullptr;
}

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because UseQtBackend passes argc and argv to the application object, which needs
    // them for as long as it lives, past each test.
    static int argc = 1;
    static char name[] = "ui_qt_test";
    static char* argv[] = {name, nullptr};
    backend = &qt::UseQtBackend(argc, argv);
    // A scripted responder for each test, so no real modal box or file dialog waits for input;
    // TearDown removes it.
    responder = std::make_shared<ScriptedResponder>();
    backend->SetResponder(responder);
  }
  void TearDown() override { backend->SetResponder(nullptr); }
  Backend* backend = nullptr;
  std::shared_ptr<ScriptedResponder> responder;
};

TEST_F(QtBackendTest, TemplateBuildsRealWidgetsAtConvertedPositions) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  QWidget* root = qt::WidgetOf(d.Peer());
  ASSERT_NE(root, nullptr);
  QFont font = qt::DialogFont("굴림", 9);
  QFontMetrics fm(font);
  // Base units as the dialog-unit conversion expects: the rounded average width of the 52 letters
  // and the font height. An advance of 364 gives 364/26 = 14, then (14+1)/2 = 7.
  BaseUnits units{(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                       26 + 1) / 2,
                  fm.height()};
  EXPECT_EQ(root->size(), QSize(HorizontalToPixels(447, units), VerticalToPixels(295, units)));
  auto* button = ChildWithText<QPushButton>(root, "&New");
  ASSERT_NE(button, nullptr);
  Rect expected = ToPixels({15, 19, 38, 17}, units);
  EXPECT_EQ(button->geometry(), QRect(expected.x, expected.y, expected.width, expected.height));
  EXPECT_EQ(d.ControlRect(kNew), expected);
  EXPECT_EQ(button->toolTip(), "NEW FILE");
  EXPECT_EQ(root->windowTitle(), "Pavlix_Manager_V19.21");
  // The hidden static's rectangle is where the custom control went.
  ASSERT_TRUE(d.viewMade);
  EXPECT_EQ(d.view.Bounds(), ToPixels({7, 74, 362, 155}, units));
  d.DestroyWindow();
  EXPECT_FALSE(d.HasWindow());
}

// Each setter is checked through the Dialog API and also on the Qt widget it drives.
TEST_F(QtBackendTest, StateRoundTripsThroughTheWidgets) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  QWidget* root = qt::WidgetOf(d.Peer());
  d.SetText(kStatus, "Power Off Success!");
  EXPECT_EQ(d.Text(kStatus), "Power Off Success!");
  EXPECT_EQ(root->findChild<QLineEdit*>()->text(), "Power Off Success!");
  // 1193 is the id kHidden, whose style makes it hidden and disabled from the start.
  EXPECT_FALSE(d.IsVisible(1193));
  EXPECT_FALSE(d.IsEnabled(1193));
  d.Enable(kNew, false);
  EXPECT_FALSE(d.IsEnabled(kNew));
  EXPECT_FALSE(ChildWithText<QPushButton>(root, "&New")->isEnabled());
  d.Show(kVolt5, false);
  EXPECT_FALSE(d.IsVisible(kVolt5));
  d.SetCheck(kReadOnlyBox, 1);
  EXPECT_EQ(d.Check(kReadOnlyBox), 1);
  EXPECT_TRUE(root->findChild<QCheckBox*>()->isChecked());
  d.SetRange(kProgress, 0, 1000);
  d.SetPos(kProgress, 500);
  EXPECT_EQ(d.Pos(kProgress), 500);
  EXPECT_EQ(root->findChild<QProgressBar*>()->maximum(), 1000);
  // The sorted combo shows its entries in the model's order.
  auto* combo = root->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "alpha");
  EXPECT_EQ(combo->itemText(2), "Velmaris5");
  // "korin" finds "KoRIN220" whatever the case; it is at index 1 in the sorted order alpha,
  // KoRIN220, Velmaris5.
  EXPECT_EQ(d.SelectString(kDevices, "korin"), 1);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(d.Text(kDevices), "KoRIN220");
  // The operator's choice reaches the model and the dialog.
  emit combo->activated(2);
  EXPECT_EQ(d.CurSel(kDevices), 2);
  EXPECT_EQ(d.commands.back(), (std::pair<int, int>{kDevices, kSelectionChange}));
  // A radio click unchecks the rest of its group.
  d.SetCheck(kVolt5, 1);
  // Shown again, so that the click on the other radio button has to clear a check that was set
  // while this one was hidden.
  d.Show(kVolt5, true);
  auto* radio33 = ChildWithText<QAbstractButton>(root, "3.3v");
  radio33->click();
  EXPECT_EQ(d.Check(kVolt33), 1);
  EXPECT_EQ(d.Check(kVolt5), 0);
  d.DestroyWindow();
}

TEST_F(QtBackendTest, WorkerCallsRunOnTheGuiThreadInOrder) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  std::atomic<bool> done{false};
  std::string seen;
  bool ranOnGui = false;
  // Fifty-one SetText calls from a worker must be applied in order, so the text read back
  // afterwards is the last one, "50".
  std::thread worker([&] {
    for (int i = 0; i <= 50; ++i) d.SetText(kStatus, std::to_string(i));
    seen = d.Text(kStatus);
    RunOnWindowThreadAndWait([&] { ranOnGui = QThread::currentThread() == qApp->thread(); });
    done = true;
  });
  // WaitFor runs the event loop on this window thread, which lets the worker's calls that wait on
  // the window thread complete.
  EXPECT_TRUE(qt::WaitFor([&] { return done.load(); }, 5000ms));
  worker.join();
  EXPECT_EQ(seen, "50");
  EXPECT_TRUE(ranOnGui);
  d.DestroyWindow();
}

TEST_F(QtBackendTest, TimersFireOnTheGuiThread) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  // A 10 ms timer must tick at least twice within the timeout; the first id recorded is the one
  // that was set.
  d.SetTimer(5, 10);
  EXPECT_TRUE(qt::WaitFor([&] { return d.timerIds.size() >= 2; }, 5000ms));
  d.KillTimer(5);
  EXPECT_EQ(d.timerIds.front(), 5);
  EXPECT_TRUE(d.timerOnGuiThread);
  d.DestroyWindow();
}

TEST_F(QtBackendTest, TimersAndClicksStopReachingADialogWhoseLifeHasEnded) {
  class Probe : public MainLikeDialog {
   public:
    void End() { EndLife(); }
  };
  Probe d;
  MainLikeDialog witness;
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(witness.Create());
  d.SetTimer(5, 2);
  ASSERT_TRUE(qt::WaitFor([&] { return !d.timerIds.empty(); }, 5000ms));
  // Ended as a destructor on the window thread would, the window still open.
  d.End();
  // Counts taken after EndLife; neither the timer that is still running nor the click below may
  // add to them.
  const size_t timers = d.timerIds.size();
  const size_t commands = d.commands.size();
  QPushButton* button = ChildWithText<QPushButton>(qt::WidgetOf(d.Peer()), "&New");
  ASSERT_NE(button, nullptr);
  button->click();
  // The witness fires twice only after the probe's timer was due many times.
  witness.SetTimer(1, 20);
  ASSERT_TRUE(qt::WaitFor([&] { return witness.timerIds.size() >= 2; }, 5000ms));
  EXPECT_EQ(d.timerIds.size(), timers);
  EXPECT_EQ(d.commands.size(), commands);
  d.DestroyWindow();
  witness.DestroyWindow();
}

TEST_F(QtBackendTest, StaticColourAnswerIsApplied) {
  // The style returned by StaticStyleFor for kResult shows as the label's palette colours, a
  // filled background and its font size.
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  QWidget* root = qt::WidgetOf(d.Peer());
  auto* result = ChildWithText<QLabel>(root, "PASS");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_EQ(result->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_TRUE(result->autoFillBackground());
  EXPECT_EQ(result->font().pointSize(), 20);
  // Setting the text asks for the style again, and "FAIL" turns the text red.
  d.SetText(kResult, "FAIL");
  EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  d.DestroyWindow();
}

TEST_F(QtBackendTest, MessageBoxesAndFileDialogsGoToTheResponderWhenSet) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  responder->AnswerNextBox(MessageResult::kNo);
  EXPECT_EQ(d.MessageBox("Erase Button Click, Do you want Erase? ", MessageButtons::kYesNo),
            MessageResult::kNo);
  responder->AnswerNextFile("/tmp/x.hex");
  FileDialogOptions o;
  // Pairs of a description and its semicolon-separated patterns, split by '|' and closed by "||".
  o.filter = "hex Files(*.ihex,*.hex)|*.ihex;*.hex|All Files(*.*)|*.*||";
  EXPECT_EQ(d.OpenFileDialog(o), "/tmp/x.hex");
  ASSERT_EQ(responder->Files().size(), 1u);
  // Each description is kept as written; each pattern is made case-blind, and "*.*" becomes "*".
  EXPECT_EQ(qt::ToQtFilter(responder->Files()[0].filters),
            "hex Files(*.ihex,*.hex) (*.[iI][hH][eE][xX] *.[hH][eE][xX]);;All Files(*.*) (*)");
  // From a worker, the box is answered on the GUI thread.
  std::atomic<bool> done{false};
  MessageResult fromWorker = MessageResult::kCancel;
  std::thread worker([&] {
    fromWorker = d.MessageBox("Write code success !");
    done = true;
  });
  EXPECT_TRUE(qt::WaitFor([&] { return done.load(); }, 5000ms));
  worker.join();
  EXPECT_EQ(fromWorker, MessageResult::kOk);
  d.DestroyWindow();
}

// The names the file dialog lists in its directory under its current
// filter, once it has read them.
std::set<std::string> Listed(QFileDialog& dialog, size_t expected) {
  // Polls the dialog's file-system model, which fills in the background, until the directory shows
  // the expected number of rows or five seconds pass; it returns the names it saw last, which may
  // be fewer.
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!model) return {};
  std::set<std::string> names;
  qt::WaitFor(
      [&] {
        names.clear();
        const QModelIndex root = model->index(dialog.directory().absolutePath());
        for (int row = 0; row < model->rowCount(root); ++row) {
          names.insert(model->index(row, 0, root).data().toString().toStdString());
        }
        return names.size() == expected;
      },
      5000ms);
  return names;
}

TEST_F(QtBackendTest, FileDialogStartsAtTheCurrentFileAndAllFilesListsEveryName) {
  testing::TempDir dir;
  const std::string current = dir.Write("image.hex", ":00000001FF\n");
  for (const char* other : {"OLD.HEX", "notes", "log.txt"}) dir.Write(other, "x");
  FileDialogRequest request;
  request.filter = "hex Files(*.hex)|*.hex|All Files(*.*)|*.*||";
  request.filters = ParseFileFilter(request.filter);
  request.initialPath = current;

  QFileDialog dialog;
  // The widget dialog is forced so that its file-type combo and model can be inspected.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  qt::ConfigureFileDialog(dialog, request);
  // The dialog starts in the current file's directory with that file selected.
  EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir.path());
  EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(current)});
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->itemText(0), "hex Files(*.hex)");
  EXPECT_EQ(types->itemText(1), "All Files(*.*)");
  // "*.hex" whatever the case; "*.*" also names without a dot.
  EXPECT_EQ(Listed(dialog, 2), (std::set<std::string>{"OLD.HEX", "image.hex"}));
  dialog.selectNameFilter(dialog.nameFilters()[1]);
  EXPECT_EQ(Listed(dialog, 4),
            (std::set<std::string>{"OLD.HEX", "image.hex", "log.txt", "notes"}));

  // A current file whose directory has gone since: the nearest one left.
  request.initialPath = dir.File("gone/deeper/image.hex");
  QFileDialog later;
  later.setOption(QFileDialog::DontUseNativeDialog, true);
  qt::ConfigureFileDialog(later, request);
  EXPECT_EQ(later.directory().absolutePath().toStdString(), dir.path());
}

TEST_F(QtBackendTest, DoModalEndsWithEndDialogsCode) {
  struct Case {
    std::function<void(QWidget*)> act;
    int code;
  } cases[] = {
      {[](QWidget* root) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(root, &esc);
       },
       kIdCancel},
      {[](QWidget* root) { root->close(); }, kIdCancel},
  };
  for (const Case& c : cases) {
    MainLikeDialog d;
    // Each act is started by a zero-delay timer, so it runs inside DoModal's loop after the window
    // has opened.
    responder->OnDialogOpened([&](Dialog& opened) {
      QWidget* root = qt::WidgetOf(opened.Peer());
      QTimer::singleShot(0, root, [root, &c] { c.act(root); });
    });
    EXPECT_EQ(d.DoModal(), c.code);
    // Both Escape and closing the window end the dialog with kIdCancel and destroy its window.
    EXPECT_FALSE(d.HasWindow());
  }
  MainLikeDialog d;
  responder->OnDialogOpened([&](Dialog& opened) {
    // The code passed to EndDialog becomes DoModal's return value.
    QTimer::singleShot(0, [&opened] { opened.EndDialog(42); });
  });
  EXPECT_EQ(d.DoModal(), 42);
  // Cleared so that dialogs opened later in this test process do not run the hook.
  responder->OnDialogOpened(nullptr);
}

// A page with one check box that counts its OnInitDialog calls, to show when a page is
// initialised.
class TabPage : public PropertyPage {
 public:
  TabPage(int id, const char* caption)
      : PropertyPage(DialogTemplate{id, caption, {120, 80}, "", 9, 0,
                                    {{1061, ControlKind::kCheckBox, "Erase", {10, 10, 60, 10}}}}) {}
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  int inits = 0;
};

TEST_F(QtBackendTest, PropertySheetShowsPagesAsTabs) {
  MainLikeDialog d;
  TabPage config(136, "config"), user(137, "user define");
  PropertySheet sheet;
  sheet.AddPage(config);
  sheet.AddPage(user);
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(sheet.Create(d, {10, 10}));
  QWidget* root = qt::WidgetOf(d.Peer());
  auto* tabs = root->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "user define");
  // Only the first page is initialised when the sheet is made; the second one waits until its tab
  // is chosen.
  EXPECT_EQ(config.inits, 1);
  EXPECT_EQ(user.inits, 0);
  tabs->setCurrentIndex(1);  // as a click on the tab
  EXPECT_EQ(sheet.ActiveIndex(), 1);
  EXPECT_EQ(user.inits, 1);
  user.SetCheck(1061, 1);
  EXPECT_EQ(user.Check(1061), 1);
  d.DestroyWindow();
  // Destroying the parent dialog also takes the sheet and its pages down with it.
  EXPECT_FALSE(sheet.Exists());
  EXPECT_FALSE(user.HasWindow());
}

TEST_F(QtBackendTest, CustomControlPaintsAndFollowsItsScrollBars) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(d.viewMade);
  QWidget* root = qt::WidgetOf(d.Peer());
  root->grab();  // paints every child
  EXPECT_GE(d.view.paints, 1);
  EXPECT_GT(d.view.metrics.charWidth, 0);
  EXPECT_GT(d.view.metrics.lineHeight, 0);
  EXPECT_EQ(d.view.Metrics(), d.view.metrics);
  EXPECT_FALSE(d.view.SetFont({"DejaVu Sans", 10}));
  // Range 0..99, page 10 and a requested position of 95: the position is held at 99 - 10 + 1 = 90,
  // which is also the bar's maximum.
  d.view.SetScrollInfo(Orientation::kVertical, {0, 99, 10, 95, 0, true, true});
  EXPECT_EQ(d.view.GetScrollInfo(Orientation::kVertical).pos, 90);
  auto* bar = root->findChildren<QAbstractScrollArea*>().front()->verticalScrollBar();
  EXPECT_EQ(bar->maximum(), 90);
  EXPECT_EQ(bar->pageStep(), 10);
  // A page-up on the bar reports kPageUp to the control but leaves the bar where it was; only the
  // control moves it.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(d.view.lastCode, ScrollCode::kPageUp);
  EXPECT_EQ(bar->value(), 90);  // the control decides; it did not move
  d.DestroyWindow();
  // Destroying the dialog also destroys the custom control.
  EXPECT_FALSE(d.view.Exists());
}

TEST_F(QtBackendTest, ScreenshotWritesAPng) {
  MainLikeDialog d;
  ASSERT_TRUE(d.Create());
  auto dir = std::filesystem::temp_directory_path() / "inscribo_ui_qt_test";
  // Removed first, so SaveScreenshot itself has to make the shots directory.
  std::filesystem::remove_all(dir);
  std::string path = (dir / "shots" / "main-window.png").string();
  ASSERT_TRUE(qt::SaveScreenshot(d, path));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  // The saved image has the widget's size in device pixels.
  EXPECT_EQ(image.size(), qt::WidgetOf(d.Peer())->size() * image.devicePixelRatio());
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  d.DestroyWindow();
  // Once the window is destroyed there is nothing to grab, so nothing is written.
  EXPECT_FALSE(qt::SaveScreenshot(d, path + ".2"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace inscribo::ui
