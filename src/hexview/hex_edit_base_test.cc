// The hex view on the headless backend, operated as a person would: keys,
// typed digits, Shift selection, the mouse with its drag and automatic
// scrolling, the wheel, the scroll bars, focus and Tab, the parent's
// "ReadOnly" box, and the owner's edit hook.
#include "hexview/hex_edit_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ui/dialog.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"
#include "ui/keys.h"

namespace inscribo::hexview {
namespace {

namespace hd = ui::headless;
using namespace std::chrono_literals;
using ui::ControlKind;

constexpr int kViewId = 256;
constexpr int kOpenButton = 1001;
constexpr int kReadOnlyBox = CHexEditBase::kReadOnlyBoxId;

// A dialog holding the view as the main window does: made at a rectangle of
// its own, then moved onto the hidden static 1156 (640 x 132 pixels here).
class ViewHost : public ui::Dialog {
 public:
  ViewHost()
      : Dialog(ui::DialogTemplate{
            102, "host", {340, 100}, "", 9, 0,
            {{kOpenButton, ControlKind::kPushButton, "&Open", {0, 80, 40, 14}, ui::kTabStop},
             {kReadOnlyBox, ControlKind::kCheckBox, "ReadOnly", {50, 80, 50, 10}, ui::kTabStop},
             {1156, ControlKind::kStatic, "", {0, 0, 320, 66}, ui::kHidden}}}) {}

  bool OnInitDialog() override {
    made = view.Create(*this, {0, 70, 600, 430}, kViewId, kHexMultiLine);
    view.ShowAddressColumn(true, false);
    view.ShowCharacterColumn(true, false);
    view.Move(ControlRect(1156));
    view.SetEditHook([this](uint32_t index, uint8_t value) {
      edits.emplace_back(index, value);
      return !refuse;
    });
    return true;
  }
  void OnCommand(int id, int code) override {
    if (id == kViewId) notifications.push_back(code);
    Dialog::OnCommand(id, code);
  }

  CHexEditBase view;
  bool made = false;
  bool refuse = false;
  std::vector<std::pair<uint32_t, uint8_t>> edits;
  std::vector<int> notifications;
};

struct Caret {
  uint32_t index;
  bool high;
  friend bool operator==(const Caret&, const Caret&) = default;
};

std::ostream& operator<<(std::ostream& out, const Caret& c) {
  return out << c.index << (c.high ? " high" : " low");
}

class HexViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::UseHeadlessBackend(); }

  // Opens the host with `bytes` attached to the view.
  void Open(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    run_ = std::make_unique<hd::ModalRun>(host_);
    ASSERT_TRUE(run_->WaitOpen(5s));
    OnWindow([&] {
      ASSERT_TRUE(host_.made);
      view().AttachBuffer(bytes_.data(), static_cast<uint32_t>(bytes_.size()), true);
    });
  }
  void OnWindow(const std::function<void()>& fn) { ASSERT_TRUE(ui::RunOnWindowThreadAndWait(fn)); }
  template <typename F>
  auto Read(F f) {
    decltype(f()) value{};
    EXPECT_TRUE(ui::RunOnWindowThreadAndWait([&] { value = f(); }));
    return value;
  }
  CHexEditBase& view() { return host_.view; }
  Caret CaretNow() {
    return Read([&] { return Caret{view().CaretIndex(), view().CaretOnHighNibble()}; });
  }
  std::pair<uint32_t, uint32_t> Selection() {
    return Read([&] { return std::pair(view().SelectionFirst(), view().SelectionLast()); });
  }
  uint32_t TopRow() { return Read([&] { return view().Layout().TopRow(); }); }
  void PlaceAt(uint32_t index, bool high) { OnWindow([&] { view().PlaceCaret(index, high); }); }
  void Key(int vk, uint32_t modifiers = 0) { hd::KeyDown(view(), vk, modifiers); }
  void Type(const std::string& text, uint32_t modifiers = 0) {
    for (char c : text) hd::Char(view(), static_cast<unsigned char>(c), modifiers);
  }

