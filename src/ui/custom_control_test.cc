// A small fixed-pitch text control on the headless backend: layout from the
// fixed metrics, recorded painting, caret, scroll bars, input and timers.
#include "ui/custom_control.h"

#include <gtest/gtest.h>

#include "ui/headless_backend.h"
#include "ui/headless_driver.h"

namespace inscribo::ui {
namespace {

using namespace std::chrono_literals;

// Control id of the view; HexHost::OnCommand records notifications only from this id.
constexpr int kViewId = 256;
// Id of the hidden static whose rectangle the view is moved onto once it has been created.
constexpr int kHolder = 1156;

// Shows lines of text, one per row, with a caret on the current row.
class LinesView : public CustomControl {
 public:
  // One row of text per entry; each is seven characters, so a drawn line is 56 pixels wide at 8
  // pixels a character.
  std::vector<std::string> lines{"0000 41", "0010 42", "0020 43", "0030 44", "0040 45"};
  // Index of the first line shown. OnScroll sets it from the scroll bar's track position.
  int top = 0;
  // Index into lines of the caret's row; the caret's y is taken relative to top.
  int row = 0;
  // The client size last passed to OnSize, read by the test on the window thread.
  Size lastSize;
  // Input and focus events in arrival order. Read only on the window thread.
  std::vector<std::string> log;

  // Whole rows only; integer division gives 64 / 16 = 4.
  int VisibleRows() const { return ClientSize().height / Metrics().lineHeight; }

  void OnSize(Size client) override {
    lastSize = client;
    int rows = static_cast<int>(lines.size());
    // Range 0..rows-1 with a page of VisibleRows and position top; five lines and four visible
    // rows give max 4, page 4.
    SetScrollInfo(Orientation::kVertical, {0, rows - 1, VisibleRows(), top, 0, true, true});
  }
  void OnPaint(Painter& p) override {
    TextMetrics m = p.Metrics();
    Size s = ClientSize();
    p.FillRect({0, 0, s.width, s.height}, Rgb(255, 255, 255));
    p.SetClip({0, 0, s.width, s.height});
    // Stops at the visible rows or the end of lines, whichever comes first. From top 0 that draws
    // four lines, so a paint records seven calls: fill, clip, four texts, clear clip.
    for (int r = 0; r < VisibleRows() && top + r < static_cast<int>(lines.size()); ++r) {
      // Row r is drawn at y = r * lineHeight; the fourth row (r = 3) lands at 48.
      p.DrawText({0, r * m.lineHeight}, lines[static_cast<size_t>(top + r)], Rgb(0, 0, 0),
                 std::nullopt);
    }
    p.ClearClip();
  }
  void OnKeyDown(int vk, uint32_t mods) override {
    log.push_back("key " + std::to_string(vk) + (mods & kShift ? " shift" : ""));
    if (vk == kVkDown) MoveRow(row + 1);
  }
  void OnChar(char32_t ch, uint32_t) override {
    // The cast keeps only the low byte, which is enough for the ASCII characters sent here.
    log.push_back(std::string("char ") + static_cast<char>(ch));
    // Reaches HexHost::OnCommand with the view's id, where the code is recorded.
    NotifyParent(kEditChange);
  }
  void OnMouseDown(MouseButton, Point at, uint32_t) override {
    // Focus comes first so that OnSetFocus creates the caret before MoveRow places it; capture
    // lasts until OnMouseUp.
    SetFocus();
    SetCapture();
    // A press at y 40 picks row 40 / 16 = 2, so the caret goes to y 2 * 16 + 1 = 33.
    MoveRow(top + at.y / Metrics().lineHeight);
  }
  void OnMouseUp(MouseButton, Point, uint32_t) override { ReleaseCapture(); }
  void OnScroll(Orientation, ScrollCode code, int pos) override {
    if (code == ScrollCode::kThumbTrack) {
      // top comes from the scroll info's trackPos, not from pos; pos is only logged.
      top = GetScrollInfo(Orientation::kVertical).trackPos;
      log.push_back("track " + std::to_string(pos));
    }
  }
  void OnSetFocus() override {
    log.push_back("focus in");
    // One character wide and one pixel shorter than a line; it is placed one pixel below the row's
    // top.
    CreateCaret({8, 15});
    SetCaretPos({0, row * 16 + 1});
    ShowCaret();
  }
  void OnKillFocus() override {
    log.push_back("focus out");
    DestroyCaret();
  }
  void OnTimer(int id) override {
    // Counts ticks only for timer 1024 and kills it at the second, so ticks stays at 2.
    if (id == 1024 && ++ticks == 2) KillTimer(1024);
  }
  void MoveRow(int r) {
    row = r;
    // Moving down from row 2 gives row 3 and y (3 - 0) * 16 + 1 = 49.
    SetCaretPos({0, (row - top) * Metrics().lineHeight + 1});
    Invalidate();
  }
  // Atomic because the test thread polls it while the window thread increments it.
  std::atomic<int> ticks{0};
};

class HexHost : public Dialog {
 public:
  HexHost()
      : Dialog(DialogTemplate{102, "host", {200, 100}, "", 9, 0,
                              {{kHolder, ControlKind::kStatic, "", {10, 10, 100, 40}, kHidden}}}) {}
  bool OnInitDialog() override {
    created = view.Create(*this, {0, 70, 600, 500}, kViewId, kCustomVScroll | kCustomHScroll);
    // Template control kHolder at {10, 10, 100, 40} ends up at bounds {20, 20, 200, 80}. Both
    // scroll bars then leave a 184 x 64 client area.
    if (created) view.Move(ControlRect(kHolder));
    return true;
  }
  void OnCommand(int id, int code) override {
    if (id == kViewId) notifications.push_back(code);
    // Still forwarded, so OK and Cancel keep the base handling.
    Dialog::OnCommand(id, code);
  }
  LinesView view;
  bool created = false;
  std::vector<int> notifications;
};

class CustomControlTest : public ::testing::Test {
 protected:
  void SetUp() override { UseHeadlessBackend(); }
};

TEST_F(CustomControlTest, LaysOutAndPaintsWithFixedMetrics) {
  HexHost d;
  // Runs the dialog modally; WaitOpen waits until its window exists.
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // The view's members are read on the window thread, where its handlers write them.
  RunOnWindowThreadAndWait([&] {
    EXPECT_TRUE(d.created);
    EXPECT_EQ(d.view.Bounds(), (Rect{20, 20, 200, 80}));
    // Both scroll bars take 16 pixels; 64 pixels hold 4 rows of 16.
    EXPECT_EQ(d.view.lastSize, (Size{184, 64}));
    EXPECT_EQ(d.view.Metrics(), (TextMetrics{8, 16}));
  });
  auto calls = headless::Paint(d.view);
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], (DrawCall{DrawCall::kFill, {0, 0, 184, 64}, "", Rgb(255, 255, 255), {}}));
  EXPECT_EQ(calls[1].kind, DrawCall::kClip);
  EXPECT_EQ(calls[2], (DrawCall{DrawCall::kText, {0, 0, 56, 16}, "0000 41", Rgb(0, 0, 0), {}}));
  EXPECT_EQ(calls[5].text, "0030 44");
  EXPECT_EQ(calls[5].rect.y, 48);
  EXPECT_EQ(calls[6].kind, DrawCall::kClearClip);
  // Scroll range clamps the position to max - page + 1.
  ScrollInfo v = headless::ScrollOf(d.view, Orientation::kVertical);
  EXPECT_EQ(v.page, 4);
  EXPECT_EQ(v.max, 4);
  // Tracking to 1 sets top to 1, so the next paint starts at the second line.
  headless::Scroll(d.view, Orientation::kVertical, ScrollCode::kThumbTrack, 1);
  calls = headless::Paint(d.view);
  EXPECT_EQ(calls[2].text, "0010 42");
  RunOnWindowThreadAndWait([&] {
    // Position 9 is clamped to max - page + 1 = 4 - 4 + 1 = 1.
    d.view.SetScrollInfo(Orientation::kVertical, {0, 4, 4, 9, 0, true, true});
    EXPECT_EQ(d.view.GetScrollInfo(Orientation::kVertical).pos, 1);
  });
}

