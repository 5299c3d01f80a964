#include "ui/headless_backend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <pthread.h>
#include <signal.h>

#include "ui/headless_window.h"

namespace inscribo::ui {

namespace {

// Signals a program may take through a signal descriptor or sigwait on a
// thread of its choosing; the window thread must not be the one they are
// delivered to, or their default action would end the program. Faults that
// the thread itself causes stay deliverable.
void BlockAsynchronousSignals() {
  sigset_t signals;
  sigfillset(&signals);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&signals, fault);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

HeadlessBackend::HeadlessBackend() {
  // The lock makes the new thread see its own id before it runs anything.
  std::lock_guard<std::mutex> lock(mutex_);
  windowThread_ = std::thread([this] { WindowThreadMain(); });
  windowThreadId_ = windowThread_.get_id();
}

HeadlessBackend::~HeadlessBackend() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    wake_.notify_all();
  }
  if (windowThread_.get_id() == std::this_thread::get_id()) {
    // The loop this thread returns to would run on a destroyed backend.
    std::fputs("inscribo: the headless backend was destroyed by its own window thread\n",
               stderr);
    std::abort();
  }
  if (windowThread_.joinable()) windowThread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(tasks_);
  // `dropped` goes out of scope after the lock: destroying a task releases
  // a caller waiting for it, which may call back into the backend.
}

void HeadlessBackend::WindowThreadMain() {
  BlockAsynchronousSignals();
  std::unique_lock<std::mutex> lock(mutex_);
  LoopLocked(lock, [] { return false; }, Clock::time_point::max());
}

bool HeadlessBackend::IsWindowThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::this_thread::get_id() == windowThreadId_;
}

void HeadlessBackend::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quit_) return;  // destroyed unrun, which releases a waiting caller
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

std::unique_ptr<WindowPeer> HeadlessBackend::CreateWindow(Dialog& dialog, WindowPeer* owner) {
  (void)owner;
  return std::make_unique<HeadlessWindow>(*this, dialog);
}

void HeadlessBackend::WindowMade(Dialog& dialog) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.push_back(dialog.LifeToken());
  CountActivityLocked();
}

void HeadlessBackend::WindowGone(Dialog& dialog) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto token = dialog.LifeToken();
  open_.erase(std::remove(open_.begin(), open_.end(), token), open_.end());
  CountActivityLocked();
}

void HeadlessBackend::CountActivityLocked() {
  ++activity_;
  activityChanged_.notify_all();
}

bool HeadlessBackend::RunLoopUntil(const std::function<bool()>& done,
                                   Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (std::this_thread::get_id() != windowThreadId_) return false;
  return LoopLocked(lock, done, deadline);
}

bool HeadlessBackend::LoopLocked(std::unique_lock<std::mutex>& lock,
                                 const std::function<bool()>& done,
                                 Clock::time_point deadline) {
  for (;;) {
    if (quit_) return false;
    // `done` may itself call into the backend, so it runs unlocked; a Wake
    // in between is caught by the counter.
    uint64_t seenWakes = wakes_;
    lock.unlock();
    bool finished = done();
    lock.lock();
    if (finished) return true;
    if (quit_) return false;
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // a waiting caller is released here
      lock.lock();
      CountActivityLocked();
      continue;
    }
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // The earliest due timer that is not already being handled.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.firing) continue;
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next != timers_.end() && next->second.due <= now) {
      auto key = next->first;
      next->second.firing = true;
      std::function<void()> fire = next->second.fire;
      lock.unlock();
      fire();
      lock.lock();
      auto again = timers_.find(key);
      if (again != timers_.end() && again->second.firing) {
        again->second.firing = false;
        again->second.due = Clock::now() + std::chrono::milliseconds(again->second.periodMs);
      }
      CountActivityLocked();
      continue;
    }
    Clock::time_point until = deadline;
    if (next != timers_.end()) until = std::min(until, next->second.due);
    auto woken = [&] { return quit_ || wakes_ != seenWakes || !tasks_.empty(); };
    if (until == Clock::time_point::max()) {
      wake_.wait(lock, woken);
    } else {
      wake_.wait_until(lock, until, woken);
    }
  }
}

void HeadlessBackend::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++wakes_;
  wake_.notify_all();
}

void HeadlessBackend::StartTimer(const void* owner, int id, int periodMs,
                                 std::function<void()> fire) {
  std::lock_guard<std::mutex> lock(mutex_);
  Timer& t = timers_[{owner, id}];
  t.periodMs = std::max(periodMs, 1);
  t.due = Clock::now() + std::chrono::milliseconds(t.periodMs);
  t.firing = false;
  t.fire = std::move(fire);
  ++wakes_;
  wake_.notify_all();
}

void HeadlessBackend::StopTimer(const void* owner, int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase({owner, id});
}

void HeadlessBackend::StopTimers(const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == owner) {
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t HeadlessBackend::Activity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return activity_;
}

void HeadlessBackend::WaitForActivity(uint64_t seen, Clock::time_point deadline) const {
  std::unique_lock<std::mutex> lock(mutex_);
  activityChanged_.wait_until(lock, deadline, [&] { return activity_ != seen; });
}

std::vector<std::shared_ptr<Dialog::Life>> HeadlessBackend::OpenDialogs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void HeadlessBackend::SetResponder(std::shared_ptr<Responder> responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::shared_ptr<Responder> HeadlessBackend::GetResponder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return responder_;
}

// Asks on a thread of its own while this (the window) thread keeps handling
// events, as it would while a real modal box is open.
template <typename Answer>
Answer HeadlessBackend::AskResponder(std::function<Answer()> ask) {
  struct Pending {
    std::atomic<bool> answered{false};
    Answer answer{};
  };
  auto pending = std::make_shared<Pending>();
  std::thread asker([this, pending, ask = std::move(ask)] {
    pending->answer = ask();
    pending->answered.store(true);
    Wake();
  });
  RunLoopUntil([&] { return pending->answered.load(); });
  asker.join();
  return pending->answer;
}

MessageResult HeadlessBackend::ShowMessageBox(WindowPeer* owner,
                                              const MessageBoxRequest& request) {
  (void)owner;
  std::shared_ptr<Responder> responder = GetResponder();
  if (!responder) return request.defaultButton;  // as if Enter were pressed
  return AskResponder<MessageResult>(
      [responder, request] { return responder->AnswerMessageBox(request); });
}

std::optional<std::string> HeadlessBackend::ShowFileDialog(WindowPeer* owner,
                                                           const FileDialogRequest& request) {
  (void)owner;
  std::shared_ptr<Responder> responder = GetResponder();
  if (!responder) return std::nullopt;  // as if cancelled
  std::optional<std::string> path = AskResponder<std::optional<std::string>>(
      [responder, request] { return responder->AnswerFileDialog(request); });
  if (path && request.save && !request.defaultExtension.empty()) {
    size_t slash = path->find_last_of('/');
    size_t dot = path->find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
      *path += "." + request.defaultExtension;
    }
  }
  return path;
}

void HeadlessBackend::DialogOpened(Dialog& dialog) {
  if (std::shared_ptr<Responder> responder = GetResponder()) responder->DialogOpened(dialog);
}

HeadlessBackend& UseHeadlessBackend() {
  static HeadlessBackend* chosen = [] {
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* raw = backend.get();
    if (!InstallBackend(std::move(backend))) {
      std::fputs("inscribo: the headless backend was asked for after another one\n", stderr);
      std::abort();
    }
    return raw;
  }();
  return *chosen;
}

}  // namespace inscribo::ui