  // Client 624 x 132 with the vertical bar: text area 5,5 614x122, 7 full
  // rows and 10 pixels of an eighth. Byte i of row r, first digit, is at
  // x = 74 + 24 i, y = 5 + 16 r.
  static ui::Point At(uint32_t row, uint32_t column) {
    return {74 + 24 * static_cast<int>(column) + 1, 5 + 16 * static_cast<int>(row) + 2};
  }

  ViewHost host_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<hd::ModalRun> run_;  // last: ends the dialog first
};

TEST_F(HexViewTest, LaysOutOnTheHolderWithItsScrollBars) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  EXPECT_EQ(Read([&] { return view().Bounds(); }), (ui::Rect{0, 0, 640, 132}));
  const HexLayout layout = Read([&] { return view().Layout(); });
  EXPECT_EQ(layout.TextArea(), (ui::Rect{5, 5, 614, 122}));
  EXPECT_EQ(layout.FullRows(), 7u);
  EXPECT_EQ(layout.PaintedRows(), 8u);
  EXPECT_EQ(hd::ScrollOf(view(), ui::Orientation::kVertical),
            (ui::ScrollInfo{0, 255, 7, 0, 0, true, true}));
  EXPECT_FALSE(hd::ScrollOf(view(), ui::Orientation::kHorizontal).visible);
  // Narrower than the content: the horizontal bar shows, and takes a row.
  hd::Resize(view(), {300, 132});
  EXPECT_EQ(hd::ScrollOf(view(), ui::Orientation::kHorizontal),
            (ui::ScrollInfo{0, 577, 274, 0, 0, true, true}));
  EXPECT_EQ(Read([&] { return view().Layout().FullRows(); }), 6u);
  // No bytes: no vertical bar; the columns still decide the horizontal one.
  OnWindow([&] { view().AttachBuffer(bytes_.data(), 0, true); });
  EXPECT_FALSE(hd::ScrollOf(view(), ui::Orientation::kVertical).visible);
  EXPECT_TRUE(hd::ScrollOf(view(), ui::Orientation::kHorizontal).visible);
  EXPECT_EQ(hd::Paint(view()).size(), 3u);  // background, clip, end of clip
}

TEST_F(HexViewTest, KeysMoveTheCaretWithinTheBuffer) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  struct Case {
    const char* name;
    Caret from;
    int key;
    Caret to;
    uint32_t topRow;
  } const cases[] = {
      {"Left on byte 0's first digit stays", {0, true}, ui::kVkLeft, {0, true}, 0},
      {"Left on a second digit", {5, false}, ui::kVkLeft, {5, true}, 0},
      {"Left on a first digit", {5, true}, ui::kVkLeft, {4, false}, 0},
      {"Right on a first digit", {5, true}, ui::kVkRight, {5, false}, 0},
      {"Right on a second digit", {5, false}, ui::kVkRight, {6, true}, 0},
      {"Right on the last byte's second digit stays", {4095, false}, ui::kVkRight, {4095, false}, 249},
      {"Up", {20, false}, ui::kVkUp, {4, false}, 0},
      {"Up in the first row: byte 0", {5, false}, ui::kVkUp, {0, true}, 0},
      {"Down", {20, true}, ui::kVkDown, {36, true}, 0},
      {"Down in the last row: the last byte", {4090, true}, ui::kVkDown, {4095, false}, 249},
      {"Home", {300, false}, ui::kVkHome, {0, true}, 0},
      {"End", {3, true}, ui::kVkEnd, {4095, false}, 249},
      // A page is the painted rows less one: 7 rows.
      {"Page Down", {0, true}, ui::kVkPageDown, {112, true}, 0},
      {"Page Down near the end", {4000, true}, ui::kVkPageDown, {4095, false}, 249},
      {"Page Up", {1000, false}, ui::kVkPageUp, {888, false}, 49},
      {"Page Up near the start", {50, false}, ui::kVkPageUp, {0, true}, 0},
      {"another key", {7, false}, ui::kVkSpace, {7, false}, 0},
  };
  for (const Case& c : cases) {
    OnWindow([&] { view().SetTopRow(0, true); });
    PlaceAt(c.from.index, c.from.high);
    Key(c.key);
    EXPECT_EQ(CaretNow(), c.to) << c.name;
    EXPECT_EQ(TopRow(), c.topRow) << c.name;
  }
}

