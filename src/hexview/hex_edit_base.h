// CHexEditBase: the hex view of the main window. It shows a buffer of bytes
// as rows of an address column, a hex column and a character column, with a
// caret on one digit of one byte, a selection made with Shift or by dragging
// (scrolling by itself past the top and bottom), and lets the operator
// overwrite the bytes digit by digit.
//
// The buffer belongs to the owner: AttachBuffer hands the view a pointer and
// a length, which stay valid until the next AttachBuffer; the view edits the
// bytes in place and never frees them. Before an edit it asks the owner's
// edit hook, which may refuse it (nothing changes) or store the byte
// elsewhere too (the main window's image). The parent dialog's "ReadOnly"
// check box (kReadOnlyBoxId) locks the mouse and typing; the keys still move
// the caret and the selection. Each typed digit is announced to the parent
// as OnCommand(Id(), ui::kEditChange).
//
// Layout lives in HexLayout (hex_layout.h), painting in hex_paint.h, input
// handling in hex_input.cc. Everything runs on the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "hexview/auto_scroll.h"
#include "hexview/hex_layout.h"
#include "hexview/hex_paint.h"
#include "ui/custom_control.h"

namespace inscribo::ui {
class Dialog;
}

namespace inscribo::hexview {

// Style bits of the view: 0x0004 selects multi-line mode (rows, margins,
// scroll bars, automatic scrolling), as the multi-line style of edits does.
inline constexpr uint32_t kHexMultiLine = 0x0004;

class CHexEditBase : public ui::CustomControl {
 public:
  // The parent's check box that locks the view against the mouse and typing.
  static constexpr int kReadOnlyBoxId = 1153;
  // Asked before a typed digit changes byte `index` to `value`: false
  // refuses the change.
  using EditHook = std::function<bool(uint32_t index, uint8_t value)>;

  CHexEditBase();

  // Makes the window (both scroll bars) in `parent` at `bounds`; `style`
  // holds kHexMultiLine or not.
  bool Create(ui::Dialog& parent, ui::Rect bounds, int id, uint32_t style);

  // --- What the main window sets -------------------------------------------
  // Each `repaint` repaints the view when it has a window.
  void AttachBuffer(uint8_t* bytes, uint32_t length, bool repaint);
  void SetBaseAddress(uint32_t address) { addressing_.base = address; }
  // 2 where an address counts 16-bit words (each byte is half a word).
  void SetAddressDivisor(uint32_t divisor) { addressing_.divisor = divisor == 2 ? 2 : 1; }
  void SetAddressDigits(unsigned digits, bool repaint);
  void SetAddressColours(ui::Colour background, ui::Colour text, bool repaint);
  void SetCharacterColours(ui::Colour background, ui::Colour text, bool repaint);
  void SetHexColours(ui::Colour background, ui::Colour text, bool repaint);
  void SetBackgroundColour(ui::Colour colour, bool repaint);
  void ShowAddressColumn(bool show, bool repaint);
  void ShowCharacterColumn(bool show, bool repaint);
  void SetRowLength(uint32_t bytes, bool fitToWidth, bool repaint);
  void SetEditHook(EditHook hook) { editHook_ = std::move(hook); }
  // Copies min(capacity, length) bytes to `destination`; returns the length
  // (0 without a buffer).
  uint32_t CopyBufferOut(uint8_t* destination, uint32_t capacity) const;

  // --- Caret, selection, scrolling -------------------------------------------
  void PlaceCaret(uint32_t index, bool highNibble);
  // Moves the caret by `delta` bytes onto digit `highNibble`, clamped to the
  // buffer; with Shift held (in the event being handled) the selection runs
  // from the drag anchor to the new place, else it goes.
  void MoveCaret(int64_t delta, bool highNibble);
  HexHit HitTest(ui::Point at);
  void SelectAll();
  // A typed character: a hex digit overwrites the caret's digit.
  void TypeHexDigit(char32_t ch);
  void ScrollIntoView(uint32_t first, uint32_t last, bool repaint);
  void SetTopRow(int64_t row, bool repaint);
  void SetHorizontalOffset(int64_t offset, bool repaint);

  // --- State, for the owner and tests ----------------------------------------
  const uint8_t* Buffer() const { return buffer_; }
  uint32_t Length() const { return length_; }
  uint32_t CaretIndex() const { return caret_; }
  bool CaretOnHighNibble() const { return caretHigh_; }
  uint32_t SelectionFirst() const { return selectionFirst_; }
  uint32_t SelectionLast() const { return selectionLast_; }
  uint32_t DragAnchor() const { return dragAnchor_; }
  const HexLayout& Layout();  // recomputed first when stale
  const HexColours& Colours() const { return colours_; }
  const Addressing& AddressingInUse() const { return addressing_; }
  bool AutoScrolling() const { return autoScroll_.Running(); }

  // --- ui::CustomControl ------------------------------------------------------
  void OnPaint(ui::Painter& painter) override;
  void OnSize(ui::Size client) override;
  void OnKeyDown(int virtualKey, uint32_t modifiers) override;
  void OnChar(char32_t ch, uint32_t modifiers) override;
  void OnMouseDown(ui::MouseButton button, ui::Point at, uint32_t modifiers) override;
  void OnMouseUp(ui::MouseButton button, ui::Point at, uint32_t modifiers) override;
  void OnMouseMove(ui::Point at, uint32_t modifiers) override;
  void OnDoubleClick(ui::MouseButton button, ui::Point at, uint32_t modifiers) override;
  void OnMouseWheel(int delta, uint32_t modifiers) override;
  void OnScroll(ui::Orientation o, ui::ScrollCode code, int pos) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  void OnTimer(int id) override;
  void OnFontChange() override;
  bool WantsAllKeys() const override { return true; }

 private:
  bool HasBytes() const { return buffer_ != nullptr && length_ > 0; }
  bool ReadOnlyTicked() const;
  // Marks the layout stale; recomputes it and re-places the caret when the
  // window exists.
  void GeometryChanged(bool repaint);
  void EnsureLayout();
  void RecomputeLayout();
  void UpdateScrollBars();
  void RemoveCaret();
  void Repaint(bool repaint);
  void ScrollRows(int64_t rows, bool repaint);
  void SelectTo(uint32_t end);  // drag end and selection from the anchor
  void StopAutoScroll();

  uint8_t* buffer_ = nullptr;
  uint32_t length_ = 0;
  Addressing addressing_;
  HexSettings settings_;
  HexLayout layout_;
  bool layoutStale_ = true;
  HexColours colours_;

  uint32_t caret_ = 0;
  bool caretHigh_ = true;
  std::optional<ui::Size> caretShape_;  // of the caret made last, if any
  uint32_t selectionFirst_ = kNone;
  uint32_t selectionLast_ = kNone;
  uint32_t dragAnchor_ = kNone;
  uint32_t dragEnd_ = kNone;
  ui::Rect dragBox_;
  AutoScroll autoScroll_;
  int wheelRest_ = 0;       // wheel movement short of a notch
  uint32_t modifiers_ = 0;  // of the event being handled
  EditHook editHook_;
};

}  // namespace inscribo::hexview
