// Ctrl-C and the like for a command-line run: while an InterruptWatch
// lives, SIGINT, SIGTERM and SIGHUP do not end the process; each one that
// arrives calls `onSignal` with the number received so far (1, 2, ...), on
// a thread of the watch's own, so that the run can stop its operation and
// clean up.
//
// Make it on the main thread before any other thread starts: the signals
// are blocked in the making thread and every thread started later inherits
// that. The destructor stops the watch's thread and unblocks the signals
// in the making thread again (a signal still pending then takes its usual
// effect). False from Active() when the watch could not be set up; the
// signals then keep their usual effect.
#pragma once

#include <functional>
#include <thread>

namespace inscribo::cli {

class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void(int count)> onSignal);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool Active() const { return thread_.joinable(); }

 private:
  void Watch();

  std::function<void(int)> onSignal_;
  int signalFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;
};

}  // namespace inscribo::cli