TEST_F(HexViewTest, CaretFollowsTheScreenAndTheFocus) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  EXPECT_FALSE(hd::CaretOf(view()).exists);  // no focus yet
  hd::Focus(view(), true);
  auto caret = hd::CaretOf(view());
  EXPECT_TRUE(caret.exists && caret.visible);
  EXPECT_EQ(caret.pos, (ui::Point{74, 6}));
  EXPECT_EQ(caret.size, (ui::Size{8, 15}));
  // Row 7 is the partial one: the block is as high as the row shows.
  PlaceAt(7 * 16 + 1, false);
  caret = hd::CaretOf(view());
  EXPECT_EQ(caret.pos, (ui::Point{74 + 32, 5 + 7 * 16 + 1}));
  EXPECT_EQ(caret.size, (ui::Size{8, 9}));
  hd::Focus(view(), false);
  EXPECT_FALSE(hd::CaretOf(view()).exists);

  // A text area of exactly 7 rows: Down from the last of them leaves the
  // caret on the row below, unseen, until the next move scrolls.
  hd::Focus(view(), true);
  hd::Resize(view(), {640, 122});
  PlaceAt(6 * 16, true);
  Key(ui::kVkDown);
  EXPECT_EQ(CaretNow(), (Caret{112, true}));
  EXPECT_EQ(TopRow(), 0u);
  EXPECT_FALSE(hd::CaretOf(view()).exists);
  Key(ui::kVkDown);
  EXPECT_EQ(TopRow(), 2u);
  EXPECT_EQ(hd::CaretOf(view()).pos, (ui::Point{74, 5 + 6 * 16 + 1}));
}

TEST_F(HexViewTest, TypedDigitsOverwriteNibblesAndTellTheParent) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  Type("4");
  EXPECT_EQ(CaretNow(), (Caret{0, false}));
  Type("1");
  EXPECT_EQ(bytes_[0], 0x41);
  EXPECT_EQ(CaretNow(), (Caret{1, true}));
  const auto calls = hd::Paint(view());
  const auto chars = std::find_if(calls.begin(), calls.end(), [](const ui::DrawCall& c) {
    return c.kind == ui::DrawCall::kText && c.text.size() == 16 && c.text[1] == '.';
  });
  ASSERT_NE(chars, calls.end());
  EXPECT_EQ(chars->text, "A...............");
  // Upper-case digits, then what is no hex digit: nothing changes.
  Type("aB");
  EXPECT_EQ(bytes_[1], 0xAB);
  Type("G z-\b\r");
  hd::Char(view(), U'\u0661');  // ARABIC-INDIC DIGIT ONE: above 255
  EXPECT_EQ(bytes_[2], 0xFF);
  EXPECT_EQ(CaretNow(), (Caret{2, true}));
  // Typing on the last byte's second digit leaves the caret there.
  PlaceAt(4095, false);
  Type("0");
  EXPECT_EQ(bytes_[4095], 0xF0);
  EXPECT_EQ(CaretNow(), (Caret{4095, false}));
  OnWindow([&] {
    EXPECT_EQ(host_.edits, (std::vector<std::pair<uint32_t, uint8_t>>{
                               {0, 0x4F}, {0, 0x41}, {1, 0xAF}, {1, 0xAB}, {4095, 0xF0}}));
    EXPECT_EQ(host_.notifications, std::vector<int>(5, ui::kEditChange));
  });
}

