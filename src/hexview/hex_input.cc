// CHexEditBase: keys, typed characters, the mouse, the wheel, the scroll
// bars, focus and the auto-scroll timer.
#include <algorithm>

#include "hexview/hex_edit_base.h"
#include "ui/keys.h"

namespace inscribo::hexview {

using ui::Orientation;
using ui::ScrollCode;

// Turns the window's input events into caret moves, selection changes and scrolling; most handlers
// first store the event's modifiers in modifiers_, so that MoveCaret and TypeHexDigit can see
// whether Shift is held. A left press places the caret, sets the drag anchor and captures the
// mouse. Later moves with the button held select from that anchor. A move outside the text area
// starts autoScroll_, whose timer ticks scroll a row and select again up to the remembered
// pointer, until a release or a move back inside calls StopAutoScroll.
void CHexEditBase::OnKeyDown(int virtualKey, uint32_t modifiers) {
  modifiers_ = modifiers;
  // Select All; Copy and Paste are taken and do nothing.
  if (modifiers & ui::kCtrl) {
    if (virtualKey == 'A') {
      SelectAll();
      return;
    }
    if (virtualKey == 'C' || virtualKey == 'V') return;
  }
  // Only the first Shift-held key sets the anchor, so later Shift moves keep selecting from where
  // Shift was first held.
  if ((modifiers & ui::kShift) && dragAnchor_ == kNone) dragAnchor_ = caret_;
  EnsureLayout();
  const int64_t n = layout_.RowLength();
  // A page is the painted rows less one, times the row length: 8 painted rows of 16 bytes give 7 *
  // 16 = 112 bytes. It is 0 when no row is painted.
  const int64_t page = std::max<int64_t>(static_cast<int64_t>(layout_.PaintedRows()) - 1, 0) * n;
  switch (virtualKey) {
    case ui::kVkTab: MoveFocus((modifiers & ui::kShift) == 0); break;
    case ui::kVkPageUp: MoveCaret(-page, caretHigh_); break;
    case ui::kVkPageDown: MoveCaret(page, caretHigh_); break;
    // MoveCaret clamps to the buffer, so End lands on the last byte's second digit and Home lands
    // on byte 0's first digit.
    case ui::kVkEnd: MoveCaret(134217727, false); break;
    case ui::kVkHome: MoveCaret(-134217728, true); break;
    // On a first digit, Left goes to the previous byte's second digit; on a second digit it stays
    // on the same byte. Right is the mirror of this.
    case ui::kVkLeft: MoveCaret(caretHigh_ ? -1 : 0, !caretHigh_); break;
    case ui::kVkRight: MoveCaret(caretHigh_ ? 0 : 1, !caretHigh_); break;
    case ui::kVkUp: MoveCaret(-n, caretHigh_); break;
    case ui::kVkDown: MoveCaret(n, caretHigh_); break;
    default: break;
  }
}

void CHexEditBase::OnChar(char32_t ch, uint32_t modifiers) {
  modifiers_ = modifiers;
  if (ch == 8 || ch == 13) return;  // Backspace and Enter
  TypeHexDigit(ch);
}

void CHexEditBase::OnMouseDown(ui::MouseButton button, ui::Point at, uint32_t modifiers) {
  if (button != ui::MouseButton::kLeft) return;
  modifiers_ = modifiers;
  // The check comes before SetFocus, so a read-only view does not even take the focus.
  if (ReadOnlyTicked()) return;
  SetFocus();
  if (!HasBytes()) return;
  const HexHit hit = HitTest(at);
  PlaceCaret(hit.index, hit.highNibble);
  // Moves within the system's drag rectangle around the press are no drag.
  const ui::Size drag = DragSize();
  // The box is centred on the press.
  dragBox_ = {at.x - drag.width / 2, at.y - drag.height / 2, drag.width, drag.height};
  dragEnd_ = kNone;
  selectionFirst_ = selectionLast_ = kNone;
  dragAnchor_ = caret_;
  SetCapture();
  Invalidate();
}

void CHexEditBase::OnMouseMove(ui::Point at, uint32_t modifiers) {
  modifiers_ = modifiers;
  // A drag is a move with the button held after a press the view took.
  if (!(modifiers & ui::kLeftButtonHeld) || !HasCapture() || !HasBytes() ||
      dragAnchor_ == kNone) {
    return;
  }
  // Small jitter after the press selects nothing. Emptying the box means a return to the press
  // point still counts later.
  if (dragBox_.Contains(at)) return;
  dragBox_ = {};  // from now on every move counts
  EnsureLayout();
  const ui::Rect area = layout_.TextArea();
  // Only multi-line views scroll by themselves. The speed grows with the distance: 40 pixels below
  // the area gives 41.
  if (settings_.multiLine && !area.Contains(at)) {
    bool start = false;
    if (at.y < area.y) {
      start = autoScroll_.Start(-1, area.y - at.y + 1, at);
    } else if (at.y >= area.bottom()) {
      start = autoScroll_.Start(+1, at.y - area.bottom() + 1, at);
    } else {
      // Beside the area but level with it, only the remembered pointer is updated.
      autoScroll_.Follow(at);
    }
    if (start) SetTimer(AutoScroll::kTimerId, AutoScroll::kPeriodMs);
  } else {
    StopAutoScroll();
  }
  const HexHit hit = HitTest(at);
  PlaceCaret(hit.index, hit.highNibble);
  SelectTo(caret_);
  Invalidate();
}

void CHexEditBase::OnMouseUp(ui::MouseButton button, ui::Point, uint32_t modifiers) {
  if (button != ui::MouseButton::kLeft) return;
  modifiers_ = modifiers;
  if (HasCapture()) ReleaseCapture();
  StopAutoScroll();
  Invalidate();
}

void CHexEditBase::OnDoubleClick(ui::MouseButton button, ui::Point at, uint32_t modifiers) {
  if (button != ui::MouseButton::kLeft) return;
  modifiers_ = modifiers;
  if (ReadOnlyTicked()) return;
  SetFocus();
  if (!HasBytes()) return;
  const HexHit hit = HitTest(at);
  PlaceCaret(hit.index, hit.highNibble);
  selectionFirst_ = selectionLast_ = caret_;
  Invalidate();
}

void CHexEditBase::OnMouseWheel(int delta, uint32_t modifiers) {
  modifiers_ = modifiers;
  // A notch (120) scrolls a row, away from the operator upwards. Smaller
  // steps (touchpads, smooth wheels) add up to a notch.
  if ((wheelRest_ > 0 && delta < 0) || (wheelRest_ < 0 && delta > 0)) wheelRest_ = 0;
  const int total = wheelRest_ + delta;
  wheelRest_ = total % 120;
  if (const int rows = total / -120; rows != 0) ScrollRows(rows, true);
}

void CHexEditBase::OnScroll(Orientation o, ScrollCode code, int pos) {
  EnsureLayout();
  if (o == Orientation::kVertical) {
    // The bar pages by full rows, unlike the keys. kThumbPosition falls to default and changes
    // nothing.
    const int64_t page = layout_.FullRows();
    switch (code) {
      case ScrollCode::kLineUp: ScrollRows(-1, true); break;
      case ScrollCode::kLineDown: ScrollRows(1, true); break;
      case ScrollCode::kPageUp: ScrollRows(-page, true); break;
      case ScrollCode::kPageDown: ScrollRows(page, true); break;
      case ScrollCode::kThumbTrack:
        // The row is taken from the bar's tracking position, not from `pos`.
        SetTopRow(GetScrollInfo(Orientation::kVertical).trackPos, true);
        break;
      case ScrollCode::kTop: SetTopRow(0, true); break;
      case ScrollCode::kBottom: SetTopRow(layout_.LastTopRow(), true); break;
      default: break;
    }
    return;
  }
  const int64_t offset = layout_.HorizontalOffset();
  switch (code) {
    case ScrollCode::kLineUp: SetHorizontalOffset(offset - layout_.CharWidth(), true); break;
    case ScrollCode::kLineDown: SetHorizontalOffset(offset + layout_.CharWidth(), true); break;
    case ScrollCode::kPageUp: SetHorizontalOffset(offset - layout_.TextArea().width, true); break;
    case ScrollCode::kPageDown: SetHorizontalOffset(offset + layout_.TextArea().width, true); break;
    case ScrollCode::kThumbTrack: SetHorizontalOffset(pos, true); break;
    case ScrollCode::kTop: SetHorizontalOffset(0, true); break;
    case ScrollCode::kBottom: SetHorizontalOffset(layout_.LastHorizontalOffset(), true); break;
    default: break;
  }
}

void CHexEditBase::OnSetFocus() {
  // Without bytes there is no caret to show.
  if (!HasBytes()) return;
  PlaceCaret(caret_, caretHigh_);
  Invalidate();
}

void CHexEditBase::OnKillFocus() {
  RemoveCaret();
  Invalidate();
}

void CHexEditBase::OnTimer(int id) {
  // Ticks count only while a drag holds an anchor.
  if (id != AutoScroll::kTimerId || !HasBytes() || dragAnchor_ == kNone) return;
  if (!autoScroll_.Tick()) return;
  // Painting waits for the Invalidate below, after the caret and the selection have moved.
  ScrollRows(autoScroll_.Direction(), false);
  const HexHit hit = HitTest(autoScroll_.Pointer());
  PlaceCaret(hit.index, hit.highNibble);
  SelectTo(caret_);
  Invalidate();
}

void CHexEditBase::StopAutoScroll() {
  if (autoScroll_.Stop()) KillTimer(AutoScroll::kTimerId);
}

}  // namespace inscribo::hexview
