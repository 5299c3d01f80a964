// Conversion of template rectangles from dialog units to pixels.
//
// A dialog unit is a quarter of the dialog font's average character width
// horizontally and an eighth of its character height vertically. Each
// backend measures its font once per window and converts every control with
// these functions. Pure functions: safe from any thread.
#pragma once

#include "ui/geometry.h"

namespace inscribo::ui {

// Average character width and character height of a dialog's font, pixels.
struct BaseUnits {
  int x = 8;
  int y = 16;
  friend bool operator==(const BaseUnits&, const BaseUnits&) = default;
};

// The fixed metrics of the headless backend: 8 x 16 pixels per character,
// so one dialog unit is 2 pixels each way.
inline constexpr BaseUnits kHeadlessBaseUnits{8, 16};

// value * numerator / denominator rounded half away from zero, as the
// dialog manager rounds.
int MulDivRound(int value, int numerator, int denominator);

int HorizontalToPixels(int dialogUnits, BaseUnits base);
int VerticalToPixels(int dialogUnits, BaseUnits base);
// Converts the corners, so adjacent controls stay adjacent.
Rect ToPixels(Rect dialogUnits, BaseUnits base);
Size ToPixels(Size dialogUnits, BaseUnits base);

}  // namespace inscribo::ui
