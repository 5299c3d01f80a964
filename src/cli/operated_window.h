// The main window as inscribo-cli runs it: CInscriboDlg itself, which also
// shows on the terminal what it shows on its controls (status line and
// progress, through RunOutput) and keeps for the operator that drives it
// the few facts it judges by: the last log line an operation wrote, whether
// "stop target" was shown, and when an operation thread last reported
// anything. Nothing grows with the operation's length.
// Everything else is the window's own behaviour, unchanged.
//
// Threads: as CInscriboDlg. The facts are read from the operator's thread;
// one mutex guards the log line, the rest are atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "app/inscribo_dlg.h"
#include "cli/run_output.h"

namespace inscribo::cli {

class OperatedWindow final : public CInscriboDlg {
 public:
  using Clock = std::chrono::steady_clock;

  OperatedWindow(Environment environment, RunOutput& output);
  // The operation thread calls the overrides below: the window's life ends
  // (and that thread is joined) before the record goes.
  ~OperatedWindow() override;

  // When an operation thread last reported (status, progress, result, log,
  // controls, message).
  Clock::time_point LastActivity() const;
  // The result of the last log line of the awaited kind since ForgetRun().
  std::optional<std::string> LoggedResult() const;
  // "stop target" was shown since ForgetRun().
  bool StopTargetShown() const { return stopTargetShown_.load(); }
  // Forgets the facts above before the next operation, which logs its end
  // with a line of kind `logKind` (-1: it writes none).
  void ForgetRun(int logKind);

  void SetStatusLine(const std::string& text) override;
  void SetResultDisplay(const std::string& text) override;
  void SetProgress(int position) override;
  void EnableControls(bool enable, int scope) override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void WriteLogLine(int kind, std::string_view result) override;

 private:
  void NoteActivity();

  RunOutput& output_;
  std::atomic<int64_t> lastActivity_;  // steady-clock ticks
  std::atomic<bool> stopTargetShown_{false};
  mutable std::mutex mu_;  // guards the two below
  int awaitedKind_ = -1;
  std::optional<std::string> loggedResult_;
};

}  // namespace inscribo::cli
