#include "ui/headless_backend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ui/headless_window.h"

namespace inscribo::ui {

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::IsWindowThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !OwnedLocked() || owner_ == std::this_thread::get_id();
}

bool HeadlessBackend::OwnsWindows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return OwnedLocked() && owner_ == std::this_thread::get_id();
}

void HeadlessBackend::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (OwnedLocked()) {
      tasks_.push_back(std::move(task));
      wake_.notify_all();
      return;
    }
  }
  // No window exists: nothing to protect, and no loop would ever run it.
  task();
}

bool HeadlessBackend::RunAndWait(std::function<void()> task) {
  // The base class queues and waits; with no window it runs at once, since
  // IsWindowThread() is then true for every thread.
  return Backend::RunAndWait(std::move(task));
}

std::unique_ptr<WindowPeer> HeadlessBackend::CreateWindow(Dialog& dialog, WindowPeer* owner) {
  (void)owner;
  return std::make_unique<HeadlessWindow>(*this, dialog);
}

void HeadlessBackend::WindowMade(Dialog& dialog) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OwnedLocked()) owner_ = std::this_thread::get_id();
  ++windows_;
  open_.push_back(dialog.LifeToken());
  CountActivityLocked();
}

void HeadlessBackend::WindowGone(Dialog& dialog) {
  std::unique_lock<std::mutex> lock(mutex_);
  --windows_;
  auto token = dialog.LifeToken();
  open_.erase(std::remove(open_.begin(), open_.end(), token), open_.end());
  CountActivityLocked();
  ReleaseIfIdleLocked(lock);
}

void HeadlessBackend::ReleaseIfIdleLocked(std::unique_lock<std::mutex>& lock) {
  if (OwnedLocked()) return;
  owner_ = std::thread::id();
  // Work queued for windows that are gone finds nothing to do; general work
  // still runs, here, before any thread may act as window thread again.
  std::deque<std::function<void()>> left;
  left.swap(tasks_);
  lock.unlock();
  for (auto& task : left) task();
  left.clear();
  lock.lock();
}

void HeadlessBackend::CountActivityLocked() {
  ++activity_;
  activityChanged_.notify_all();
}

bool HeadlessBackend::RunLoopUntil(const std::function<bool()>& done,
                                   Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (OwnedLocked() && owner_ != std::this_thread::get_id()) return false;
  if (!OwnedLocked()) owner_ = std::this_thread::get_id();
  ++depth_;
  bool reached = false;
  for (;;) {
    // `done` may itself call into the backend, so it runs unlocked; a Wake
    // in between is caught by the counter.
    uint64_t seenWakes = wakes_;
    lock.unlock();
    bool finished = done();
    lock.lock();
    if (finished) {
      reached = true;
      break;
    }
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
    if (now >= deadline) break;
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
    auto woken = [&] { return wakes_ != seenWakes || !tasks_.empty(); };
    if (until == Clock::time_point::max()) {
      wake_.wait(lock, woken);
    } else {
      wake_.wait_until(lock, until, woken);
    }
  }
  --depth_;
  ReleaseIfIdleLocked(lock);
  return reached;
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
