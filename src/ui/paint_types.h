// Fonts, text metrics and the colour/font answer a dialog gives for its
// static controls. Value types: copy them freely between threads.
#pragma once

#include <optional>
#include <string>

#include "ui/geometry.h"

namespace inscribo::ui {

// A font by family name and size in points. An empty family means the
// backend's stock font of that use: the dialog font for controls, a
// fixed-pitch font for custom controls.
struct FontSpec {
  std::string family;
  int pointSize = 0;  // 0: the stock size
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Metrics of a fixed-pitch font: every character is charWidth wide.
struct TextMetrics {
  int charWidth = 8;
  int lineHeight = 16;
  friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

// The headless backend's metrics for every font.
inline constexpr TextMetrics kHeadlessTextMetrics{8, 16};

// How a static control is drawn. Unset members keep the framework's
// default; a background colour also fills the control's rectangle.
struct StaticStyle {
  std::optional<Colour> text;
  std::optional<Colour> background;
  FontSpec font;  // empty family: the dialog font
  friend bool operator==(const StaticStyle&, const StaticStyle&) = default;
};

}  // namespace inscribo::ui
