// The main window's course as the scripted operator follows it: the window
// reports, through its observer (app/window_observer.h), each button
// handler that returned and each operation thread that started and ended;
// the operator waits here for the one it needs, with a deadline, and is
// woken early by Poke() (an interrupt arrived) so that it can act on it.
//
// Threads: the window thread and the operation thread report; the
// operator's thread waits; the interrupt watch pokes. One mutex guards the
// state and a condition variable wakes the waiter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "app/window_observer.h"

namespace inscribo::cli {

class RunEvents final : public WindowObserver {
 public:
  using Clock = std::chrono::steady_clock;

  struct State {
    uint64_t handled = 0;   // button handlers returned so far
    int lastHandled = 0;    // the id of the last one
    bool lastLaunched = false;  // it started an operation thread
    uint64_t started = 0;   // operation threads started so far
    uint64_t ended = 0;     // operation threads ended so far
    Clock::time_point startedAt;
    Clock::time_point endedAt;
  };

  void ButtonHandled(int id, bool launchedOperation) override;
  void OperationStarted(Operation op) override;
  void OperationEnded(Operation op) override;

  // Wakes the waiter without an event.
  void Poke();

  State Now() const;
  // Waits until `done(state)` holds, at most `timeout`; returns whether it
  // held. A Poke ends the wait early (returning false unless it holds).
  bool WaitUntil(const std::function<bool(const State&)>& done, std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mu_;  // guards state_ and pokes_
  std::condition_variable changed_;
  State state_;
  uint64_t pokes_ = 0;
};

}  // namespace inscribo::cli
