/*
 * Converts dialog-unit rectangles and sizes to pixels by scaling x by base.x/4 and y by base.y/8.
 * Each result is rounded half away from zero in 64-bit arithmetic.
 */
#include "ui/dialog_units.h"

#include <cstdint>

namespace inscribo::ui {

int MulDivRound(int value, int numerator, int denominator) {
  if (denominator == 0) return 0;
  // The 64-bit product keeps large coordinates times base units from overflowing int.
  int64_t product = int64_t{value} * numerator;
  int64_t half = (denominator > 0 ? denominator : -denominator) / 2;
  bool negative = (product < 0) != (denominator < 0);
  // The code rounds the magnitude and then restores the sign. For -5,1,2: product -5, half 1,
  // magnitude 6, result 6/2=3, returned as -3.
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t result = magnitude / (denominator < 0 ? -int64_t{denominator} : denominator);
  return static_cast<int>(negative ? -result : result);
}

int HorizontalToPixels(int dialogUnits, BaseUnits base) {
  return MulDivRound(dialogUnits, base.x, 4);
}

int VerticalToPixels(int dialogUnits, BaseUnits base) {
  return MulDivRound(dialogUnits, base.y, 8);
}

// Converting right and bottom edges, not widths, gives neighbours a shared pixel edge. With base
// 6, x=2 maps to 3 and right 3 maps to 4.5, rounded to 5, so the width is 2.
Rect ToPixels(Rect du, BaseUnits base) {
  int left = HorizontalToPixels(du.x, base);
  int top = VerticalToPixels(du.y, base);
  int right = HorizontalToPixels(du.x + du.width, base);
  int bottom = VerticalToPixels(du.y + du.height, base);
  return {left, top, right - left, bottom - top};
}

Size ToPixels(Size du, BaseUnits base) {
  return {HorizontalToPixels(du.width, base), VerticalToPixels(du.height, base)};
}

}  // namespace inscribo::ui