TEST_F(CustomControlTest, InputFocusCaretCaptureAndNotifications) {
  HexHost d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // No caret exists until the view gains focus.
  EXPECT_FALSE(headless::CaretOf(d.view).exists);
  headless::MouseDown(d.view, {10, 40});
  EXPECT_TRUE(headless::CaptureOf(d.view));
  auto caret = headless::CaretOf(d.view);
  EXPECT_TRUE(caret.exists);
  EXPECT_TRUE(caret.visible);
  EXPECT_EQ(caret.size, (Size{8, 15}));
  EXPECT_EQ(caret.pos, (Point{0, 33}));
  headless::MouseUp(d.view, {10, 40});
  EXPECT_FALSE(headless::CaptureOf(d.view));
  headless::KeyDown(d.view, kVkDown, kShift);
  EXPECT_EQ(headless::CaretOf(d.view).pos, (Point{0, 49}));
  headless::Char(d.view, U'4');
  // Losing focus runs OnKillFocus, which destroys the caret.
  headless::Focus(d.view, false);
  EXPECT_FALSE(headless::CaretOf(d.view).exists);
  // Each MoveRow, from the mouse press and from the Down key, invalidates the view.
  EXPECT_GE(headless::InvalidationsOf(d.view), 2);
  RunOnWindowThreadAndWait([&] {
    EXPECT_EQ(d.view.log, (std::vector<std::string>{"focus in", "key 40 shift", "char 4",
                                                    "focus out"}));
    EXPECT_EQ(d.notifications, std::vector<int>{kEditChange});
  });
}

TEST_F(CustomControlTest, TimersFontsAndTheWindowGoingAway) {
  HexHost d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // Timer 1024 every 5 ms; OnTimer kills it after two ticks.
  RunOnWindowThreadAndWait([&] { d.view.SetTimer(1024, 5); });
  EXPECT_TRUE(headless::WaitFor([&] { return d.view.ticks == 2; }, 2000ms));
  RunOnWindowThreadAndWait([&] {
    // The first family is refused and the second, monospaced one is accepted.
    EXPECT_FALSE(d.view.SetFont({"DejaVu Sans", 10}));
    EXPECT_TRUE(d.view.SetFont({"DejaVu Sans Mono", 10}));
    EXPECT_EQ(d.view.Font().family, "DejaVu Sans Mono");
  });
  headless::Press(d, kIdOk);  // no such button: nothing happens
  // Called from the test thread, so the request is posted to the window thread.
  d.EndDialog(kIdOk);
  EXPECT_EQ(run.Wait(2000ms), kIdOk);
  // The control outlives its window; its services answer zeros.
  EXPECT_FALSE(d.view.Exists());
  EXPECT_EQ(d.view.ClientSize(), (Size{}));
  EXPECT_TRUE(headless::Paint(d.view).empty());
}

}  // namespace
}  // namespace inscribo::ui
