/*
 * Paints the hex view from a HexLayout and the byte buffer without changing either. PaintHexView
 * fills the client and clips to the text area widened by 2 pixels each side. When there are bytes,
 * it builds ScreenRows once, so row texts are formatted only for rows that are both painted and
 * hold bytes. The address, hex and character painters then each fill their column's background and
 * draw those rows. The hex painter also overlays the selection row by row using SelectionOnRow.
 */
#include "hexview/hex_paint.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace inscribo::hexview {
namespace {

// The texts of the rows on screen that hold bytes: only these are formatted.
class ScreenRows {
 public:
  explicit ScreenRows(const HexPaintInput& input) {
    const HexLayout& layout = *input.layout;
    const uint64_t length = layout.Settings().length;
    const uint64_t n = layout.RowLength();
    const uint64_t first = static_cast<uint64_t>(layout.TopRow()) * n;
    // Rows from the top row that hold any byte, rounded up; none when the top row starts at or
    // past the end. Example: 33 bytes, 16 a row, top row 0 and 6 painted rows give min(6, 3) = 3
    // rows.
    const uint64_t withBytes = first < length ? (length - first + n - 1) / n : 0;
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(layout.PaintedRows(), withBytes));
    rows_.reserve(count);
    for (uint32_t r = 0; r < count; ++r) {
      const uint64_t start = first + r * n;
      // The final row may be short: with 33 bytes the third row gets 1 byte.
      const auto size = static_cast<size_t>(std::min<uint64_t>(n, length - start));
      // Row r's texts land at index r, which the painters pair with RowY(r) and with buffer row
      // TopRow() + r.
      rows_.push_back(FormatRow({input.bytes + start, size}, input.addressing, layout.TopRow(), r,
                                layout.RowLength()));
    }
  }
  uint32_t Count() const { return static_cast<uint32_t>(rows_.size()); }
  const RowTexts& operator[](uint32_t screenRow) const { return rows_[screenRow]; }

 private:
  std::vector<RowTexts> rows_;
};

// A column's background: its width (less the gap after it), the text
// area's height.
void FillColumn(ui::Painter& painter, const HexLayout& layout, int x, int width, ui::Colour colour) {
  const ui::Rect area = layout.TextArea();
  // Fills the full text-area height, so screen rows below the last one holding bytes keep the
  // column's colour.
  painter.FillRect({layout.ScreenX(x), area.y, width, area.height}, colour);
}

void PaintAddresses(ui::Painter& painter, const HexPaintInput& input, const ScreenRows& rows) {
  const HexLayout& layout = *input.layout;
  const HexColours& c = input.colours;
  // The address width includes the gap after the column; leaving it out lets the client background
  // show between columns.
  FillColumn(painter, layout, layout.AddressX(), layout.AddressWidth() - kMargin,
             c.addressBackground);
  for (uint32_t r = 0; r < rows.Count(); ++r) {
    painter.DrawText({layout.ScreenX(layout.AddressX()), layout.RowY(r)}, rows[r].address,
                     c.addressText, c.addressBackground);
  }
}

void PaintHex(ui::Painter& painter, const HexPaintInput& input, const ScreenRows& rows) {
  const HexLayout& layout = *input.layout;
  const HexColours& c = input.colours;
  FillColumn(painter, layout, layout.HexX(), layout.HexWidth() - kMargin, c.hexBackground);
  // In single-line mode the selection is drawn only while focused; multi-line views draw it in the
  // unfocused colours when not focused.
  const bool showSelection = input.focused || layout.Settings().multiLine;
  const ui::Colour selection = input.focused ? c.selection : c.unfocusedSelection;
  const ui::Colour selectionText = input.focused ? c.selectionText : c.unfocusedSelectionText;
  for (uint32_t r = 0; r < rows.Count(); ++r) {
    const std::string& text = rows[r].hex;
    // No background here: the column fill already lies beneath, and the selection overlay follows.
    painter.DrawText({layout.ScreenX(layout.HexX()), layout.RowY(r)}, text, c.hexText,
                     std::nullopt);
    if (!showSelection) continue;
    const std::optional<SelectionSpan> span =
        layout.SelectionOnRow(layout.TopRow() + r, input.selectionFirst, input.selectionLast);
    if (!span) continue;
    // The fill covers the plain digits, then the selected characters are drawn again on top in the
    // selection text colour. firstChar and charCount count three characters a byte, as the
    // layout's hex width does.
    painter.FillRect(span->fill, selection);
    painter.DrawText(span->textAt,
                     std::string_view(text).substr(span->firstChar, span->charCount),
                     selectionText, std::nullopt);
  }
}

void PaintCharacters(ui::Painter& painter, const HexPaintInput& input, const ScreenRows& rows) {
  const HexLayout& layout = *input.layout;
  const HexColours& c = input.colours;
  FillColumn(painter, layout, layout.CharactersX(), layout.CharactersWidth(),
             c.charactersBackground);
  for (uint32_t r = 0; r < rows.Count(); ++r) {
    painter.DrawText({layout.ScreenX(layout.CharactersX()), layout.RowY(r)}, rows[r].characters,
                     c.charactersText, c.charactersBackground);
  }
}

}  // namespace

void PaintHexView(ui::Painter& painter, const HexPaintInput& input) {
  const HexLayout& layout = *input.layout;
  const HexSettings& settings = layout.Settings();
  painter.FillRect({0, 0, input.client.width, input.client.height}, input.colours.background);
  const ui::Rect area = layout.TextArea();
  // The clip matches CaretRect's widening of 2 pixels each side, so columns scrolled past the area
  // are cut there.
  painter.SetClip({area.x - 2, area.y, area.width + 4, area.height});
  // A null buffer or length 0 leaves only the background.
  if (input.bytes != nullptr && settings.length > 0) {
    const ScreenRows rows(input);
    if (settings.showAddress) PaintAddresses(painter, input, rows);
    PaintHex(painter, input, rows);
    if (settings.showCharacters) PaintCharacters(painter, input, rows);
  }
  // Clearing the clip leaves later painting with the same painter unclipped.
  painter.ClearClip();
}

}  // namespace inscribo::hexview
