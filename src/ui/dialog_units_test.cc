/*
 * Checks ToPixels against hand-worked rectangles for three font metrics, and checks that
 * MulDivRound rounds half away from zero.
 */
#include "ui/dialog_units.h"

#include <gtest/gtest.h>

namespace inscribo::ui {
namespace {

TEST(DialogUnitsTest, ConvertsWithQuarterWidthAndEighthHeight) {
  // Each case pairs the base units and a dialog-unit rectangle with the pixel rectangle expected.
  // With base 8x16 every unit is exactly 2 pixels.
  struct Case {
    BaseUnits base;
    Rect du;
    Rect px;
  } cases[] = {
      {{8, 16}, {7, 6, 166, 47}, {14, 12, 332, 94}},
      // 7 x 15 font: 447 * 7 / 4 = 782.25 -> 782; 295 * 15 / 8 = 553.1 -> 553
      {{7, 15}, {0, 0, 447, 295}, {0, 0, 782, 553}},
      // Corners are converted, so neighbours stay adjacent: 2*6/4=3, 3*6/4=4.5->5
      {{6, 13}, {2, 1, 1, 1}, {3, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    // The base units are printed so that a failure names its case.
    EXPECT_EQ(ToPixels(c.du, c.base), c.px) << c.base.x << "x" << c.base.y;
  }
}

TEST(DialogUnitsTest, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDivRound(5, 1, 2), 3);
  EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
  EXPECT_EQ(MulDivRound(7, 3, 4), 5);  // 5.25
  // A zero denominator yields 0.
  EXPECT_EQ(MulDivRound(1, 1, 0), 0);
}

}  // namespace
}  // namespace inscribo::ui
