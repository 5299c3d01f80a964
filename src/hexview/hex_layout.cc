/*
 * Turns settings, text metrics and a client size into the hex view's geometry, and answers
 * scrolling, hit-test, caret and selection questions from it. Recompute derives every stored field
 * in one pass: text area, row counts, row length, column positions and the scroll limits. It then
 * lowers the current top row and horizontal offset to those limits. SetTopRow and
 * SetHorizontalOffset keep the scroll position within the same limits. Every later query reads
 * these fields, so each answer reflects the last Recompute and the scroll position set since.
 */
#include "hexview/hex_layout.h"

#include <algorithm>
#include <utility>

namespace inscribo::hexview {
namespace {

// Bytes per row that fit `width` pixels when each byte takes `perByte`
// characters: a byte more when the last one's digits fit without the rest.
uint32_t FittedRowLength(int width, int charWidth, bool withCharacters) {
  // A negative width, from a client narrower than the margins plus the address column, yields one
  // byte.
  if (width < 0) return 1;
  const int perByte = (withCharacters ? 4 : 3) * charWidth;
  const int digits = (withCharacters ? 3 : 2) * charWidth;
  // Example with characters and 8-pixel characters: perByte 32, digits 24. A width of 536 gives 16
  // whole bytes with 24 pixels left, enough for a 17th byte's two digits, so 17.
  return static_cast<uint32_t>(width / perByte + (width % perByte >= digits ? 1 : 0));
}

}  // namespace

void HexLayout::Recompute(const HexSettings& settings, ui::TextMetrics metrics, ui::Size client) {
  settings_ = settings;
  // The stored copy carries the capped length, so Settings().length and every index check below
  // use it.
  settings_.length = std::min(settings.length, kMaxLength);
  const uint32_t length = settings_.length;
  // A view without a window has no metrics; one pixel keeps the arithmetic whole.
  charWidth_ = std::max(metrics.charWidth, 1);
  lineHeight_ = std::max(metrics.lineHeight, 1);

  // Single-line mode uses the whole client rectangle; negative sizes become 0.
  area_ = {0, 0, std::max(client.width, 0), std::max(client.height, 0)};
  if (settings_.multiLine) {
    area_ = {kMargin, kMargin, std::max(client.width - 2 * kMargin, 0),
             std::max(client.height - 2 * kMargin, 0)};
  }

  // Example: a 90-pixel area with 16-pixel lines gives 5 full rows and a 10-pixel remainder, so 6
  // painted rows, the last 10 pixels high.
  fullRows_ = static_cast<uint32_t>(area_.height / lineHeight_);
  const int remainder = area_.height % lineHeight_;
  paintedRows_ = fullRows_ + (remainder != 0 ? 1 : 0);
  lastRowHeight_ = remainder != 0 ? remainder : lineHeight_;

  addressX_ = 0;
  // With 8 address digits of 8 pixels the address column is 64 + 5 = 69 pixels, gap included.
  addressWidth_ = settings_.showAddress
                      ? charWidth_ * static_cast<int>(settings_.addressDigits) + kMargin
                      : 0;

  // Single-line puts the whole buffer on one row. Fitting subtracts the address column and, with
  // characters, the gap before the character column.
  if (!settings_.multiLine) {
    rowLength_ = length;
  } else if (settings_.fitToWidth) {
    int width = area_.width - addressWidth_;
    if (settings_.showCharacters) width -= kMargin;
    rowLength_ = FittedRowLength(width, charWidth_, settings_.showCharacters);
  } else {
    rowLength_ = settings_.rowLength;
  }
  // A row length of 0 from the settings, or a fit into no width, becomes 1; more than
  // kMaxRowLength is capped.
  rowLength_ = std::clamp<uint32_t>(rowLength_, 1, kMaxRowLength);

  const int n = static_cast<int>(rowLength_);
  hexX_ = addressX_ + addressWidth_;
  // Each byte takes 3 characters, the last without its trailing blank: 16 bytes of 8 pixels give
  // 47 x 8 = 376, and with the gap a hex width of 381.
  const int hexContentWidth = (3 * n - 1) * charWidth_;
  hexWidth_ = hexContentWidth + kMargin;
  charactersX_ = settings_.showCharacters ? hexX_ + hexWidth_ : 0;
  charactersWidth_ = settings_.showCharacters ? n * charWidth_ : 0;
  // Without the character column the content ends at the last hex digit, gap excluded.
  contentRight_ = settings_.showCharacters ? charactersX_ + charactersWidth_
                                           : hexX_ + hexContentWidth;

  // Rounded-up division in 64 bits, so a length near kMaxLength plus the row length cannot wrap:
  // 33 bytes at 16 a row make 3 rows.
  rows_ = static_cast<uint32_t>((static_cast<uint64_t>(length) + rowLength_ - 1) / rowLength_);
  // Only full rows count: 4096 rows with 5 full rows allow a top row of 4091, which puts the last
  // buffer row in the last full row.
  lastTopRow_ = rows_ > fullRows_ ? rows_ - fullRows_ : 0;
  topRow_ = std::min(topRow_, lastTopRow_);
  // Example: content ending at 578 in a 290-pixel area can scroll 288 pixels.
  lastHorizontalOffset_ = contentRight_ > area_.width ? contentRight_ - area_.width : 0;
  horizontalOffset_ = std::min(horizontalOffset_, lastHorizontalOffset_);
}

bool HexLayout::SetTopRow(int64_t row) {
  // Clamping in 64 bits absorbs negative and oversized requests; std::exchange yields the old row,
  // so the result tells whether it changed.
  const auto clamped = static_cast<uint32_t>(std::clamp<int64_t>(row, 0, lastTopRow_));
  return std::exchange(topRow_, clamped) != clamped;
}

bool HexLayout::SetHorizontalOffset(int64_t offset) {
  // Same clamping and change test as SetTopRow, in pixels.
  const auto clamped = static_cast<int>(std::clamp<int64_t>(offset, 0, lastHorizontalOffset_));
  return std::exchange(horizontalOffset_, clamped) != clamped;
}

uint32_t HexLayout::TopRowToShow(uint32_t first, uint32_t last) const {
  const int64_t n = rowLength_;
  // Works in byte indices: visible counts the bytes of the full rows, top is the first byte of the
  // top row. At top row 10 with 5 full rows of 16, top is 160 and visible 80, so bytes 160 through
  // 240 count as in view.
  const int64_t visible = static_cast<int64_t>(fullRows_) * n;
  const int64_t top = static_cast<int64_t>(topRow_) * n;
  const int64_t f = first;
  const int64_t l = last;
  const auto rowOf = [n](int64_t index) { return static_cast<uint32_t>(index / n); };
  // A range covering the whole full-row span keeps the top row.
  if (f <= top && l >= top + visible) return topRow_;
  if (l - f > visible) {
    // More than a screen: its start at the top, or its end at the bottom.
    if (f > top) return rowOf(f);
    // Puts the range's last byte on the bottom full row: for 0..200 at top 160 this gives
    // rowOf(136) = 8.
    if (top + visible > l) return rowOf(l - visible + n);
    return topRow_;
  }
  // A short range above goes to the top. One running below puts its last byte on the bottom full
  // row, e.g. byte 250 gives rowOf(186) = 11. Nothing here clamps to lastTopRow_; SetTopRow does
  // that.
  if (f < top) return rowOf(f);
  if (l > top + visible) return rowOf(l - visible + n);
  return topRow_;
}

int64_t HexLayout::OffsetToShow(uint32_t first, uint32_t last) const {
  const int64_t hexLeft = ScreenX(hexX_);
  // x1 is the left edge of first's high digit and x2 the right edge of last's low digit, in client
  // pixels at the current offset. Bytes on different rows can make x1 the larger, hence the swap.
  int64_t x1 = hexLeft + 3 * static_cast<int64_t>(first % rowLength_) * charWidth_;
  int64_t x2 = hexLeft + (3 * static_cast<int64_t>(last % rowLength_) + 2) * charWidth_;
  if (x1 > x2) std::swap(x1, x2);
  if (x1 <= area_.x && x2 >= area_.right()) return horizontalOffset_;
  // Moves the left edge to the text area's left edge: byte 0 at offset 160 sits at -86, giving 160
  // - 86 - 5 = 69.
  if (x1 < area_.x) return horizontalOffset_ + x1 - area_.x;
  // The right edge lands at area_.width in client pixels: byte 15 at offset 0 ends at 450, giving
  // 450 - 290 = 160.
  if (x2 >= area_.right()) return horizontalOffset_ + x2 - area_.width;
  return horizontalOffset_;
}

ui::ScrollInfo HexLayout::VerticalBar() const {
  ui::ScrollInfo bar;
  if (lastTopRow_ == 0) return bar;  // hidden
  const int page = static_cast<int>(fullRows_);
  // The maximum lets a full page end at the last top row, so pos can reach lastTopRow_: 4091 + 5 -
  // 1 = 4095.
  bar.max = static_cast<int>(lastTopRow_) + page - 1;
  bar.page = page;
  bar.pos = static_cast<int>(topRow_);
  bar.visible = true;
  return bar;
}

ui::ScrollInfo HexLayout::HorizontalBar() const {
  ui::ScrollInfo bar;
  if (lastHorizontalOffset_ == 0) return bar;  // hidden
  // Same rule in pixels: 288 + 290 - 1 = 577.
  bar.max = lastHorizontalOffset_ + area_.width - 1;
  bar.page = area_.width;
  bar.pos = horizontalOffset_;
  bar.visible = true;
  return bar;
}

HexHit HexLayout::HitTest(ui::Point at) const {
  // Converts to text-area coordinates before the offset. Adding half a character makes a point in
  // a digit's right half pick the next character. Example: x 79 at offset 0 gives 79 + 4 - 5 = 78,
  // 9 pixels into the hex column, so character 1: byte 0's low digit.
  int64_t x = static_cast<int64_t>(at.x) + horizontalOffset_ + charWidth_ / 2;
  if (settings_.multiLine) x -= kMargin;
  const int64_t y = std::clamp<int64_t>(static_cast<int64_t>(at.y) - area_.y, 0,
                                        static_cast<int64_t>(paintedRows_) * lineHeight_);
  // Points left of the hex column snap to the row's first byte. Points right of it snap to its
  // last character, the low digit of the row's last byte.
  x = std::clamp<int64_t>(x, hexX_, hexX_ + hexWidth_ - kMargin);
  // Character k of the row: k / 3 is the byte and k % 3 == 0 its high digit. The blank after a
  // byte (k % 3 == 2) counts as its low digit.
  const int64_t k = (x - hexX_) / charWidth_;
  const uint64_t index = static_cast<uint64_t>(k / 3) +
                         (static_cast<uint64_t>(y / lineHeight_) + topRow_) * rowLength_;
  // Past the buffer's end gives the last byte's low digit; with length 0 the subtraction wraps to
  // kNone.
  if (index >= settings_.length) return {settings_.length - 1, false};
  return {static_cast<uint32_t>(index), k % 3 == 0};
}

std::optional<ui::Rect> HexLayout::CaretRect(uint32_t index, bool highNibble) const {
  const uint64_t n = rowLength_;
  const uint64_t top = static_cast<uint64_t>(topRow_) * n;
  // Only bytes in painted rows, partial row included, get a block.
  if (index < top || index >= top + static_cast<uint64_t>(paintedRows_) * n) return std::nullopt;
  const auto row = static_cast<uint32_t>((index - top) / n);
  const auto column = static_cast<int>((index - top) % n);
  ui::Rect caret;
  // The block starts a pixel below the row top and is one pixel shorter; on the partial bottom row
  // it follows that row's height, e.g. 10 - 1 = 9.
  caret.height = (row + 1 == paintedRows_ ? lastRowHeight_ : lineHeight_) - 1;
  caret.width = charWidth_;
  // Example at offset 0: byte 17's low digit at 16 a row is row 1, column 1, so x = 74 + 4 x 8 =
  // 106.
  caret.x = ScreenX(hexX_) + (3 * column + (highNibble ? 0 : 1)) * charWidth_;
  caret.y = RowY(row) + 1;
  // The block is drawn within the text area widened by 2 pixels each way.
  const int left = area_.x - 2;
  const int right = area_.right() + 2;
  // A block wholly left of the widened edge, or starting right of the area's right edge, is
  // hidden. The rest is cut to the widened area, the same widening as PaintHexView's clip.
  if (caret.x + charWidth_ <= left || caret.x > area_.right()) return std::nullopt;
  if (caret.x < left) {
    caret.width -= left - caret.x;
    caret.x = left;
  }
  if (caret.x + caret.width > right) caret.width = right - caret.x;
  return caret;
}

std::optional<SelectionSpan> HexLayout::SelectionOnRow(uint32_t row, uint32_t first,
                                                       uint32_t last) const {
  // An unset end or a reversed range selects nothing.
  if (first == kNone || last == kNone || first > last) return std::nullopt;
  const uint64_t rowStart = static_cast<uint64_t>(row) * rowLength_;
  const uint64_t rowEnd = std::min<uint64_t>(rowStart + rowLength_, settings_.length);
  const uint64_t from = std::max<uint64_t>(first, rowStart);
  // `to` is limited to the row's last byte; the rowEnd == 0 test stops the subtraction wrapping
  // with an empty buffer.
  const uint64_t to = std::min<uint64_t>(last, rowEnd == 0 ? 0 : rowEnd - 1);
  // rowEnd <= rowStart means the row lies past the buffer's end.
  if (rowEnd <= rowStart || from > to) return std::nullopt;
  if (row < topRow_ || row - topRow_ >= paintedRows_) return std::nullopt;
  SelectionSpan span;
  // Three characters a byte, the last without its trailing blank: bytes 14..15 of row 0 give
  // firstChar 42 and charCount 5.
  span.firstChar = static_cast<uint32_t>(3 * (from - rowStart));
  span.charCount = static_cast<uint32_t>(3 * (to - from) + 2);
  span.textAt = {ScreenX(hexX_) + static_cast<int>(span.firstChar) * charWidth_,
                 RowY(row - topRow_)};
  // One pixel short at the top, one wider at the right.
  span.fill = {span.textAt.x, span.textAt.y + 1,
               static_cast<int>(span.charCount) * charWidth_ + 1, lineHeight_ - 1};
  return span;
}

}  // namespace inscribo::hexview
