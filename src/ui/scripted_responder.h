// A Responder that answers from a script: queued answers for message boxes
// and file dialogs, taken in order; the default button (or Cancel) when the
// script has run out. It records every question it was asked, so that tests
// can assert the exact text, caption and buttons. Hold() makes questions
// wait until Release(), to show who waits for an answer.
//
// Safe for concurrent use from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/responder.h"

namespace inscribo::ui {

class ScriptedResponder final : public Responder {
 public:
  void AnswerNextBox(MessageResult answer);
  void AnswerNextFile(std::optional<std::string> path);
  // Called on the window thread for every modal dialog that opens.
  void OnDialogOpened(std::function<void(Dialog&)> handler);
  void Hold();
  void Release();

  std::vector<MessageBoxRequest> Boxes() const;
  std::vector<FileDialogRequest> Files() const;
  // Waits until at least `count` message boxes were asked (they may still
  // be held); false on time-out.
  bool WaitForBoxes(size_t count, std::chrono::milliseconds timeout) const;

  MessageResult AnswerMessageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> AnswerFileDialog(const FileDialogRequest& request) override;
  void DialogOpened(Dialog& dialog) override;

 private:
  void WaitWhileHeld(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;  // guards everything below
  mutable std::condition_variable changed_;
  std::deque<MessageResult> boxAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::function<void(Dialog&)> opened_;
  std::vector<MessageBoxRequest> boxes_;
  std::vector<FileDialogRequest> files_;
  bool held_ = false;
};

}  // namespace inscribo::ui
