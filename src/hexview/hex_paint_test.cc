// Painting of the hex view, recorded: the columns of the painted rows in
// their colours, the selection over the hex digits, the word family's
// addresses, and nothing formatted beyond the screen.
#include "hexview/hex_paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/headless_window.h"

namespace inscribo::hexview {
namespace {

using ui::DrawCall;
using ui::Rgb;

// The expected calls below show 8 pixels a character and 16 a row. The 90-pixel text area
// therefore holds five full rows and a partial sixth.
constexpr ui::Size kClient{600, 100};  // text area 5,5 590x90: 5 rows and 10 pixels

// The main window's colours, and selection colours of our own.
HexColours WindowColours() {
  // The selection colours differ from each other and from the window colours, so a call's colour
  // tells which one the painter used.
  HexColours c;
  c.background = Rgb(255, 255, 255);
  c.addressBackground = Rgb(192, 192, 192);
  c.addressText = Rgb(0, 0, 0);
  c.hexBackground = Rgb(255, 255, 255);
  c.hexText = Rgb(0, 0, 0);
  c.charactersBackground = Rgb(192, 192, 192);
  c.charactersText = Rgb(0, 0, 0);
  c.selection = Rgb(0, 0, 128);
  c.selectionText = Rgb(255, 255, 254);
  c.unfocusedSelection = Rgb(240, 240, 240);
  c.unfocusedSelectionText = Rgb(1, 1, 1);
  return c;
}

class HexPaintTest : public ::testing::Test {
 protected:
  // Paints `bytes` with the address and character columns shown and returns the recorded calls.
  // Selection and focus are not touched here: they stay as a test set them in `input`, even across
  // Paint calls.
  std::vector<DrawCall> Paint(const std::vector<uint8_t>& bytes, Addressing addressing = {},
                              uint32_t topRow = 0) {
    HexSettings s;
    s.length = static_cast<uint32_t>(bytes.size());
    s.showAddress = true;
    s.showCharacters = true;
    layout.Recompute(s, ui::kHeadlessTextMetrics, kClient);
    layout.SetTopRow(topRow);
    input.layout = &layout;
    input.bytes = bytes.data();
    input.addressing = addressing;
    input.client = kClient;
    ui::RecordingPainter painter;
    PaintHexView(painter, input);
    return painter.Calls();
  }
  // Keeps the text calls in drawing order: every address text, then every hex text, then every
  // character text.
  static std::vector<std::string> Texts(const std::vector<DrawCall>& calls) {
    std::vector<std::string> texts;
    for (const DrawCall& c : calls) {
      if (c.kind == DrawCall::kText) texts.push_back(c.text);
    }
    return texts;
  }