TEST_F(HexViewTest, ARefusedEditChangesNothing) {
  Open(std::vector<uint8_t>(16, 0xFF));
  OnWindow([&] { host_.refuse = true; });
  Type("4");
  EXPECT_EQ(bytes_[0], 0xFF);
  EXPECT_EQ(CaretNow(), (Caret{0, true}));
  OnWindow([&] {
    EXPECT_EQ(host_.edits.size(), 1u);
    EXPECT_TRUE(host_.notifications.empty());
  });
}

TEST_F(HexViewTest, ShiftSelectsFromWhereItWasPressed) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  PlaceAt(10, true);
  Key(ui::kVkShift, ui::kShift);
  Key(ui::kVkRight, ui::kShift);
  EXPECT_EQ(Selection(), std::pair(10u, 10u));
  Key(ui::kVkRight, ui::kShift);
  Key(ui::kVkDown, ui::kShift);
  EXPECT_EQ(CaretNow(), (Caret{27, true}));
  EXPECT_EQ(Selection(), std::pair(10u, 27u));
  Key(ui::kVkUp, ui::kShift);
  Key(ui::kVkUp, ui::kShift);
  EXPECT_EQ(Selection(), std::pair(0u, 10u));  // the anchor stays at 10
  // A move without Shift ends the selection.
  Key(ui::kVkRight);
  EXPECT_EQ(Selection(), std::pair(kNone, kNone));
  // An upper-case digit typed with Shift held also extends a selection.
  PlaceAt(20, true);
  Key(ui::kVkShift, ui::kShift);
  Type("A", ui::kShift);
  Type("B", ui::kShift);
  EXPECT_EQ(bytes_[20], 0xAB);
  EXPECT_EQ(Selection(), std::pair(20u, 21u));
}

TEST_F(HexViewTest, CtrlASelectsAllCtrlCAndCtrlVDoNothing) {
  Open(std::vector<uint8_t>(0x1000, 0x11));
  OnWindow([&] { view().SetTopRow(40, true); });
  Key('A', ui::kCtrl);
  EXPECT_EQ(Selection(), std::pair(0u, 4095u));
  EXPECT_EQ(TopRow(), 40u);  // no scrolling
  Key('C', ui::kCtrl);
  Key('V', ui::kCtrl);
  EXPECT_EQ(Selection(), std::pair(0u, 4095u));
  EXPECT_EQ(bytes_, std::vector<uint8_t>(0x1000, 0x11));
  OnWindow([&] { EXPECT_TRUE(host_.edits.empty()); });
}

TEST_F(HexViewTest, TabLeavesTheViewForTheDialogsControls) {
  Open(std::vector<uint8_t>(64, 0));
  hd::Focus(view(), true);
  EXPECT_EQ(hd::FocusedId(host_), kViewId);
  Key(ui::kVkTab);
  EXPECT_EQ(hd::FocusedId(host_), kOpenButton);
  EXPECT_FALSE(Read([&] { return view().HasFocus(); }));
  hd::Focus(view(), true);
  Key(ui::kVkTab, ui::kShift);
  EXPECT_EQ(hd::FocusedId(host_), kReadOnlyBox);
}

TEST_F(HexViewTest, MouseClickDragAndDoubleClick) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  hd::MouseDown(view(), At(1, 4));
  EXPECT_EQ(CaretNow(), (Caret{20, true}));
  EXPECT_EQ(hd::FocusedId(host_), kViewId);
  EXPECT_TRUE(hd::CaptureOf(view()));
  // Within the drag rectangle nothing is selected yet.
  hd::MouseMove(view(), {At(1, 4).x + 1, At(1, 4).y + 1});
  EXPECT_EQ(Selection(), std::pair(kNone, kNone));
  hd::MouseMove(view(), At(2, 6));
  EXPECT_EQ(Selection(), std::pair(20u, 38u));
  hd::MouseMove(view(), At(0, 2));
  EXPECT_EQ(Selection(), std::pair(2u, 20u));
  hd::MouseUp(view(), At(0, 2));
  EXPECT_FALSE(hd::CaptureOf(view()));
  // A move without the button, or after the release, selects nothing more.
  hd::MouseMove(view(), At(3, 3));
  EXPECT_EQ(Selection(), std::pair(2u, 20u));
  // A new press ends the old selection; a double click selects one byte.
  hd::MouseDown(view(), At(0, 9));
  EXPECT_EQ(Selection(), std::pair(kNone, kNone));
  hd::MouseUp(view(), At(0, 9));
  hd::DoubleClick(view(), {At(0, 9).x + 8, At(0, 9).y});
  EXPECT_EQ(CaretNow(), (Caret{9, false}));
  EXPECT_EQ(Selection(), std::pair(9u, 9u));
  // Other buttons do nothing.
  hd::MouseDown(view(), At(3, 0), 0, ui::MouseButton::kRight);
  EXPECT_EQ(CaretNow(), (Caret{9, false}));
}

