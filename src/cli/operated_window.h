// The main window as inscribo-cli runs it: CInscriboDlg itself, which also
// shows on the terminal what it shows on its controls (status line and
// progress, through RunOutput) and keeps a record for the operator that
// drives it: the log lines its operations wrote, the buttons whose handler
// has returned, and when an operation thread last reported anything.
// Everything else is the window's own behaviour, unchanged.
//
// Threads: as CInscriboDlg. The record is read from the operator's thread;
// one mutex guards it, and the counters are atomics.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/inscribo_dlg.h"
#include "cli/run_output.h"

namespace inscribo::cli {

class OperatedWindow final : public CInscriboDlg {
 public:
  using Clock = std::chrono::steady_clock;

  struct LogEntry {
    int kind;
    std::string result;
  };

  OperatedWindow(Environment environment, RunOutput& output);
  // The operation thread calls the overrides below: the window's life ends
  // (and that thread is joined) before the record goes.
  ~OperatedWindow() override;

  // Button handlers that have returned (window thread ones, counted after
  // the handler, modal questions and dialogs included).
  uint64_t HandlersDone() const { return handlersDone_.load(); }
  // Calls the operation threads made on the window's services.
  uint64_t WorkerCalls() const { return workerCalls_.load(); }
  // When an operation thread last reported (status, progress, result, log,
  // controls, message).
  Clock::time_point LastActivity() const;
  std::vector<LogEntry> LogEntries() const;
  std::vector<std::string> StatusTexts() const;

  void OnCommand(int id, int code) override;
  void SetStatusLine(const std::string& text) override;
  void SetResultDisplay(const std::string& text) override;
  void SetProgress(int position) override;
  void EnableControls(bool enable, int scope) override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void WriteLogLine(int kind, std::string_view result) override;

 private:
  void NoteActivity();

  RunOutput& output_;
  std::atomic<uint64_t> handlersDone_{0};
  std::atomic<uint64_t> workerCalls_{0};
  std::atomic<int64_t> lastActivity_;  // steady-clock ticks

  mutable std::mutex mu_;  // guards the two lists
  std::vector<LogEntry> log_;
  std::vector<std::string> statusTexts_;
};

}  // namespace inscribo::cli
