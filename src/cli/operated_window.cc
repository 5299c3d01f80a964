#include "cli/operated_window.h"

#include "ui/backend.h"

namespace inscribo::cli {
namespace {

int64_t Ticks(OperatedWindow::Clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

OperatedWindow::OperatedWindow(Environment environment, RunOutput& output)
    : CInscriboDlg(std::move(environment)), output_(output), lastActivity_(Ticks(Clock::now())) {}

OperatedWindow::~OperatedWindow() { EndLife(); }

OperatedWindow::Clock::time_point OperatedWindow::LastActivity() const {
  return Clock::time_point(Clock::duration(lastActivity_.load()));
}

std::vector<OperatedWindow::LogEntry> OperatedWindow::LogEntries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

std::vector<std::string> OperatedWindow::StatusTexts() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statusTexts_;
}

void OperatedWindow::NoteActivity() {
  lastActivity_ = Ticks(Clock::now());
  const ui::Backend* backend = ui::CurrentBackend();
  if (backend != nullptr && !backend->IsWindowThread()) ++workerCalls_;
}

void OperatedWindow::OnCommand(int id, int code) {
  CInscriboDlg::OnCommand(id, code);
  if (code == ui::kButtonClicked) ++handlersDone_;
}

void OperatedWindow::SetStatusLine(const std::string& text) {
  NoteActivity();
  {
    std::lock_guard<std::mutex> lock(mu_);
    statusTexts_.push_back(text);
  }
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
  lastActivity_ = Ticks(Clock::now());
  return answer;
}

void OperatedWindow::WriteLogLine(int kind, std::string_view result) {
  NoteActivity();
  {
    std::lock_guard<std::mutex> lock(mu_);
    log_.push_back({kind, std::string(result)});
  }
  CInscriboDlg::WriteLogLine(kind, result);
}

}  // namespace inscribo::cli