TEST_F(HexViewTest, DraggingPastTheBottomScrollsUntilReleased) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  hd::MouseDown(view(), At(1, 4));
  // 41 pixels below the text area: the timer runs every 5 ms.
  hd::MouseMove(view(), {170, 127 + 40});
  EXPECT_EQ(hd::TimersOf(view()), (std::map<int, int>{{AutoScroll::kTimerId, 5}}));
  ASSERT_TRUE(hd::WaitFor([&] { return TopRow() >= 3; }, 5s));
  // The caret and the selection follow the rows that scroll in.
  OnWindow([&] {
    EXPECT_EQ(view().SelectionFirst(), 20u);
    EXPECT_GE(view().SelectionLast(), (3u + 7u) * 16u);
    EXPECT_EQ(view().CaretIndex(), view().SelectionLast());
  });
  // Released outside the window: the scrolling stops.
  hd::MouseUp(view(), {170, 900});
  EXPECT_TRUE(hd::TimersOf(view()).empty());
  EXPECT_FALSE(Read([&] { return view().AutoScrolling(); }));
  // Back inside, a drag stops it as well; above the area it runs upwards.
  hd::MouseDown(view(), At(3, 0));
  const uint32_t top = TopRow();
  hd::MouseMove(view(), {170, -30});
  ASSERT_TRUE(hd::WaitFor([&] { return TopRow() < top; }, 5s));
  hd::MouseMove(view(), At(2, 2));
  EXPECT_TRUE(hd::TimersOf(view()).empty());
  hd::MouseUp(view(), At(2, 2));
}

TEST_F(HexViewTest, ReadOnlyLocksTheMouseAndTypingNotTheKeys) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  ASSERT_TRUE(hd::Tick(host_, kReadOnlyBox, true));
  hd::MouseDown(view(), At(2, 3));
  hd::DoubleClick(view(), At(2, 3));
  EXPECT_EQ(CaretNow(), (Caret{0, true}));
  EXPECT_NE(hd::FocusedId(host_), kViewId);
  EXPECT_FALSE(hd::CaptureOf(view()));
  Key(ui::kVkDown);
  Key(ui::kVkRight);
  EXPECT_EQ(CaretNow(), (Caret{16, false}));
  Type("12");
  EXPECT_EQ(bytes_[16], 0xFF);
  EXPECT_EQ(CaretNow(), (Caret{16, false}));
  // Unticked, all of it works again.
  ASSERT_TRUE(hd::Tick(host_, kReadOnlyBox, false));
  Type("2");
  EXPECT_EQ(bytes_[16], 0xF2);
  hd::MouseDown(view(), At(2, 3));
  EXPECT_EQ(CaretNow(), (Caret{35, true}));
}

