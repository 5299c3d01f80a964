#include "ui/backend.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace inscribo::ui {
namespace {

std::mutex installMutex;  // guards the installation only
// The backend lives until the process ends and is deliberately never
// destroyed: windowing libraries must not be torn down by static destructors.
std::atomic<Backend*> current{nullptr};

// Shared between a waiting caller and the task it queued. The task's last
// copy marks it finished when it is destroyed, whether it ran or was dropped,
// so the caller is released in both cases.
struct Completion {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;  // guarded by mutex
  bool ran = false;       // guarded by mutex
};

struct CompletionGuard {
  explicit CompletionGuard(std::shared_ptr<Completion> s) : state(std::move(s)) {}
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;
  std::shared_ptr<Completion> state;
  ~CompletionGuard() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->done.notify_all();
  }
};

}  // namespace

bool Backend::RunAndWait(std::function<void()> task) {
  if (IsWindowThread()) {
    task();
    return true;
  }
  auto state = std::make_shared<Completion>();
  auto guard = std::make_shared<CompletionGuard>(state);
  Post([guard, task = std::move(task)]() {
    task();
    std::lock_guard<std::mutex> lock(guard->state->mutex);
    guard->state->ran = true;
  });
  guard.reset();
  std::unique_lock<std::mutex> lock(state->mutex);
  // Bounded by the window thread: the task runs or is dropped when its
  // window or the backend goes away.
  state->done.wait(lock, [&] { return state->finished; });
  return state->ran;
}

Backend* CurrentBackend() { return current.load(std::memory_order_acquire); }

bool InstallBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lock(installMutex);
  if (current.load(std::memory_order_acquire) != nullptr) return false;
  current.store(backend.release(), std::memory_order_release);
  return true;
}

void RunOnWindowThread(std::function<void()> fn) {
  Backend* b = CurrentBackend();
  if (!b) return;
  if (b->IsWindowThread()) {
    fn();
  } else {
    b->Post(std::move(fn));
  }
}

bool RunOnWindowThreadAndWait(std::function<void()> fn) {
  Backend* b = CurrentBackend();
  if (!b) return false;
  return b->RunAndWait(std::move(fn));
}

}  // namespace inscribo::ui
