/*
 * Answers the UI's message boxes, file dialogs and modal dialogs for the command-line program,
 * which has no window. AnswerMessageBox prints OK-only boxes and passes questions to Answer, which
 * checks the interrupt flag first, then the policy, then the terminal callback. Every box is
 * appended to a record under mu_. Interrupt sets an atomic flag and writes to an eventfd that
 * ReadLine polls beside standard input, so a pending read ends at once. askMutex_ lets only one
 * terminal question run at a time, and asking_ counts the running one for Asking(). DialogOpened
 * fills the Read range dialog from the range given earlier to SetReadRange and sends Escape to
 * other child dialogs.
 */
#include "cli/cli_responder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>

#include "settings/addr_read_dlg.h"
#include "ui/dialog.h"
#include "ui/headless_driver.h"

namespace inscribo::cli {
namespace {

namespace hd = ui::headless;
using Clock = std::chrono::steady_clock;

// One line from standard input before `deadline`, without its line end;
// nothing at the end of input, on a read error, on the deadline or once
// `interruptFd` is readable.
std::optional<std::string> ReadLine(Clock::time_point deadline, int interruptFd) {
  // Characters gathered so far; a line cut off by the deadline, the interrupt or end of input is
  // dropped, not returned.
  std::string line;
  for (;;) {
    // Recomputed on each pass, so retries after EINTR and each byte read all share the one
    // deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // With a negative interruptFd only standard input is polled, and fds[1].revents keeps its
    // initial 0, so the check below never fires for it.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {interruptFd, POLLIN, 0}};
    const int ready = ::poll(fds, interruptFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A 0 from poll is the time-out, a negative value is a real error, and any event on the
    // interrupt descriptor ends the read.
    if (ready <= 0 || fds[1].revents != 0) return std::nullopt;
    char c = 0;
    // Reads one byte at a time, so nothing past the newline is taken from standard input and left
    // unused for a later question.
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    // Dropping '\r' wherever it appears makes a CRLF line read the same as an LF line.
    if (c != '\r') line += c;
  }
}

// Lower-cases the text and trims blanks; for example "  YES\t" becomes "yes".
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Blanks around the answer do not count.
  const size_t first = text.find_first_not_of(" \t");
  // A line of blanks only gives "", which StdinQuestion takes as No.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every button set other than OK alone counts as a question, OK/Cancel included.
bool IsQuestion(ui::MessageButtons buttons) { return buttons != ui::MessageButtons::kOk; }

}  // namespace

TerminalQuestion StdinQuestion(RunOutput& output, std::chrono::milliseconds timeout) {
  // The lambda keeps a reference to `output`, so that RunOutput must outlive the returned
  // function.
  return [&output, timeout](const std::string& question,
                            int interruptFd) -> std::optional<bool> {
    // One deadline covers the whole question, re-asks included, so repeated wrong answers cannot
    // stretch the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string prompt = question;
    // Adds a separating space unless the text already ends in one or in a newline: "Lock?" becomes
    // "Lock? [y/N] ".
    if (!prompt.empty() && prompt.back() != ' ' && prompt.back() != '\n') prompt += ' ';
    prompt += "[y/N] ";
    for (;;) {
      output.Prompt(prompt);
      const std::optional<std::string> line = ReadLine(deadline, interruptFd);
      if (!line) {
        // Ends the prompt line so later output does not continue after "[y/N] ".
        output.Prompt("\n");
        return std::nullopt;
      }
      const std::string answer = Lower(*line);
      if (answer.empty()) return false;
      if (answer == "y" || answer == "yes") return true;
      if (answer == "n" || answer == "no") return false;
      // The re-ask repeats the question with a hint and is still bound by the first deadline.
      prompt = "Please answer y or n. " + question + " [y/N] ";
    }
  };
}

// eventfd can fail and return -1. The responder then still works: Interrupt only sets the flag,
// and ReadLine polls standard input alone.
CliResponder::CliResponder(RunOutput& output, AnswerPolicy policy, TerminalQuestion terminal)
    : output_(output),
      policy_(policy),
      terminal_(std::move(terminal)),
      interruptFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CliResponder::~CliResponder() {
  if (interruptFd_ >= 0) ::close(interruptFd_);
}

void CliResponder::Interrupt() {
  // The flag is set before the wake-up write, so Answer sees interrupted_ once the terminal call
  // returns and reports "interrupted".
  interrupted_ = true;
  const uint64_t one = 1;
  // The eventfd counter is never read back, so it stays readable. `(void)!` discards the write
  // result on purpose.
  if (interruptFd_ >= 0) (void)!::write(interruptFd_, &one, sizeof one);
}

void CliResponder::AnswerNextFile(std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  files_.push_back(std::move(path));
}

void CliResponder::SetReadRange(std::optional<std::string> start,
                                std::optional<std::string> end) {
  std::lock_guard<std::mutex> lock(mu_);
  readStart_ = std::move(start);
  readEnd_ = std::move(end);
}

std::vector<CliResponder::Box> CliResponder::Boxes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return boxes_;
}

size_t CliResponder::BoxCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return boxes_.size();
}

