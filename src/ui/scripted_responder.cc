/*
 * Scripted answers for tests, consumed first in, first out. Each request is recorded before it is
 * answered. Hold keeps answerers waiting until Release, so a test can inspect a recorded request
 * while the asker blocks. All state sits behind one mutex, and changed_ wakes both WaitForBoxes
 * and held answerers.
 */
#include "ui/scripted_responder.h"

namespace inscribo::ui {

void ScriptedResponder::AnswerNextBox(MessageResult answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxAnswers_.push_back(answer);
}

void ScriptedResponder::AnswerNextFile(std::optional<std::string> path) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileAnswers_.push_back(std::move(path));
}

void ScriptedResponder::OnDialogOpened(std::function<void(Dialog&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  opened_ = std::move(handler);
}

void ScriptedResponder::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void ScriptedResponder::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  changed_.notify_all();
}

std::vector<MessageBoxRequest> ScriptedResponder::Boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<FileDialogRequest> ScriptedResponder::Files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

bool ScriptedResponder::WaitForBoxes(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return boxes_.size() >= count; });
}

// wait_for releases mutex_ while it waits, so Release on another thread can take the lock and wake
// this call.
void ScriptedResponder::WaitWhileHeld(std::unique_lock<std::mutex>& lock) {
  // A test that forgets to release must not hang the run.
  changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !held_; });
}

// The request is recorded and waiters notified before the hold wait, so WaitForBoxes sees it even
// while held; with no queued answer the request's own default button comes back.
MessageResult ScriptedResponder::AnswerMessageBox(const MessageBoxRequest& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  boxes_.push_back(request);
  changed_.notify_all();
  WaitWhileHeld(lock);
  if (boxAnswers_.empty()) return request.defaultButton;
  MessageResult answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedResponder::AnswerFileDialog(const FileDialogRequest& request) {
  std::unique_lock<std::mutex> lock(mutex_);
  files_.push_back(request);
  changed_.notify_all();
  WaitWhileHeld(lock);
  // An empty queue answers Cancel.
  if (fileAnswers_.empty()) return std::nullopt;
  std::optional<std::string> answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  return answer;
}

// The handler is copied under the lock and called outside it, so it may queue answers or call
// other members without deadlocking on mutex_.
void ScriptedResponder::DialogOpened(Dialog& dialog) {
  std::function<void(Dialog&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = opened_;
  }
  if (handler) handler(dialog);
}

}  // namespace inscribo::ui
