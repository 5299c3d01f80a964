// The operator's answers to what the main window asks outside its own
// controls, for inscribo-cli:
// - a message box with OK only is shown (RunOutput::Message) and answered OK;
// - a Yes/No question is answered by --yes or --no; without either it is
//   asked on the terminal when there is one ("[y/N]": Enter answers No,
//   whatever the window's default button, since Erase and Lock destroy or
//   seal the chip), and answered No when there is none or no answer comes in
//   time, never a silent Yes;
// - after Interrupt() (Ctrl-C) a question being asked on the terminal is
//   answered No at once, and so is every later one;
// - a file dialog is answered with the path the operator queued for it
//   (AnswerNextFile), or cancelled when none is queued;
// - the Read range dialog is filled with the range given on the command
//   line (each edit only when given) and confirmed with OK; any other modal
//   dialog a window opens is cancelled, since the command line has nothing
//   to say in it. A dialog without a parent (the main window) is left to
//   the operator.
// Every box is recorded in order, so the operator can tell afterwards why an
// operation did not start (a port message, a refused file, a No).
//
// Threads: the headless backend calls it on threads of its own (boxes may
// overlap); DialogOpened runs on the window thread. One mutex guards the
// record and the queued answers; questions to the terminal are asked one at
// a time.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/run_output.h"
#include "ui/responder.h"

namespace inscribo::cli {

enum class AnswerPolicy { kYes, kNo, kAsk };

// Asks `question` on the terminal and returns the answer; nothing when no
// answer came (end of input, time-out, or `interruptFd` became readable).
using TerminalQuestion =
    std::function<std::optional<bool>(const std::string& question, int interruptFd)>;

// The terminal question of the program: the prompt "TEXT [y/N] " through
// `output`, then one line read from standard input within `timeout`.
// "y"/"yes" and "n"/"no" in any case answer; an empty line answers No;
// anything else asks again.
TerminalQuestion StdinQuestion(RunOutput& output, std::chrono::milliseconds timeout);

class CliResponder final : public ui::Responder {
 public:
  struct Box {
    std::string text;
    bool question = false;
    bool yes = false;  // the answer to a question
  };

  // `terminal` may be empty: there is no terminal to ask.
  CliResponder(RunOutput& output, AnswerPolicy policy, TerminalQuestion terminal);
  ~CliResponder() override;
  CliResponder(const CliResponder&) = delete;
  CliResponder& operator=(const CliResponder&) = delete;

  // Ctrl-C and the like: the question on the terminal, and every later
  // question, is answered No. Any thread.
  void Interrupt();

  // The next file dialog is answered with `path`.
  void AnswerNextFile(std::string path);
  // The Read range dialog's edits; nothing keeps the text it shows.
  void SetReadRange(std::optional<std::string> start, std::optional<std::string> end);

  std::vector<Box> Boxes() const;
  size_t BoxCount() const;
  // True while a question waits for the terminal.
  bool Asking() const;

  ui::MessageResult AnswerMessageBox(const ui::MessageBoxRequest& request) override;
  std::optional<std::string> AnswerFileDialog(const ui::FileDialogRequest& request) override;
  void DialogOpened(ui::Dialog& dialog) override;

 private:
  bool Answer(const ui::MessageBoxRequest& request);

  RunOutput& output_;
  const AnswerPolicy policy_;
  const TerminalQuestion terminal_;
  std::atomic<bool> interrupted_{false};
  int interruptFd_ = -1;  // readable once interrupted; ends a terminal question
  std::mutex askMutex_;  // one terminal question at a time

  mutable std::mutex mu_;  // guards everything below
  std::vector<Box> boxes_;
  std::deque<std::string> files_;
  std::optional<std::string> readStart_;
  std::optional<std::string> readEnd_;
  int asking_ = 0;
};

}  // namespace inscribo::cli
