// The headless backend: windows without a screen. Control state lives in
// memory, events run on the window thread's loop, timers come from a
// deadline queue in that loop, and message boxes and file dialogs are
// answered by the Responder (ui/responder.h). Used by the command line and
// by tests; ui/headless_driver.h operates its windows as an operator would.
//
// The window thread is the thread that makes the first window (DoModal or
// Create) while none exists; it stays the window thread while any window
// exists or a loop runs. While no window exists every thread counts as the
// window thread and queued work runs at once on its caller.
//
// Layout uses fixed metrics: every font is 8 x 16 pixels per character, so
// one dialog unit is 2 pixels each way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/backend.h"
#include "ui/dialog.h"

namespace inscribo::ui {

class HeadlessBackend final : public Backend {
 public:
  using Clock = std::chrono::steady_clock;

  HeadlessBackend();
  ~HeadlessBackend() override;

  // Backend
  bool IsWindowThread() const override;
  // Whether the caller is the window thread of windows that exist now (or
  // of a running loop); unlike IsWindowThread, false while none exists.
  bool OwnsWindows() const;
  void Post(std::function<void()> task) override;
  bool RunAndWait(std::function<void()> task) override;
  std::unique_ptr<WindowPeer> CreateWindow(Dialog& dialog, WindowPeer* owner) override;
  MessageResult ShowMessageBox(WindowPeer* owner, const MessageBoxRequest& request) override;
  std::optional<std::string> ShowFileDialog(WindowPeer* owner,
                                            const FileDialogRequest& request) override;
  void DialogOpened(Dialog& dialog) override;
  void SetResponder(std::shared_ptr<Responder> responder) override;
  std::shared_ptr<Responder> GetResponder() const override;

  // The event loop: carries out queued work and due timers on the calling
  // thread until `done` returns true (checked before every event and on
  // Wake) or `deadline` passes. False when the caller is not the window
  // thread, or on the deadline. `done` runs on the window thread without
  // the loop's lock; state it reads that another thread changes must be
  // followed by Wake().
  bool RunLoopUntil(const std::function<bool()>& done,
                    Clock::time_point deadline = Clock::time_point::max());
  // Makes a running loop check its condition again. Any thread.
  void Wake();

  // Timers, keyed by an owner and an id; window thread. A timer fires no
  // sooner than its period after it was set or last fired, and never while
  // its previous firing is still being handled.
  void StartTimer(const void* owner, int id, int periodMs, std::function<void()> fire);
  void StopTimer(const void* owner, int id);
  void StopTimers(const void* owner);

  // Counts every event carried out; WaitForActivity returns when it differs
  // from `seen` or the deadline passed. Any thread.
  uint64_t Activity() const;
  void WaitForActivity(uint64_t seen, Clock::time_point deadline) const;

  // The dialogs whose windows exist now, newest last. Any thread; use the
  // tokens through ui/headless_driver.h.
  std::vector<std::shared_ptr<Dialog::Life>> OpenDialogs() const;

  // Bookkeeping of HeadlessWindow.
  void WindowMade(Dialog& dialog);
  void WindowGone(Dialog& dialog);

 private:
  struct Timer {
    int periodMs = 0;
    Clock::time_point due;
    bool firing = false;
    std::function<void()> fire;
  };

  bool OwnedLocked() const { return windows_ > 0 || depth_ > 0; }
  void ReleaseIfIdleLocked(std::unique_lock<std::mutex>& lock);
  void CountActivityLocked();
  template <typename Answer>
  Answer AskResponder(std::function<Answer()> ask);

  mutable std::mutex mutex_;          // guards everything below
  std::condition_variable wake_;      // loop: new work or Wake()
  mutable std::condition_variable activityChanged_;
  std::deque<std::function<void()>> tasks_;
  std::thread::id owner_;
  int windows_ = 0;
  int depth_ = 0;
  std::map<std::pair<const void*, int>, Timer> timers_;
  uint64_t activity_ = 0;
  uint64_t wakes_ = 0;
  std::shared_ptr<Responder> responder_;
  std::vector<std::shared_ptr<Dialog::Life>> open_;
};

// Chooses the headless backend for this program (idempotent) and returns
// it. Aborts the program when another backend was chosen before, since the
// program would then drive windows it cannot reach.
HeadlessBackend& UseHeadlessBackend();

}  // namespace inscribo::ui
