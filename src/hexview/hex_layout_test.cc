// The hex view's layout with fixed metrics of 8 x 16 pixels a character:
// columns, rows, scroll limits and bars, scrolling into view, hit testing
// and the caret block, as tables of cases.
#include "hexview/hex_layout.h"

#include <gtest/gtest.h>

namespace inscribo::hexview {
namespace {

constexpr ui::TextMetrics kMetrics{8, 16};

// The main window's settings: address and character columns, 16 a row.
HexSettings Shown(uint32_t length) {
  HexSettings s;
  s.length = length;
  s.showAddress = true;
  s.showCharacters = true;
  return s;
}

HexLayout LaidOut(const HexSettings& s, ui::Size client) {
  HexLayout layout;
  layout.Recompute(s, kMetrics, client);
  return layout;
}

struct RecomputeCase {
  const char* name;
  HexSettings settings;
  ui::Size client;
  // Expected.
  ui::Rect area;
  uint32_t fullRows, paintedRows;
  int lastRowHeight;
  uint32_t rowLength;
  int addressWidth, hexX, hexWidth, charactersX, charactersWidth, contentRight;
  uint32_t rows, lastTopRow;
  int lastHorizontalOffset;
};

HexSettings With(HexSettings s, void (*change)(HexSettings&)) {
  change(s);
  return s;
}

TEST(HexLayoutTest, RecomputesColumnsRowsAndLimits) {
  const RecomputeCase cases[] = {
      // 90 pixels hold 5 rows and 10 pixels of a sixth; 33 bytes make 3 rows.
      {"33 bytes at 16 a row", Shown(33), {600, 100},
       {5, 5, 590, 90}, 5, 6, 10, 16, 69, 69, 381, 450, 128, 578, 3, 0, 0},
      {"a height of whole rows", Shown(33), {600, 106},
       {5, 5, 590, 96}, 6, 6, 16, 16, 69, 69, 381, 450, 128, 578, 3, 0, 0},
      // The partial row is painted but does not count for the last top row.
      {"64 KiB", Shown(0x10000), {600, 100},
       {5, 5, 590, 90}, 5, 6, 10, 16, 69, 69, 381, 450, 128, 578, 4096, 4091, 0},
      {"narrower than the content", Shown(33), {300, 100},
       {5, 5, 290, 90}, 5, 6, 10, 16, 69, 69, 381, 450, 128, 578, 3, 0, 288},
      {"length 0: no rows, columns as ever", Shown(0), {300, 100},
       {5, 5, 290, 90}, 5, 6, 10, 16, 69, 69, 381, 450, 128, 578, 0, 0, 288},
      {"a client smaller than the margins", Shown(33), {6, 4},
       {5, 5, 0, 0}, 0, 0, 16, 16, 69, 69, 381, 450, 128, 578, 3, 3, 578},
      // 620 - 10 - 69 - 5 = 536 = 16 x 32 + 24: room for a 17th byte's digits.
      {"fitted, with characters", With(Shown(100), [](HexSettings& s) { s.fitToWidth = true; }),
       {620, 100}, {5, 5, 610, 90}, 5, 6, 10, 17, 69, 69, 405, 474, 136, 610, 6, 1, 0},
      {"fitted, a pixel short of the 17th", With(Shown(100), [](HexSettings& s) { s.fitToWidth = true; }),
       {619, 100}, {5, 5, 609, 90}, 5, 6, 10, 16, 69, 69, 381, 450, 128, 578, 7, 2, 0},
      // 624 - 10 - 69 = 545 = 22 x 24 + 17: the 23rd byte's digits fit.
      {"fitted, without characters",
       With(Shown(100), [](HexSettings& s) { s.fitToWidth = true; s.showCharacters = false; }),
       {624, 100}, {5, 5, 614, 90}, 5, 6, 10, 23, 69, 69, 549, 0, 0, 613, 5, 0, 0},
      {"fitted into nothing", With(Shown(100), [](HexSettings& s) { s.fitToWidth = true; }),
       {50, 100}, {5, 5, 40, 90}, 5, 6, 10, 1, 69, 69, 21, 90, 8, 98, 100, 95, 58},
      {"no address column, no characters",
       With(Shown(33), [](HexSettings& s) { s.showAddress = false; s.showCharacters = false; }),
       {600, 100}, {5, 5, 590, 90}, 5, 6, 10, 16, 0, 0, 381, 0, 0, 376, 3, 0, 0},
      {"4 address digits", With(Shown(33), [](HexSettings& s) { s.addressDigits = 4; }),
       {600, 100}, {5, 5, 590, 90}, 5, 6, 10, 16, 37, 37, 381, 418, 128, 546, 3, 0, 0},
      {"row length 0 is 1", With(Shown(3), [](HexSettings& s) { s.rowLength = 0; }),
       {600, 100}, {5, 5, 590, 90}, 5, 6, 10, 1, 69, 69, 21, 90, 8, 98, 3, 0, 0},
      {"row length capped at 340", With(Shown(1000), [](HexSettings& s) { s.rowLength = 1000; }),
       {600, 100}, {5, 5, 590, 90}, 5, 6, 10, 340, 69, 69, 8157, 8226, 2720, 10946, 3, 0, 10356},
      // Single-line: no margins, one row of the whole buffer.
      {"single-line", With(Shown(20), [](HexSettings& s) { s.multiLine = false; }),
       {600, 20}, {0, 0, 600, 20}, 1, 2, 4, 20, 69, 69, 477, 546, 160, 706, 1, 0, 106},
  };
  for (const RecomputeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HexLayout l = LaidOut(c.settings, c.client);
    EXPECT_EQ(l.TextArea(), c.area);
    EXPECT_EQ(l.FullRows(), c.fullRows);
    EXPECT_EQ(l.PaintedRows(), c.paintedRows);
    EXPECT_EQ(l.LastRowHeight(), c.lastRowHeight);
    EXPECT_EQ(l.RowLength(), c.rowLength);
    EXPECT_EQ(l.AddressX(), 0);
    EXPECT_EQ(l.AddressWidth(), c.addressWidth);
    EXPECT_EQ(l.HexX(), c.hexX);
    EXPECT_EQ(l.HexWidth(), c.hexWidth);
    EXPECT_EQ(l.CharactersX(), c.charactersX);
    EXPECT_EQ(l.CharactersWidth(), c.charactersWidth);
    EXPECT_EQ(l.ContentRight(), c.contentRight);
    EXPECT_EQ(l.Rows(), c.rows);
    EXPECT_EQ(l.LastTopRow(), c.lastTopRow);
    EXPECT_EQ(l.LastHorizontalOffset(), c.lastHorizontalOffset);
  }
}

TEST(HexLayoutTest, ScrollPositionStaysWithinItsLimits) {
  HexLayout l = LaidOut(Shown(0x10000), {300, 100});
  EXPECT_FALSE(l.SetTopRow(0));
  EXPECT_TRUE(l.SetTopRow(5000));
  EXPECT_EQ(l.TopRow(), 4091u);
  EXPECT_TRUE(l.SetTopRow(-3));
  EXPECT_EQ(l.TopRow(), 0u);
  EXPECT_TRUE(l.SetHorizontalOffset(1000));
  EXPECT_EQ(l.HorizontalOffset(), 288);
  // A taller window and a shorter buffer lower both to the new limits.
  l.SetTopRow(4000);
  l.Recompute(Shown(0x100), kMetrics, {600, 100});
  EXPECT_EQ(l.TopRow(), 11u);  // 16 rows, 5 in full view
  EXPECT_EQ(l.HorizontalOffset(), 0);
}

TEST(HexLayoutTest, ScrollBarsFollowTheLimits) {
  HexLayout l = LaidOut(Shown(0x10000), {300, 100});
  l.SetTopRow(7);
  l.SetHorizontalOffset(20);
  EXPECT_EQ(l.VerticalBar(), (ui::ScrollInfo{0, 4095, 5, 7, 0, true, true}));
  EXPECT_EQ(l.HorizontalBar(), (ui::ScrollInfo{0, 577, 290, 20, 0, true, true}));
  // Nothing to scroll: both hidden. An empty buffer hides the vertical bar
  // while the columns still decide the horizontal one.
  EXPECT_FALSE(LaidOut(Shown(33), {600, 100}).VerticalBar().visible);
  EXPECT_FALSE(LaidOut(Shown(33), {600, 100}).HorizontalBar().visible);
  EXPECT_FALSE(LaidOut(Shown(0), {300, 100}).VerticalBar().visible);
  EXPECT_TRUE(LaidOut(Shown(0), {300, 100}).HorizontalBar().visible);
}

TEST(HexLayoutTest, TopRowThatShowsARange) {
  // 256 rows, 5 in full view (80 bytes); the top row is 10 (byte 160).
  struct Case {
    const char* name;
    uint32_t first, last, top;
  } const cases[] = {
      {"in view", 170, 170, 10},
      {"above", 100, 100, 6},
      {"below", 250, 250, 11},
      {"one row below the full rows counts as in view", 240, 240, 10},
      {"on the partial row", 239, 239, 10},
      {"a range covering the view", 100, 300, 10},
      {"a long range from below the top: its start at the top", 200, 400, 12},
      {"a long range ending within the view: its end at the bottom", 0, 200, 8},
      {"a short range running below", 230, 250, 11},
      {"the last byte", 4095, 4095, 251},
  };
  HexLayout l = LaidOut(Shown(0x1000), {600, 100});
  l.SetTopRow(10);
  for (const Case& c : cases) {
    EXPECT_EQ(l.TopRowToShow(c.first, c.last), c.top) << c.name;
  }
}

TEST(HexLayoutTest, OffsetThatShowsAByte) {
  // 290 pixels of a 578-pixel row; the hex column starts at 5 + 69.
  HexLayout l = LaidOut(Shown(0x100), {300, 100});
  EXPECT_EQ(l.OffsetToShow(3, 3), 0);  // 74 + 72 .. 162: in view
  // Byte 15's digits end at 74 + 47 x 8 = 450: 160 pixels further.
  EXPECT_EQ(l.OffsetToShow(15, 15), 160);
  l.SetHorizontalOffset(160);
  // Byte 0 starts at 74 - 160 = -86, 91 pixels left of the text area.
  EXPECT_EQ(l.OffsetToShow(0, 0), 69);
  EXPECT_EQ(l.OffsetToShow(31, 31), 160);
  // A range wider than the area that covers it changes nothing.
  l.SetHorizontalOffset(100);
  EXPECT_EQ(l.OffsetToShow(0, 15), 100);
}

TEST(HexLayoutTest, HitTestFindsByteAndDigit) {
  struct Case {
    const char* name;
    uint32_t topRow;
    int offset;
    ui::Point at;
    HexHit hit;
  } const cases[] = {
      {"first digit of byte 0", 0, 0, {74, 6}, {0, true}},
      {"second digit", 0, 0, {82, 6}, {0, false}},
      {"the blank after a byte: its second digit", 0, 0, {90, 6}, {0, false}},
      {"the right half of a digit: the next one", 0, 0, {79, 6}, {0, false}},
      {"first digit of byte 1", 0, 0, {98, 6}, {1, true}},
      {"the address column: the row's first byte", 0, 0, {10, 22}, {16, true}},
      {"right of the hex column: the row's last byte", 0, 0, {590, 22}, {31, false}},
      {"above the text area: row 0", 0, 0, {98, -40}, {1, true}},
      {"scrolled down 3 rows", 3, 0, {98, 22}, {65, true}},
      {"scrolled right by 2 bytes", 0, 48, {74, 6}, {2, true}},
      {"past the buffer's end: its last byte, second digit", 0, 0, {120, 40}, {32, false}},
      {"below the painted rows", 0, 0, {74, 400}, {32, false}},
  };
  for (const Case& c : cases) {
    HexLayout l = LaidOut(Shown(c.topRow ? 0x1000 : 33), {300, 100});
    l.SetTopRow(c.topRow);
    l.SetHorizontalOffset(c.offset);
    EXPECT_EQ(l.HitTest(c.at), c.hit) << c.name;
  }
  EXPECT_EQ(LaidOut(Shown(0), {300, 100}).HitTest({74, 6}).index, kNone);
}

TEST(HexLayoutTest, CaretBlockOnADigit) {
  struct Case {
    const char* name;
    int offset;
    uint32_t index;
    bool high;
    std::optional<ui::Rect> block;
  } const cases[] = {
      {"byte 0, first digit", 0, 0, true, ui::Rect{74, 6, 8, 15}},
      {"byte 17, second digit", 0, 17, false, ui::Rect{106, 22, 8, 15}},
      // The sixth row shows 10 pixels.
      {"on the partial row", 0, 80, true, ui::Rect{74, 86, 8, 9}},
      {"below the painted rows", 0, 96, true, std::nullopt},
      {"above them", 0, 0, true, std::nullopt},  // (scrolled down below)
      {"cut at the area's left edge less 2", 72, 0, true, ui::Rect{3, 6, 7, 15}},
      {"left of it", 80, 0, true, std::nullopt},
      {"cut at the right edge plus 2", 0, 9, true, ui::Rect{290, 6, 7, 15}},
      {"right of it", 0, 9, false, std::nullopt},
  };
  for (const Case& c : cases) {
    HexLayout l = LaidOut(Shown(0x1000), {300, 100});
    l.SetHorizontalOffset(c.offset);
    if (std::string_view(c.name) == "above them") l.SetTopRow(1);
    EXPECT_EQ(l.CaretRect(c.index, c.high), c.block) << c.name;
  }
}

TEST(HexLayoutTest, SelectionSpanOfARow) {
  HexLayout l = LaidOut(Shown(40), {600, 100});
  // Bytes 14..18: the last two of row 0, the first three of row 1.
  EXPECT_EQ(l.SelectionOnRow(0, 14, 18),
            (SelectionSpan{{74 + 42 * 8, 6, 5 * 8 + 1, 15}, {74 + 42 * 8, 5}, 42, 5}));
  EXPECT_EQ(l.SelectionOnRow(1, 14, 18),
            (SelectionSpan{{74, 22, 8 * 8 + 1, 15}, {74, 21}, 0, 8}));
  EXPECT_EQ(l.SelectionOnRow(2, 14, 18), std::nullopt);
  // The last row holds bytes 32..39 only.
  EXPECT_EQ(l.SelectionOnRow(2, 30, 100)->charCount, 23u);
  EXPECT_EQ(l.SelectionOnRow(0, kNone, kNone), std::nullopt);
}

}  // namespace
}  // namespace inscribo::hexview
