/*
 * Counts the window's reports (handlers returned, operation threads started and ended) under one
 * mutex and wakes every waiter on each report or poke; WaitUntil re-checks the caller's condition
 * on each wake.
 */
#include "cli/run_events.h"

namespace inscribo::cli {

void RunEvents::ButtonHandled(int id, bool launchedOperation) {
  std::lock_guard<std::mutex> lock(mu_);
  ++state_.handled;
  state_.lastHandled = id;
  state_.lastLaunched = launchedOperation;
  changed_.notify_all();
}

void RunEvents::OperationStarted(Operation) {
  std::lock_guard<std::mutex> lock(mu_);
  ++state_.started;
  state_.startedAt = Clock::now();
  changed_.notify_all();
}

void RunEvents::OperationEnded(Operation) {
  std::lock_guard<std::mutex> lock(mu_);
  ++state_.ended;
  state_.endedAt = Clock::now();
  changed_.notify_all();
}

void RunEvents::Poke() {
  std::lock_guard<std::mutex> lock(mu_);
  ++pokes_;
  changed_.notify_all();
}

RunEvents::State RunEvents::Now() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

bool RunEvents::WaitUntil(const std::function<bool(const State&)>& done,
                          std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  // Taken before waiting, so any poke after this point changes pokes_ and ends the wait even while
  // the condition still fails.
  const uint64_t pokes = pokes_;
  changed_.wait_for(lock, timeout, [&] { return done(state_) || pokes_ != pokes; });
  return done(state_);
}

}  // namespace inscribo::cli
