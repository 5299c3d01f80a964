// Plain geometry and colour values shared by the dialog-framework layer and
// the code built on it. Pixel rectangles are in the client coordinates of the
// window that holds them; template rectangles are in dialog units.
//
// Value types only: copy them freely between threads.
#pragma once

#include <cstdint>

namespace inscribo::ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// x and y are the top-left corner; right() and bottom() are exclusive.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool Contains(Point p) const {
    return p.x >= x && p.x < right() && p.y >= y && p.y < bottom();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An opaque colour as red, green, blue.
struct Colour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour Rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

}  // namespace inscribo::ui
