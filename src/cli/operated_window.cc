/*
 * Each override stamps the time of the call, forwards status and progress to RunOutput, and then
 * does CInscriboDlg's own work. ForgetRun sets which log kind is awaited and clears the facts.
 * WriteLogLine then keeps the result of lines of that kind, and SetStatusLine notes the
 * stop-target text, for the operator to read afterwards.
 */
#include "cli/operated_window.h"

namespace inscribo::cli {
namespace {

// Ticks are kept in an atomic int64 so any thread can stamp them; LastActivity turns them back
// into a time point.
int64_t Ticks(OperatedWindow::Clock::time_point t) { return t.time_since_epoch().count(); }

constexpr char kStopTargetText[] = "stop target";

}  // namespace

OperatedWindow::OperatedWindow(Environment environment, RunOutput& output)
    : CInscriboDlg(std::move(environment)), output_(output), lastActivity_(Ticks(Clock::now())) {}

OperatedWindow::~OperatedWindow() { EndLife(); }

OperatedWindow::Clock::time_point OperatedWindow::LastActivity() const {
  return Clock::time_point(Clock::duration(lastActivity_.load()));
}

std::optional<std::string> OperatedWindow::LoggedResult() const {
  std::lock_guard<std::mutex> lock(mu_);
  return loggedResult_;
}

void OperatedWindow::ForgetRun(int logKind) {
  stopTargetShown_ = false;
  std::lock_guard<std::mutex> lock(mu_);
  awaitedKind_ = logKind;
  loggedResult_.reset();
}

void OperatedWindow::NoteActivity() { lastActivity_ = Ticks(Clock::now()); }

void OperatedWindow::SetStatusLine(const std::string& text) {
  NoteActivity();
  // Only an exact match of the whole text counts.
  if (text == kStopTargetText) stopTargetShown_ = true;
  output_.Status(text);
  CInscriboDlg::SetStatusLine(text);
}

void OperatedWindow::SetResultDisplay(const std::string& text) {
  NoteActivity();
  CInscriboDlg::SetResultDisplay(text);
}

void OperatedWindow::SetProgress(int position) {
  NoteActivity();
  output_.Progress(position);
  CInscriboDlg::SetProgress(position);
}

void OperatedWindow::EnableControls(bool enable, int scope) {
  NoteActivity();
  CInscriboDlg::EnableControls(enable, scope);
}

MessageAnswer OperatedWindow::ShowMessage(const std::string& text, MessageButtons buttons) {
  NoteActivity();
  const MessageAnswer answer = CInscriboDlg::ShowMessage(text, buttons);
  // The time the box waited for its answer is not the operation's silence.
  NoteActivity();
  return answer;
}

void OperatedWindow::WriteLogLine(int kind, std::string_view result) {
  NoteActivity();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Each matching line replaces the one before, so the last one wins.
    if (kind == awaitedKind_) loggedResult_ = std::string(result);
  }
  CInscriboDlg::WriteLogLine(kind, result);
}

}  // namespace inscribo::cli