TEST_F(HexViewTest, WheelAndScrollBarsMoveTheRows) {
  Open(std::vector<uint8_t>(0x1000, 0xFF));
  hd::Wheel(view(), -120);
  EXPECT_EQ(TopRow(), 1u);
  hd::Wheel(view(), -360);
  EXPECT_EQ(TopRow(), 4u);
  hd::Wheel(view(), 120);
  EXPECT_EQ(TopRow(), 3u);
  // Smaller steps add up to a notch.
  hd::Wheel(view(), -40);
  hd::Wheel(view(), -40);
  EXPECT_EQ(TopRow(), 3u);
  hd::Wheel(view(), -40);
  EXPECT_EQ(TopRow(), 4u);

  using ui::ScrollCode;
  const auto scroll = [&](ScrollCode code, int pos = 0) {
    hd::Scroll(view(), ui::Orientation::kVertical, code, pos);
    return TopRow();
  };
  EXPECT_EQ(scroll(ScrollCode::kLineDown), 5u);
  EXPECT_EQ(scroll(ScrollCode::kPageDown), 12u);
  EXPECT_EQ(scroll(ScrollCode::kPageUp), 5u);
  EXPECT_EQ(scroll(ScrollCode::kLineUp), 4u);
  EXPECT_EQ(scroll(ScrollCode::kThumbTrack, 100), 100u);
  EXPECT_EQ(hd::ScrollOf(view(), ui::Orientation::kVertical).pos, 100);
  EXPECT_EQ(scroll(ScrollCode::kThumbPosition, 7), 100u);
  EXPECT_EQ(scroll(ScrollCode::kBottom), 249u);
  EXPECT_EQ(scroll(ScrollCode::kLineDown), 249u);
  EXPECT_EQ(scroll(ScrollCode::kTop), 0u);
  EXPECT_EQ(scroll(ScrollCode::kLineUp), 0u);

  // Sideways on a narrow view: all three columns move together.
  hd::Resize(view(), {300, 132});
  const auto sideways = [&](ScrollCode code, int pos = 0) {
    hd::Scroll(view(), ui::Orientation::kHorizontal, code, pos);
    return Read([&] { return view().Layout().HorizontalOffset(); });
  };
  EXPECT_EQ(sideways(ScrollCode::kLineDown), 8);
  EXPECT_EQ(sideways(ScrollCode::kPageDown), 282);
  EXPECT_EQ(sideways(ScrollCode::kPageDown), 304);
  EXPECT_EQ(sideways(ScrollCode::kThumbTrack, 50), 50);
  const auto calls = hd::Paint(view());
  EXPECT_EQ(calls[2].rect.x, 5 - 50);          // address column
  EXPECT_EQ(calls[2 + 1 + 7].rect.x, 74 - 50);  // hex column, after 7 addresses
  // The caret moves the view to show its byte: the last byte's digits at
  // the right edge; byte 0's at the left one.
  Key(ui::kVkEnd);
  EXPECT_EQ(Read([&] { return view().Layout().HorizontalOffset(); }), 176);
  Key(ui::kVkHome);
  EXPECT_EQ(Read([&] { return view().Layout().HorizontalOffset(); }), 69);
}

TEST_F(HexViewTest, AttachingABufferStartsAfreshAndCopiesOut) {
  Open(std::vector<uint8_t>(0x1000, 0x5A));
  Key('A', ui::kCtrl);
  PlaceAt(300, false);
  std::vector<uint8_t> other(100, 0x33);
  OnWindow([&] { view().AttachBuffer(other.data(), 100, true); });
  EXPECT_EQ(CaretNow(), (Caret{0, true}));
  EXPECT_EQ(Selection(), std::pair(kNone, kNone));
  std::vector<uint8_t> out(40, 0);
  EXPECT_EQ(Read([&] { return view().CopyBufferOut(out.data(), 40); }), 100u);
  EXPECT_EQ(out, std::vector<uint8_t>(40, 0x33));
  OnWindow([&] { view().AttachBuffer(nullptr, 100, true); });
  EXPECT_EQ(Read([&] { return view().CopyBufferOut(out.data(), 40); }), 0u);
  // Without bytes, keys and typing do nothing.
  Key(ui::kVkEnd);
  Type("1");
  EXPECT_EQ(CaretNow(), (Caret{0, true}));
}

}  // namespace
}  // namespace inscribo::hexview
