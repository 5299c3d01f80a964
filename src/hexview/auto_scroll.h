// The hex view's automatic scrolling while a selection is dragged past the
// top or bottom of its text area: how fast (from how far outside the pointer
// is) and when the next row scrolls. The view runs a timer of 5 ms while it
// is running and asks Tick() on each firing.
//
// A plain state machine with no timer of its own; the view's window thread
// only.
#pragma once

#include "ui/geometry.h"

namespace inscribo::hexview {

class AutoScroll {
 public:
  static constexpr int kTimerId = 1024;
  static constexpr int kPeriodMs = 5;

  // Ticks between two scrolled rows, less one, for a pointer `distance`
  // pixels outside the text area: 7 just outside, down to 1 from 30 pixels.
  static int ReloadFor(int distance);

  // The pointer is `distance` pixels above (direction -1) or below (+1) the
  // text area at `at`. True when scrolling starts now (the caller starts the
  // timer); a running one takes the new speed at its next reload.
  bool Start(int direction, int distance, ui::Point at);
  // The pointer moved without a direction; only its position is kept.
  void Follow(ui::Point at) { pointer_ = at; }
  // True when it was running (the caller stops the timer).
  bool Stop();

  // One timer period: true when a row is to scroll now.
  bool Tick();

  bool Running() const { return running_; }
  int Direction() const { return direction_; }
  ui::Point Pointer() const { return pointer_; }

 private:
  bool running_ = false;
  int direction_ = 0;
  int reload_ = 0;
  int countdown_ = 0;
  ui::Point pointer_;
};

}  // namespace inscribo::hexview
