// The hex view's geometry without a widget: from the text metrics, the
// client size and the view's settings it works out where the address, hex
// and character columns lie, how many rows fit and are painted, how far the
// view may scroll, what the scroll bars show, where a byte's digits and the
// caret are, and which byte and digit a point falls on. It also holds the
// scroll position (top row, horizontal offset), which only it keeps within
// its limits.
//
// The view (hex_edit_base.h) paints and handles input from it; the command
// line's dump lays out rows with it; tests give it fixed metrics. A value
// type: use it on one thread.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/custom_control.h"
#include "ui/geometry.h"
#include "ui/paint_types.h"

namespace inscribo::hexview {

// An index, selection end or drag anchor that names no byte.
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
// Bytes a buffer may hold, and bytes a row may show.
inline constexpr uint32_t kMaxLength = 2147479551u;
inline constexpr uint32_t kMaxRowLength = 340;
// Pixels the multi-line text area keeps from every side of the client
// rectangle, and the gap after the address and hex columns.
inline constexpr int kMargin = 5;

// What the layout is computed from, besides metrics and client size.
struct HexSettings {
  uint32_t length = 0;          // bytes in the buffer
  unsigned addressDigits = 8;   // width of the address text
  uint32_t rowLength = 16;      // bytes per row when not fitted to the width
  bool fitToWidth = false;      // derive the row length from the width
  bool showAddress = false;
  bool showCharacters = false;
  bool multiLine = true;        // single-line: one row of the whole buffer
};

// A byte and one of its two digits.
struct HexHit {
  uint32_t index = 0;
  bool highNibble = true;
  friend bool operator==(const HexHit&, const HexHit&) = default;
};

// Where a row's selected bytes are drawn again: the rectangle filled with
// the selection colour and the characters of the row's hex text (from
// `firstChar`, `charCount` of them) drawn over it at `textAt`.
struct SelectionSpan {
  ui::Rect fill;
  ui::Point textAt;
  uint32_t firstChar = 0;
  uint32_t charCount = 0;
  friend bool operator==(const SelectionSpan&, const SelectionSpan&) = default;
};

class HexLayout {
 public:
  // Lays the view out anew (the layout arithmetic of the view). Lowers the
  // top row and the horizontal offset to their new limits.
  void Recompute(const HexSettings& settings, ui::TextMetrics metrics, ui::Size client);

  const HexSettings& Settings() const { return settings_; }

  // --- Derived -----------------------------------------------------------
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  // The client rectangle, less kMargin on every side in multi-line mode.
  ui::Rect TextArea() const { return area_; }
  uint32_t FullRows() const { return fullRows_; }
  // Full rows, plus one when a partial row fits below them.
  uint32_t PaintedRows() const { return paintedRows_; }
  // Height of the partial bottom row, else the line height.
  int LastRowHeight() const { return lastRowHeight_; }
  uint32_t RowLength() const { return rowLength_; }
  // Rows of the whole buffer (the last may be partial).
  uint32_t Rows() const { return rows_; }
  // Column positions in text-area coordinates (before the horizontal
  // offset). The address and hex widths include the kMargin gap after them;
  // a hidden column has x and width 0.
  int AddressX() const { return addressX_; }
  int AddressWidth() const { return addressWidth_; }
  int HexX() const { return hexX_; }
  int HexWidth() const { return hexWidth_; }
  int CharactersX() const { return charactersX_; }
  int CharactersWidth() const { return charactersWidth_; }
  int ContentRight() const { return contentRight_; }
  uint32_t LastTopRow() const { return lastTopRow_; }
  int LastHorizontalOffset() const { return lastHorizontalOffset_; }

  // --- Scroll position -------------------------------------------------------
  uint32_t TopRow() const { return topRow_; }
  int HorizontalOffset() const { return horizontalOffset_; }
  // Each keeps the value within 0 .. its limit; true when it changed.
  bool SetTopRow(int64_t row);
  bool SetHorizontalOffset(int64_t offset);
  // The new top row and offset that bring bytes first..last into view,
  // as far as they fit (the view's ScrollIntoView); unchanged when the
  // range is in view already. Row index t + full rows x row length counts
  // as in view.
  uint32_t TopRowToShow(uint32_t first, uint32_t last) const;
  int64_t OffsetToShow(uint32_t first, uint32_t last) const;

  // What the scroll bars show: the vertical bar in rows (page = full rows),
  // the horizontal one in pixels (page = text area width); hidden when the
  // view cannot scroll that way.
  ui::ScrollInfo VerticalBar() const;
  ui::ScrollInfo HorizontalBar() const;

  // --- Points and bytes ---------------------------------------------------------
  // Left edge of a column in client pixels, after the horizontal offset.
  int ScreenX(int columnX) const { return area_.x + columnX - horizontalOffset_; }
  // Top of painted row `row` (0 = the top row) in client pixels.
  int RowY(uint32_t row) const { return area_.y + static_cast<int>(row) * lineHeight_; }
  // The byte and digit under `at` (client pixels). With an empty buffer the
  // index is kNone.
  HexHit HitTest(ui::Point at) const;
  // The caret block on byte `index`, digit `highNibble`: nothing when the
  // byte is not in a painted row or its digit lies outside the text area
  // (widened by 2 pixels to each side, to which the block is cut).
  std::optional<ui::Rect> CaretRect(uint32_t index, bool highNibble) const;
  // The selected part of buffer row `row` (an absolute row), or nothing
  // when no byte of it lies within first..last.
  std::optional<SelectionSpan> SelectionOnRow(uint32_t row, uint32_t first, uint32_t last) const;

 private:
  HexSettings settings_;
  int charWidth_ = 1;
  int lineHeight_ = 1;
  ui::Rect area_;
  uint32_t fullRows_ = 0;
  uint32_t paintedRows_ = 0;
  int lastRowHeight_ = 1;
  uint32_t rowLength_ = 1;
  uint32_t rows_ = 0;
  int addressX_ = 0;
  int addressWidth_ = 0;
  int hexX_ = 0;
  int hexWidth_ = 0;
  int charactersX_ = 0;
  int charactersWidth_ = 0;
  int contentRight_ = 0;
  uint32_t lastTopRow_ = 0;
  int lastHorizontalOffset_ = 0;
  uint32_t topRow_ = 0;
  int horizontalOffset_ = 0;
};

}  // namespace inscribo::hexview
