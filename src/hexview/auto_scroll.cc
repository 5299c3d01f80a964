/*
 * Counts timer ticks down between scrolled rows, using a reload derived from the pointer's
 * distance. Start also updates speed and direction while already running.
 */
#include "hexview/auto_scroll.h"

namespace inscribo::hexview {

int AutoScroll::ReloadFor(int distance) {
  // 12 pixels gives speed 2 and reload 5; from 30 pixels on, speed caps at 6 and reload at 1.
  int speed = distance / 5;
  if (speed > 5) speed = 6;
  return 7 - speed;
}

bool AutoScroll::Start(int direction, int distance, ui::Point at) {
  pointer_ = at;
  direction_ = direction;
  reload_ = ReloadFor(distance);
  if (running_) return false;
  countdown_ = reload_;
  running_ = true;
  return true;
}

bool AutoScroll::Stop() {
  const bool was = running_;
  running_ = false;
  return was;
}

bool AutoScroll::Tick() {
  if (!running_) return false;
  if (countdown_ == 0) {
    countdown_ = reload_;
    return true;
  }
  --countdown_;
  return false;
}

}  // namespace inscribo::hexview