  HexLayout layout;
  // There is no selection (kNone at both ends) and no focus until a test sets them.
  HexPaintInput input{nullptr, nullptr, {}, kNone, kNone, false, WindowColours(), {}};
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// 33 bytes at 16 a row give rows of 16, 16 and 1. Each column's fill covers all 90 pixels, then
// one text per row follows at y 5, 21 and 37. The last row's texts are one byte wide, with 0x7F
// shown as '.'.
TEST_F(HexPaintTest, ThirtyThreeBytesMakeThreeRowsTheLastWithOneByte) {
  const HexColours c = WindowColours();
  const auto calls = Paint(Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\x7F"));
  const std::vector<DrawCall> expected = {
      {DrawCall::kFill, {0, 0, 600, 100}, "", c.background, {}},
      {DrawCall::kClip, {3, 5, 594, 90}, "", {}, {}},
      {DrawCall::kFill, {5, 5, 64, 90}, "", c.addressBackground, {}},
      {DrawCall::kText, {5, 5, 64, 16}, "00000000", c.addressText, c.addressBackground},
      {DrawCall::kText, {5, 21, 64, 16}, "00000010", c.addressText, c.addressBackground},
      {DrawCall::kText, {5, 37, 64, 16}, "00000020", c.addressText, c.addressBackground},
      {DrawCall::kFill, {74, 5, 376, 90}, "", c.hexBackground, {}},
      {DrawCall::kText, {74, 5, 376, 16}, "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50",
       c.hexText, {}},
      {DrawCall::kText, {74, 21, 376, 16}, "51 52 53 54 55 56 57 58 59 5A 30 31 32 33 34 35",
       c.hexText, {}},
      {DrawCall::kText, {74, 37, 16, 16}, "7F", c.hexText, {}},
      {DrawCall::kFill, {455, 5, 128, 90}, "", c.charactersBackground, {}},
      {DrawCall::kText, {455, 5, 128, 16}, "ABCDEFGHIJKLMNOP", c.charactersText,
       c.charactersBackground},
      {DrawCall::kText, {455, 21, 128, 16}, "QRSTUVWXYZ012345", c.charactersText,
       c.charactersBackground},
      {DrawCall::kText, {455, 37, 8, 16}, ".", c.charactersText, c.charactersBackground},
      {DrawCall::kClearClip, {}, "", {}, {}},
  };
  EXPECT_EQ(calls, expected);
}

// Selection 14..18 is bytes 14 and 15 of row 0 and bytes 16 to 18 of row 1. Byte 14 starts 14 × 3
// = 42 characters into the hex text, so it sits at x 74 + 42 × 8.
TEST_F(HexPaintTest, SelectionIsDrawnOverTheHexDigitsInTheFocusColours) {
  const HexColours c = WindowColours();
  input.selectionFirst = 14;
  input.selectionLast = 18;
  input.focused = true;
  auto calls = Paint(Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // Row 0: its hex text, then bytes 14 and 15 filled and drawn again.
  ASSERT_EQ(calls[6].text, "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50");
  EXPECT_EQ(calls[7], (DrawCall{DrawCall::kFill, {74 + 42 * 8, 6, 41, 15}, "", c.selection, {}}));
  EXPECT_EQ(calls[8], (DrawCall{DrawCall::kText, {74 + 42 * 8, 5, 40, 16}, "4F 50",
                                c.selectionText, {}}));
  EXPECT_EQ(calls[9].text, "51 52 53 54 55 56 57 58 59 5A");
  EXPECT_EQ(calls[10], (DrawCall{DrawCall::kFill, {74, 22, 65, 15}, "", c.selection, {}}));
  EXPECT_EQ(calls[11], (DrawCall{DrawCall::kText, {74, 21, 64, 16}, "51 52 53",
                                 c.selectionText, {}}));
  // Without the focus the selection stays, in the colours of an inactive one.
  input.focused = false;
  // `input` still holds selection 14..18, so calls 7 and 8 are again row 0's selection.
  calls = Paint(Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_EQ(calls[7].colour, c.unfocusedSelection);
  EXPECT_EQ(calls[8].colour, c.unfocusedSelectionText);
}

TEST_F(HexPaintTest, WordFamilyAddressesCountWordsFromTheBase) {
  // Divisor 2 makes each 16-byte row 8 words, so rows start at 0x1000, 0x1008 and 0x1010. 40 bytes
  // give three rows of three texts.
  const auto texts = Texts(Paint(std::vector<uint8_t>(40, 0xFF), Addressing{0x1000, 2, 8}));
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0], "00001000");
  EXPECT_EQ(texts[1], "00001008");
  EXPECT_EQ(texts[2], "00001010");
}

TEST_F(HexPaintTest, OnlyTheRowsOnScreenAreFormatted) {
  std::vector<uint8_t> image(0x10000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  // Five full rows and the partial sixth.
  auto texts = Texts(Paint(image));
  ASSERT_EQ(texts.size(), 18u);
  EXPECT_EQ(texts[5], "00000050");
  // At the last top row five rows hold bytes; the sixth is empty.
  texts = Texts(Paint(image, {}, 5000));
  ASSERT_EQ(texts.size(), 15u);
  EXPECT_EQ(texts[0], "0000FFB0");
  // texts[5..9] are the hex texts, so texts[9] is row 4095.
  EXPECT_EQ(texts[9], "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF");
}

TEST_F(HexPaintTest, NoBytesPaintOnlyTheBackground) {
  // With no rows, nothing but the client fill and the clip pair is drawn.
  const auto calls = Paint({});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, DrawCall::kFill);
  EXPECT_EQ(calls[1].kind, DrawCall::kClip);
  EXPECT_EQ(calls[2].kind, DrawCall::kClearClip);
}

}  // namespace
}  // namespace inscribo::hexview