bool CliResponder::Asking() const {
  std::lock_guard<std::mutex> lock(mu_);
  return asking_ > 0;
}

ui::MessageResult CliResponder::AnswerMessageBox(const ui::MessageBoxRequest& request) {
  // OK-only boxes are printed and recorded with question and yes both false.
  if (!IsQuestion(request.buttons)) {
    output_.Message(request.text);
    std::lock_guard<std::mutex> lock(mu_);
    boxes_.push_back({request.text, false, false});
    return ui::MessageResult::kOk;
  }
  // Answer runs without mu_ held because it may block on the terminal; only the record update
  // takes the lock.
  const bool yes = Answer(request);
  {
    std::lock_guard<std::mutex> lock(mu_);
    boxes_.push_back({request.text, true, yes});
  }
  // For OK/Cancel a Yes maps to kOk and a No to kCancel; every other question set gets kYes or
  // kNo.
  if (request.buttons == ui::MessageButtons::kOkCancel) {
    return yes ? ui::MessageResult::kOk : ui::MessageResult::kCancel;
  }
  return yes ? ui::MessageResult::kYes : ui::MessageResult::kNo;
}

bool CliResponder::Answer(const ui::MessageBoxRequest& request) {
  // The default button only picks how Answered shows the prompt ([Y/n] or [y/N], as the tests
  // show); it never picks the answer.
  const bool defaultYes = request.defaultButton == ui::MessageResult::kYes ||
                          request.defaultButton == ui::MessageResult::kOk;
  // Checked before the policy, so after an interrupt even --yes answers No.
  if (interrupted_) {
    output_.Answered(request.text, defaultYes, false, "interrupted", true);
    return false;
  }
  switch (policy_) {
    case AnswerPolicy::kYes:
      output_.Answered(request.text, defaultYes, true, "--yes", false);
      return true;
    case AnswerPolicy::kNo:
      output_.Answered(request.text, defaultYes, false, "--no", false);
      return false;
    case AnswerPolicy::kAsk:
      break;
  }
  // With no terminal the answer is No, and the message tells the operator how to answer Yes.
  if (!terminal_) {
    output_.Answered(request.text, defaultYes, false,
                     "no terminal to ask; --yes answers Yes", true);
    return false;
  }
  // Taken before asking_ is raised, so a question waiting its turn does not yet count in Asking().
  std::lock_guard<std::mutex> one(askMutex_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++asking_;
  }
  // interruptFd_ may be -1 here, and the terminal callback then waits without an interrupt
  // descriptor.
  const std::optional<bool> answer = terminal_(request.text, interruptFd_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    --asking_;
  }
  if (!answer) {
    // Passes false as the default, so the report shows "[y/N]" even when the box's default was
    // Yes, matching the No that is given.
    output_.Answered(request.text, false, false,
                     interrupted_ ? "interrupted" : "no answer came", true);
    return false;
  }
  // An answer typed on the terminal is not reported through Answered, since the operator has just
  // typed it.
  return *answer;
}

// The request's kind (open or save) is ignored: queued paths come out first in, first out, and an
// empty queue cancels.
std::optional<std::string> CliResponder::AnswerFileDialog(const ui::FileDialogRequest&) {
  std::lock_guard<std::mutex> lock(mu_);
  if (files_.empty()) return std::nullopt;
  std::string path = std::move(files_.front());
  files_.pop_front();
  return path;
}

void CliResponder::DialogOpened(ui::Dialog& dialog) {
  // Runs on the window thread inside the dialog's modal run: the actions
  // below are queued and carried out by that run. The main window (the
  // dialog without a parent) is the operator's to drive.
  if (dialog.Parent() == nullptr) return;
  // Only the Read range dialog is filled in; any other child dialog gets Escape.
  if (dialog.Template().id != CAddrReadDlg::kTemplateId) {
    hd::Escape(dialog);
    return;
  }
  // The range is copied under the lock and typed after it is released, so typing into the dialog
  // runs without mu_ held.
  std::optional<std::string> start, end;
  {
    std::lock_guard<std::mutex> lock(mu_);
    start = readStart_;
    end = readEnd_;
  }
  // An edit that was not given keeps whatever text the dialog already shows.
  if (start) hd::Type(dialog, CAddrReadDlg::kStartEdit, *start);
  if (end) hd::Type(dialog, CAddrReadDlg::kEndEdit, *end);
  hd::Press(dialog, ui::kIdOk);
}

}  // namespace inscribo::cli
