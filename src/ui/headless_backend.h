// The headless backend: windows without a screen. Control state lives in
// memory, events run on the window thread's loop, timers come from a
// deadline queue in that loop, and message boxes and file dialogs are
// answered by the Responder (ui/responder.h). Used by the command line and
// by tests; ui/headless_driver.h operates its windows as an operator would.
//
// The window thread is a thread of the backend's own, started when the
// backend is made and running its event loop for as long as the backend
// lives. Which thread is the window thread therefore never depends on what
// the program did before: any thread may open, operate and wait for windows
// without having to pump events itself, and work queued for the window
// thread is always carried out. DoModal from another thread runs there and
// blocks its caller until the dialog ends; Create from another thread makes
// the window there (see ui/dialog.h). The window thread blocks the
// process's asynchronous signals, so that a program that takes them through
// a signal descriptor or sigwait still receives them.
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

  // Starts the window thread.
  HeadlessBackend();
  // Stops the window thread once the handler it runs has returned; work
  // still queued is dropped (its waiting callers are released). Call it
  // from another thread, with no window open.
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Backend
  bool IsWindowThread() const override;
  void Post(std::function<void()> task) override;
  std::unique_ptr<WindowPeer> CreateWindow(Dialog& dialog, WindowPeer* owner) override;
  MessageResult ShowMessageBox(WindowPeer* owner, const MessageBoxRequest& request) override;
  std::optional<std::string> ShowFileDialog(WindowPeer* owner,
                                            const FileDialogRequest& request) override;
  void DialogOpened(Dialog& dialog) override;
  void SetResponder(std::shared_ptr<Responder> responder) override;
  std::shared_ptr<Responder> GetResponder() const override;

  // The event loop: carries out queued work and due timers on the calling
  // thread until `done` returns true (checked before every event and on
  // Wake) or `deadline` passes. The window thread runs it all the time; a
  // modal run or a wait on the window thread runs it nested. False when the
  // caller is not the window thread, or on the deadline. `done` runs on the
  // window thread without the loop's lock; state it reads that another
  // thread changes must be followed by Wake().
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

  void WindowThreadMain();
  bool LoopLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                  Clock::time_point deadline);
  void CountActivityLocked();
  template <typename Answer>
  Answer AskResponder(std::function<Answer()> ask);

  mutable std::mutex mutex_;          // guards everything below
  std::condition_variable wake_;      // loop: new work or Wake()
  mutable std::condition_variable activityChanged_;
  std::deque<std::function<void()>> tasks_;
  std::thread::id windowThreadId_;
  bool quit_ = false;  // the destructor asks the window thread to end
  std::map<std::pair<const void*, int>, Timer> timers_;
  uint64_t activity_ = 0;
  uint64_t wakes_ = 0;
  std::shared_ptr<Responder> responder_;
  std::vector<std::shared_ptr<Dialog::Life>> open_;
  std::thread windowThread_;  // set once in the constructor
};

// Chooses the headless backend for this program (idempotent) and returns
// it. Aborts the program when another backend was chosen before, since the
// program would then drive windows it cannot reach.
HeadlessBackend& UseHeadlessBackend();

}  // namespace inscribo::ui
