// Key codes, modifier state and mouse buttons as custom controls receive
// them. Key codes are the framework's virtual key codes, so that key tables
// written against those numbers work unchanged: letters and digits are their
// upper-case ASCII codes. Constants only.
#pragma once

#include <cstdint>

namespace inscribo::ui {

inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkPageUp = 0x21;
inline constexpr int kVkPageDown = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;

// Modifier keys held, and mouse buttons held during a mouse move.
enum Modifier : uint32_t {
  kShift = 1u << 0,
  kCtrl = 1u << 1,
  kAlt = 1u << 2,
  kLeftButtonHeld = 1u << 3,
  kRightButtonHeld = 1u << 4,
};

enum class MouseButton { kLeft, kRight, kMiddle };

enum class Orientation { kHorizontal, kVertical };

// Scroll bar actions, with the framework's codes.
enum class ScrollCode {
  kLineUp = 0,  // also line left
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

}  // namespace inscribo::ui
