/*
 * Gives each dialog a window without a screen: the state of every template control (text, list,
 * check, enabled, visible, read-only, progress, tooltip) is kept in a vector with an id index, and
 * queries and setters act on that state. Modal runs spin the backend loop until `EndModal`, and
 * timers are started through the backend, reaching the dialog only while its life holds. Custom
 * controls and property sheets get peers that share the backend. `HeadlessCustom` keeps caret,
 * scroll bars, timers and font, and paints into a `RecordingPainter` that records draw calls
 * instead of drawing. Focus is held as an id plus the focused custom peer, which clears itself
 * from the window when it is destroyed.
 */
#include "ui/headless_window.h"

#include <algorithm>
#include <cctype>

#include "ui/dialog_units.h"
#include "ui/headless_backend.h"
#include "ui/property_sheet.h"

namespace inscribo::ui {
namespace {

// Combo and list boxes keep their entries in a `ListModel` instead of a text.
bool IsList(const ControlTemplate& c) {
  return c.kind == ControlKind::kComboBox || c.kind == ControlKind::kListBox;
}

// Only a combo without `kDropDownList` has an edit whose text can differ from the selected entry.
bool EditableCombo(const ControlTemplate& c) {
  return c.kind == ControlKind::kComboBox && !c.Has(kDropDownList);
}

// An empty family counts as fixed pitch. Otherwise the match is a case-insensitive substring, so
// "Courier New" passes through "courier".
bool LooksFixedPitch(const std::string& family) {
  if (family.empty()) return true;
  std::string f;
  for (char ch : family) f += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* word : {"mono", "courier", "fixed", "terminal", "consolas"}) {
    if (f.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// --- RecordingPainter ---------------------------------------------------------

void RecordingPainter::FillRect(Rect rect, Colour colour) {
  calls_.push_back({DrawCall::kFill, rect, {}, colour, std::nullopt});
}

void RecordingPainter::DrawText(Point at, std::string_view text, Colour textColour,
                                std::optional<Colour> background) {
  // One cell per byte of `text`: a five-byte string records a rectangle five character widths wide
  // and one line high.
  Rect cells{at.x, at.y, static_cast<int>(text.size()) * kHeadlessTextMetrics.charWidth,
             kHeadlessTextMetrics.lineHeight};
  calls_.push_back({DrawCall::kText, cells, std::string(text), textColour, background});
}

void RecordingPainter::SetClip(Rect rect) {
  calls_.push_back({DrawCall::kClip, rect, {}, {}, std::nullopt});
}

void RecordingPainter::ClearClip() {
  calls_.push_back({DrawCall::kClearClip, {}, {}, {}, std::nullopt});
}

// --- HeadlessWindow -----------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, Dialog& dialog, Point origin)
    : backend_(backend), dialog_(dialog), origin_(origin), caption_(dialog.Template().caption) {
  // Controls are kept in template order; the focus search in `FocusFromCustom` walks that order.
  const DialogTemplate& t = dialog.Template();
  controls_.reserve(t.controls.size());
  for (const ControlTemplate& c : t.controls) {
    HeadlessControl hc;
    hc.tmpl = c;
    hc.rect = ToPixels(c.rect, kHeadlessBaseUnits);
    hc.enabled = !c.Has(kDisabled);
    hc.visible = !c.Has(kHidden);
    hc.readOnly = c.Has(kReadOnly);
    // A list control gets a model, sorted when `kSorted` is set, and no text of its own.
    if (IsList(c)) {
      hc.list.emplace(c.Has(kSorted));
    } else {
      hc.text = c.text;
    }
    // Static controls are never indexed, and when an id repeats only its first control is found.
    if (c.id != kIdStatic && !index_.count(c.id)) index_[c.id] = controls_.size();
    controls_.push_back(std::move(hc));
  }
  // Registered with the backend only after every control exists.
  backend_.WindowMade(dialog_);
}

HeadlessWindow::~HeadlessWindow() {
  // Timers are stopped before the window is unregistered, so no timer callback runs against a
  // destroyed window.
  backend_.StopTimers(this);
  backend_.WindowGone(dialog_);
}

int HeadlessWindow::RunModal() {
  // Runs the backend loop, handling events, until `EndModal` sets `ended_`.
  backend_.RunLoopUntil([this] { return ended_; });
  return code_;
}

void HeadlessWindow::EndModal(int code) {
  // The first code wins; later calls change nothing. `Wake` makes the loop re-check its predicate.
  if (ended_) return;
  code_ = code;
  ended_ = true;
  backend_.Wake();
}

Rect HeadlessWindow::ClientRect() const {
  // Converted from the template's dialog units on each call.
  Size s = ToPixels(dialog_.Template().size, kHeadlessBaseUnits);
  return {0, 0, s.width, s.height};
}

HeadlessControl* HeadlessWindow::Find(int id) {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

const HeadlessControl* HeadlessWindow::Find(int id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

std::string HeadlessWindow::Text(int id) const {
  const HeadlessControl* c = Find(id);
  if (!c) return {};
  // A list without an edit shows its selected entry.
  if (c->list && !EditableCombo(c->tmpl)) return c->list->Text(c->list->Selection());
  return c->text;
}

void HeadlessWindow::SetText(int id, const std::string& text) {
  HeadlessControl* c = Find(id);
  if (!c) return;
  if (c->list && !EditableCombo(c->tmpl)) {
    // A list without an edit can only show one of its entries.
    int at = c->list->FindExact(text);
    // Text matching no entry leaves the selection as it was.
    if (at != kListError) c->list->Select(at);
    return;
  }
  c->text = text;
}

void HeadlessWindow::Enable(int id, bool enable) {
  if (HeadlessControl* c = Find(id)) c->enabled = enable;
}

bool HeadlessWindow::IsEnabled(int id) const {
  const HeadlessControl* c = Find(id);
  return c && c->enabled;
}

void HeadlessWindow::Show(int id, bool show) {
  if (HeadlessControl* c = Find(id)) c->visible = show;
}

bool HeadlessWindow::IsVisible(int id) const {
  const HeadlessControl* c = Find(id);
  return c && c->visible;
}

void HeadlessWindow::SetCheck(int id, int state) {
  HeadlessControl* c = Find(id);
  // Other kinds ignore the call. The state is clamped to 0..2, so 5 becomes 2 and -1 becomes 0.
  if (c && (c->tmpl.kind == ControlKind::kCheckBox || c->tmpl.kind == ControlKind::kRadioButton)) {
    c->check = std::clamp(state, 0, 2);
  }
}

int HeadlessWindow::Check(int id) const {
  const HeadlessControl* c = Find(id);
  return c ? c->check : 0;
}

void HeadlessWindow::SetReadOnly(int id, bool readOnly) {
  if (HeadlessControl* c = Find(id)) c->readOnly = readOnly;
}

bool HeadlessWindow::IsReadOnly(int id) const {
  const HeadlessControl* c = Find(id);
  return c && c->readOnly;
}

void HeadlessWindow::SetToolTip(int id, const std::string& text) {
  if (HeadlessControl* c = Find(id)) c->toolTip = text;
}

std::string HeadlessWindow::ToolTip(int id) const {
  const HeadlessControl* c = Find(id);
  return c ? c->toolTip : std::string();
}

// Unknown ids are ignored. Focusing an ordinary control takes focus from any custom control, which
// gets `OnKillFocus`.
void HeadlessWindow::SetFocus(int id) {
  if (!Find(id)) return;
  focusId_ = id;
  FocusCustom(nullptr);
}

// Ids with no state still get their template rectangle; an id in neither gives an empty rectangle.
Rect HeadlessWindow::ControlRect(int id) const {
  const HeadlessControl* c = Find(id);
  if (c) return c->rect;
  // Template controls with no state of their own (custom placeholders).
  if (const ControlTemplate* t = FindControl(dialog_.Template(), id)) {
    return ToPixels(t->rect, kHeadlessBaseUnits);
  }
  return {};
}

void HeadlessWindow::MoveControl(int id, Rect rect) {
  if (HeadlessControl* c = Find(id)) c->rect = rect;
}

ListModel* HeadlessWindow::List(int id) {
  HeadlessControl* c = Find(id);
  return (c && c->list) ? &*c->list : nullptr;
}

// Only an editable combo keeps its own text, which must follow the list; other lists read the
// selection directly in `Text`.
void HeadlessWindow::ListChanged(int id, ListChange change) {
  HeadlessControl* c = Find(id);
  if (!c || !c->list || !EditableCombo(c->tmpl)) return;
  // The edit of a combo shows the entry selected into it and is emptied
  // with the list.
  if (change.kind == ListChange::kSelection) {
    c->text = c->list->Text(c->list->Selection());
  } else if (change.kind == ListChange::kReset) {
    c->text.clear();
  }
}

void HeadlessWindow::SetProgressRange(int id, int low, int high) {
  HeadlessControl* c = Find(id);
  if (!c) return;
  c->low = low;
  c->high = high;
  // Reversed bounds are allowed: with range 100..0 a position of 150 becomes 100.
  c->pos = std::clamp(c->pos, std::min(low, high), std::max(low, high));
}

void HeadlessWindow::SetProgressPos(int id, int pos) {
  HeadlessControl* c = Find(id);
  if (!c) return;
  c->pos = std::clamp(pos, std::min(c->low, c->high), std::max(c->low, c->high));
}

int HeadlessWindow::ProgressPos(int id) const {
  const HeadlessControl* c = Find(id);
  return c ? c->pos : 0;
}

void HeadlessWindow::SetTimer(int id, int periodMs) {
  // The timer reaches the dialog only while it lives (see Dialog::Life).
  backend_.StartTimer(this, id, periodMs, [this, id, life = dialog_.LifeToken()] {
    if (const Dialog::Life::Held held = life->Hold()) dialog_.OnTimer(id);
  });
}

void HeadlessWindow::KillTimer(int id) { backend_.StopTimer(this, id); }

void HeadlessWindow::AddSystemMenuItem(int id, const std::string& text) {
  systemMenu_.emplace_back(id, text);
}

std::unique_ptr<CustomPeer> HeadlessWindow::CreateCustom(CustomControl& control, Rect bounds) {
  return std::make_unique<HeadlessCustom>(backend_, *this, control, bounds);
}

// A 200 by 100 pixel page at (10, 10) gives a 208 by 132 sheet whose pages start at (14, 38). The
// sheet is remembered for tab operations.
std::unique_ptr<SheetPeer> HeadlessWindow::CreateSheet(PropertySheet& sheet, Point topLeft,
                                                       Size pageSize) {
  // A tab row of 24 pixels above the pages, a 4-pixel frame around them.
  Size page = ToPixels(pageSize, kHeadlessBaseUnits);
  Rect bounds{topLeft.x, topLeft.y, page.width + 8, page.height + 32};
  Rect pageArea{topLeft.x + 4, topLeft.y + 28, page.width, page.height};
  sheet_ = &sheet;
  return std::make_unique<HeadlessSheet>(backend_, bounds, pageArea);
}

void HeadlessWindow::FocusCustom(HeadlessCustom* custom) {
  // Focusing the same peer again sends no notifications.
  if (focusCustom_ == custom) return;
  HeadlessCustom* old = focusCustom_;
  // Both the pointer and the id are updated before the handlers run, so they see the new focus.
  // The old peer loses focus before the new one gains it.
  focusCustom_ = custom;
  if (custom) focusId_ = custom->Control().Id();
  if (old) old->Control().OnKillFocus();
  if (custom) custom->Control().OnSetFocus();
}

// Forward picks the first control in template order that can take focus, backward the last. The
// reverse iterator's `base` points one past the match, hence `prev`. With none found, focus stays
// where it is.
void HeadlessWindow::FocusFromCustom(bool forward) {
  const auto takesFocus = [](const HeadlessControl& c) {
    switch (c.tmpl.kind) {
      case ControlKind::kGroupBox:
      case ControlKind::kStatic:
      case ControlKind::kProgressBar:
      case ControlKind::kCustom:
        return false;
      default:
        return c.visible && c.enabled && c.tmpl.id != kIdStatic;
    }
  };
  const auto found = forward ? std::find_if(controls_.begin(), controls_.end(), takesFocus)
                             : std::find_if(controls_.rbegin(), controls_.rend(), takesFocus).base();
  if (forward ? found == controls_.end() : found == controls_.begin()) return;
  SetFocus(forward ? found->tmpl.id : std::prev(found)->tmpl.id);
}

// Clears the pointer without calling `OnKillFocus`, as the control is going away.
void HeadlessWindow::CustomGone(HeadlessCustom* custom) {
  if (focusCustom_ == custom) focusCustom_ = nullptr;
}

std::unique_ptr<WindowPeer> HeadlessSheet::CreatePageWindow(Dialog& page, int index) {
  (void)index;
  // Each page is a window of its own, placed at the top-left of the sheet's page area.
  return std::make_unique<HeadlessWindow>(backend_, page, Point{pageArea_.x, pageArea_.y});
}

// --- HeadlessCustom -------------------------------------------------------------

HeadlessCustom::HeadlessCustom(HeadlessBackend& backend, HeadlessWindow& window,
                               CustomControl& control, Rect bounds)
    : backend_(backend), window_(window), control_(control), bounds_(bounds) {
  // Index 0 holds the horizontal bar and 1 the vertical one. Each is shown when the control's
  // style asks for it.
  scroll_[0].visible = (control.Style() & kCustomHScroll) != 0;
  scroll_[1].visible = (control.Style() & kCustomVScroll) != 0;
}

HeadlessCustom::~HeadlessCustom() {
  backend_.StopTimers(this);
  window_.CustomGone(this);
}

Size HeadlessCustom::ClientSize() const {
  // A vertical bar takes width and a horizontal bar takes height; the result never goes below
  // zero.
  int w = bounds_.width - (scroll_[1].visible ? kHeadlessScrollBarWidth : 0);
  int h = bounds_.height - (scroll_[0].visible ? kHeadlessScrollBarWidth : 0);
  return {std::max(w, 0), std::max(h, 0)};
}

bool HeadlessCustom::SetFont(const FontSpec& font) {
  // A family that does not look fixed pitch is refused, and the previous font stays.
  if (!LooksFixedPitch(font.family)) return false;
  font_ = font;
  return true;
}

void HeadlessCustom::CreateCaret(Size size) {
  caret_.exists = true;
  caret_.visible = false;  // a new caret starts hidden
  caret_.size = size;
}

// Resetting to a default `Caret` clears its existence, visibility and size together.
void HeadlessCustom::DestroyCaret() { caret_ = Caret{}; }

void HeadlessCustom::ShowCaret(bool show) {
  // Showing or hiding before `CreateCaret` has no effect.
  if (caret_.exists) caret_.visible = show;
}

void HeadlessCustom::SetScrollInfo(Orientation o, const ScrollInfo& info) {
  ScrollInfo& s = scroll_[o == Orientation::kVertical ? 1 : 0];
  s = info;
  // The highest position lets a full page fit: min 0, max 99 and page 10 give 90, so a position of
  // 95 is stored as 90. Page 0 allows max itself.
  int top = info.page > 0 ? info.max - info.page + 1 : info.max;
  s.pos = std::clamp(info.pos, info.min, std::max(info.min, top));
}

ScrollInfo HeadlessCustom::GetScrollInfo(Orientation o) const {
  return scroll_[o == Orientation::kVertical ? 1 : 0];
}

void HeadlessCustom::SetTimer(int id, int periodMs) {
  // `timers_` mirrors the running timers for `TimersOf`; setting an existing id replaces its
  // period.
  timers_[id] = periodMs;
  backend_.StartTimer(this, id, periodMs, [this, id] { control_.OnTimer(id); });
}

void HeadlessCustom::KillTimer(int id) {
  timers_.erase(id);
  backend_.StopTimer(this, id);
}

std::vector<DrawCall> HeadlessCustom::Paint() {
  // A fresh painter for each paint, so the result holds this paint's calls only.
  RecordingPainter painter;
  control_.OnPaint(painter);
  return painter.Calls();
}

}  // namespace inscribo::ui
