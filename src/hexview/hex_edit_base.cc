// CHexEditBase: its settings, layout, caret, selection and scrolling. The
// handlers of keys, characters, the mouse, the scroll bars, focus and the
// auto-scroll timer are in hex_input.cc.
#include "hexview/hex_edit_base.h"

#include <algorithm>
#include <cstring>

#include "ui/dialog.h"

namespace inscribo::hexview {

CHexEditBase::CHexEditBase() = default;

bool CHexEditBase::Create(ui::Dialog& parent, ui::Rect bounds, int id, uint32_t style) {
  // Only the multi-line bit of `style` is kept. Both scroll bars are always requested, and the
  // layout stays stale until it is first needed.
  settings_.multiLine = (style & kHexMultiLine) != 0;
  layoutStale_ = true;
  return ui::CustomControl::Create(parent, bounds, id, ui::kCustomHScroll | ui::kCustomVScroll);
}

// ---------------------------------------------------------------------------
// Settings

void CHexEditBase::AttachBuffer(uint8_t* bytes, uint32_t length, bool repaint) {
  StopAutoScroll();
  buffer_ = bytes;
  // A null buffer means zero bytes whatever `length` says; otherwise the length is clamped to
  // kMaxLength.
  length_ = bytes != nullptr ? std::min(length, kMaxLength) : 0;
  // Old selection and drag indices would point into the previous buffer, so both are cleared to
  // kNone.
  selectionFirst_ = selectionLast_ = kNone;
  dragAnchor_ = dragEnd_ = kNone;
  layoutStale_ = true;
  // Before the window exists, the layout stays stale and EnsureLayout builds it later.
  if (Exists()) RecomputeLayout();
  // This goes to the first byte's high nibble; with no bytes, PlaceCaret only removes the caret.
  PlaceCaret(0, true);
  Repaint(repaint);
}

void CHexEditBase::SetAddressDigits(unsigned digits, bool repaint) {
  settings_.addressDigits = digits;
  // The digit count is kept in two places: in the settings, which drive the layout width, and in
  // the addressing, which is passed to painting.
  addressing_.digits = digits;
  GeometryChanged(repaint);
}

void CHexEditBase::SetAddressColours(ui::Colour background, ui::Colour text, bool repaint) {
  colours_.addressBackground = background;
  colours_.addressText = text;
  Repaint(repaint);
}

void CHexEditBase::SetCharacterColours(ui::Colour background, ui::Colour text, bool repaint) {
  colours_.charactersBackground = background;
  colours_.charactersText = text;
  Repaint(repaint);
}

void CHexEditBase::SetHexColours(ui::Colour background, ui::Colour text, bool repaint) {
  colours_.hexBackground = background;
  colours_.hexText = text;
  Repaint(repaint);
}

void CHexEditBase::SetBackgroundColour(ui::Colour colour, bool repaint) {
  colours_.background = colour;
  Repaint(repaint);
}

void CHexEditBase::ShowAddressColumn(bool show, bool repaint) {
  if (settings_.showAddress == show) return;
  settings_.showAddress = show;
  GeometryChanged(repaint);
}

void CHexEditBase::ShowCharacterColumn(bool show, bool repaint) {
  if (settings_.showCharacters == show) return;
  settings_.showCharacters = show;
  GeometryChanged(repaint);
}

void CHexEditBase::SetRowLength(uint32_t bytes, bool fitToWidth, bool repaint) {
  // The row length and fit-to-width are compared together, so changing either one relays out.
  if (settings_.rowLength == bytes && settings_.fitToWidth == fitToWidth) return;
  settings_.rowLength = bytes;
  settings_.fitToWidth = fitToWidth;
  GeometryChanged(repaint);
}

uint32_t CHexEditBase::CopyBufferOut(uint8_t* destination, uint32_t capacity) const {
  if (buffer_ == nullptr) return 0;
  const uint32_t n = std::min(capacity, length_);
  if (n > 0) std::memcpy(destination, buffer_, n);
  // This returns the full length, not the count copied. For example, with length 100 and capacity
  // 64, 64 bytes are copied and 100 is returned, so the caller can detect truncation.
  return length_;
}

// ---------------------------------------------------------------------------
// Layout

void CHexEditBase::GeometryChanged(bool repaint) {
  layoutStale_ = true;
  // At once while the window exists, so that the scroll bars follow now and
  // not from inside a paint.
  if (Exists()) RecomputeLayout();
  PlaceCaret(caret_, caretHigh_);
  Repaint(repaint);
}

void CHexEditBase::EnsureLayout() {
  if (layoutStale_) RecomputeLayout();
}

const HexLayout& CHexEditBase::Layout() {
  EnsureLayout();
  return layout_;
}

void CHexEditBase::RecomputeLayout() {
  // The layout reads the byte count from the settings, so it is refreshed before every recompute.
  settings_.length = length_;
  // Showing or hiding a scroll bar changes the client area, and with it the
  // layout: again until it holds (a bar only appears when space shrinks).
  for (int pass = 0; pass < 3; ++pass) {
    const ui::Size client = ClientSize();
    layout_.Recompute(settings_, Metrics(), client);
    layoutStale_ = false;
    UpdateScrollBars();
    // The loop stops once the bars no longer change the client size. Three passes at most bound a
    // bar that keeps toggling.
    if (ClientSize() == client) break;
  }
}

void CHexEditBase::UpdateScrollBars() {
  // A single-line view has no scroll ranges set.
  if (!settings_.multiLine) return;
  SetScrollInfo(ui::Orientation::kVertical, layout_.VerticalBar());
  SetScrollInfo(ui::Orientation::kHorizontal, layout_.HorizontalBar());
}

void CHexEditBase::Repaint(bool repaint) {
  if (repaint) Invalidate();
}

// ---------------------------------------------------------------------------
// Caret and selection

void CHexEditBase::PlaceCaret(uint32_t index, bool highNibble) {
  // The index is stored even when no caret is shown, so later calls to PlaceCaret(caret_,
  // caretHigh_) restore it.
  caret_ = index;
  caretHigh_ = highNibble;
  if (!HasBytes()) {
    RemoveCaret();
    return;
  }
  EnsureLayout();
  if (HasFocus()) {
    // An empty rect, for example a caret scrolled out of view, falls through to RemoveCaret.
    if (const std::optional<ui::Rect> block = layout_.CaretRect(index, highNibble)) {
      const ui::Size size{block->width, block->height};
      // The caret is recreated only when its size changes. caretShape_ also records whether a
      // caret exists at all.
      if (caretShape_ != size) {
        CreateCaret(size);
        caretShape_ = size;
      }
      SetCaretPos({block->x, block->y});
      ShowCaret();
      return;
    }
  }
  RemoveCaret();
}

void CHexEditBase::RemoveCaret() {
  // When no caret exists, there is nothing to destroy, so DestroyCaret is never called twice.
  if (!caretShape_) return;
  DestroyCaret();
  caretShape_.reset();
}

void CHexEditBase::MoveCaret(int64_t delta, bool highNibble) {
  const bool shift = (modifiers_ & ui::kShift) != 0;
  if (!HasBytes()) return;
  // Without Shift, any move drops the selection; with Shift, it is kept or extended.
  if (!shift) {
    dragAnchor_ = dragEnd_ = kNone;
    selectionFirst_ = selectionLast_ = kNone;
  }
  int64_t target = static_cast<int64_t>(caret_) + delta;
  bool high = highNibble;
  // Targets are clamped. With length 10, caret 8 and delta 5, the target is 9 on the low nibble.
  // With caret 2 and delta -5, it is 0 on the high nibble. Delta 0 keeps the caret but takes the
  // given nibble.
  if (delta > 0 && target >= length_) {
    target = length_ - 1;
    high = false;
  }
  if (delta == 0) target = caret_;
  if (delta < 0 && static_cast<int64_t>(caret_) < -delta) {
    target = 0;
    high = true;
  }
  const auto index = static_cast<uint32_t>(target);
  // Shift with no anchor set moves the caret without selecting.
  if (shift && dragAnchor_ != kNone) SelectTo(index);
  // Scrolling first lets PlaceCaret compute the caret rect from the new scroll position.
  ScrollIntoView(index, index, true);
  PlaceCaret(index, high);
}

void CHexEditBase::SelectTo(uint32_t end) {
  dragEnd_ = end;
  // The selection is kept ordered: anchor 10 and end 4 give 4..10 inclusive.
  selectionFirst_ = std::min(dragAnchor_, end);
  selectionLast_ = std::max(dragAnchor_, end);
}

HexHit CHexEditBase::HitTest(ui::Point at) {
  EnsureLayout();
  return layout_.HitTest(at);
}

void CHexEditBase::SelectAll() {
  if (!HasBytes()) return;
  selectionFirst_ = 0;
  selectionLast_ = length_ - 1;
  Invalidate();
}

void CHexEditBase::TypeHexDigit(char32_t ch) {
  if (ch > 255) return;
  if (!HasBytes() || caret_ >= length_ || ReadOnlyTicked()) return;
  int digit = -1;
  // Only ASCII capitals are folded, so 'A'-'F' and 'a'-'f' both map to 10-15.
  const char32_t lower = (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch;
  if (lower >= U'0' && lower <= U'9') digit = static_cast<int>(lower - U'0');
  if (lower >= U'a' && lower <= U'f') digit = static_cast<int>(lower - U'a') + 10;
  if (digit < 0) return;
  const uint8_t old = buffer_[caret_];
  // For old 0x3C and digit 0xA, the high nibble gives 0xAC and the low nibble gives 0x3A.
  const auto value = static_cast<uint8_t>(caretHigh_ ? (old & 0x0F) | (digit << 4)
                                                    : (old & 0xF0) | digit);
  // The hook sees the index and new value before the write. If it returns false, nothing changes.
  if (editHook_ && !editHook_(caret_, value)) return;
  buffer_[caret_] = value;
  // After the high digit, the caret stays on the byte at its low nibble. After the low digit, it
  // moves to the next byte's high nibble, except on the last byte, where it stays on the low
  // nibble.
  if (caretHigh_) {
    MoveCaret(0, false);
  } else {
    MoveCaret(1, true);
  }
  Invalidate();
  NotifyParent(ui::kEditChange);
}

bool CHexEditBase::ReadOnlyTicked() const {
  const ui::Dialog* parent = Parent();
  // Read-only comes from the parent dialog's check box, not from a flag of the control; any
  // nonzero check state counts.
  return parent != nullptr && parent->Check(kReadOnlyBoxId) != 0;
}

// ---------------------------------------------------------------------------
// Scrolling

void CHexEditBase::SetTopRow(int64_t row, bool repaint) {
  // Vertical scrolling exists only in multi-line mode.
  if (!settings_.multiLine) return;
  EnsureLayout();
  const bool changed = layout_.SetTopRow(row);
  // The bar is refreshed even when the row did not change.
  SetScrollInfo(ui::Orientation::kVertical, layout_.VerticalBar());
  if (changed) Repaint(repaint);
  // The caret's pixel position depends on the top row, so it is placed again.
  PlaceCaret(caret_, caretHigh_);
}

void CHexEditBase::SetHorizontalOffset(int64_t offset, bool repaint) {
  EnsureLayout();
  const bool changed = layout_.SetHorizontalOffset(offset);
  // The horizontal offset applies in both modes, but only multi-line views show the bar.
  if (settings_.multiLine) SetScrollInfo(ui::Orientation::kHorizontal, layout_.HorizontalBar());
  if (!changed) return;
  Repaint(repaint);
  PlaceCaret(caret_, caretHigh_);
}

void CHexEditBase::ScrollRows(int64_t rows, bool repaint) {
  EnsureLayout();
  // The current row is widened to signed, so negative `rows` scroll up.
  SetTopRow(static_cast<int64_t>(layout_.TopRow()) + rows, repaint);
}

void CHexEditBase::ScrollIntoView(uint32_t first, uint32_t last, bool repaint) {
  EnsureLayout();
  // Both steps skip repainting, so at most one repaint follows.
  SetTopRow(layout_.TopRowToShow(first, last), false);
  SetHorizontalOffset(layout_.OffsetToShow(first, last), false);
  Repaint(repaint);
}

// ---------------------------------------------------------------------------
// Painting and size

void CHexEditBase::OnPaint(ui::Painter& painter) {
  EnsureLayout();
  HexPaintInput input;
  input.layout = &layout_;
  input.bytes = buffer_;
  input.addressing = addressing_;
  input.selectionFirst = selectionFirst_;
  input.selectionLast = selectionLast_;
  input.focused = HasFocus();
  input.colours = colours_;
  // Selection colours are read from the system on each paint and override any in colours_.
  input.colours.selection = SystemColourOf(ui::SystemColour::kHighlight);
  input.colours.selectionText = SystemColourOf(ui::SystemColour::kHighlightText);
  input.colours.unfocusedSelection = SystemColourOf(ui::SystemColour::kButtonFace);
  input.colours.unfocusedSelectionText = SystemColourOf(ui::SystemColour::kWindowText);
  input.client = ClientSize();
  PaintHexView(painter, input);
}

void CHexEditBase::OnSize(ui::Size) {
  // A new size changes the client area, so the layout is rebuilt now rather than marked stale.
  RecomputeLayout();
  PlaceCaret(caret_, caretHigh_);
}

// A new font changes the metrics, and with them the whole geometry.
void CHexEditBase::OnFontChange() { GeometryChanged(true); }

}  // namespace inscribo::hexview
