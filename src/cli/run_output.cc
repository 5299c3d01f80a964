/*
 * Turns status texts, messages, answers and progress into lines on standard error, and verdicts
 * into lines on the result stream, all under one mutex. In normal verbosity Status keeps one
 * pending text and shows it only when a different step replaces it; Message and EndOfOperation
 * flush it. Every line goes through LineLocked, which lifts the bar off the terminal line first
 * and redraws it after.
 */
#include "cli/run_output.h"

#include <algorithm>

#include "cli/cli.h"

namespace inscribo::cli {
namespace {

constexpr int kBarWidth = 40;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Two texts of one loop: "$isp_read_flash,0010,0010#OK" and
// "$isp_read_flash,0020,0010#OK" differ only where an address is written.
bool SameShape(const std::string& a, const std::string& b) {
  // Unequal lengths never match; otherwise each differing position must hold a hex digit on both
  // sides, so "0x0010" and "0x0020" match while "0x0010" and "0x001G" do not.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(IsHexDigit(a[i]) && IsHexDigit(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::optional<ProgressStyle> ParseProgressStyle(std::string_view text) {
  if (text == "bar") return ProgressStyle::kBar;
  if (text == "lines") return ProgressStyle::kLines;
  if (text == "none") return ProgressStyle::kNone;
  return std::nullopt;
}

std::string AsLines(std::string_view text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the '\r' of a "\r\n" pair is dropped; a lone '\r' stays, and "a\r\nb" becomes "a\nb\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  return lines;
}

RunOutput::RunOutput(std::ostream& out, std::ostream& err, ProgressStyle progress,
                     Verbosity verbosity)
    : out_(out), err_(err), results_(&out), progress_(progress), verbosity_(verbosity) {}

void RunOutput::ResultsToErrorStream() {
  std::lock_guard<std::mutex> lock(mu_);
  results_ = &err_;
}

void RunOutput::Status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  switch (verbosity_) {
    case Verbosity::kQuiet:
      return;
    case Verbosity::kVerbose:
      // Verbose skips only an exact repeat of the last text; an empty text still becomes
      // lastStatus_ but prints nothing.
      if (text == lastStatus_) return;
      lastStatus_ = text;
      if (!text.empty()) LineLocked(err_, AsLines(text));
      return;
    case Verbosity::kNormal:
      break;
  }
  if (text.empty() || text == pending_) return;
  // A text the next one only extends ("... ==> SetDevice Success!") is the
  // same step.
  if (!pending_.empty() && text.compare(0, pending_.size(), pending_) == 0) {
    pending_ = text;
    return;
  }
  // The texts of a loop, one per block, replace one another; the last of
  // them is replaced by the step's result.
  if (SameShape(pending_, text)) {
    pending_ = text;
    pendingIsBlock_ = true;
    return;
  }
  // A pending loop text is dropped when a different step follows; a lone text, whose
  // pendingIsBlock_ is still false, is shown first.
  if (!pendingIsBlock_) ShowPendingLocked();
  pending_ = text;
  pendingIsBlock_ = false;
}

void RunOutput::EndOfOperation() {
  std::lock_guard<std::mutex> lock(mu_);
  ShowPendingLocked();
}

void RunOutput::ShowPendingLocked() {
  if (pending_.empty()) return;
  LineLocked(err_, AsLines(pending_));
  pending_.clear();
  pendingIsBlock_ = false;
}

void RunOutput::Message(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  // The step (or block) that led to the message comes first.
  if (verbosity_ == Verbosity::kNormal) ShowPendingLocked();
  LineLocked(err_, AsLines(text));
}

void RunOutput::Answered(const std::string& question, bool defaultYes, bool yes,
                         std::string_view how, bool quietToo) {
  std::lock_guard<std::mutex> lock(mu_);
  // Under --quiet only an answer the caller marks quietToo is shown.
  if (quiet() && !quietToo) return;
  std::string text = question;
  // One space separates the question from the bracket unless the question already ends in a space
  // or line end.
  if (!text.empty() && text.back() != ' ' && text.back() != '\n') text += ' ';
  text += defaultYes ? "[Y/n] " : "[y/N] ";
  text += yes ? "yes" : "no";
  if (!how.empty()) text += " (" + std::string(how) + ")";
  LineLocked(err_, AsLines(text));
}

void RunOutput::Prompt(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  // The prompt has no line end, so the bar is cleared but not redrawn as LineLocked would.
  ClearBarLocked();
  err_ << text << std::flush;
}

void RunOutput::Remark(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (quiet()) return;
  LineLocked(err_, std::string(kProgram) + ": " + std::string(text) + "\n");
}

void RunOutput::Warning(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (quiet()) return;
  LineLocked(err_, std::string(kProgram) + ": warning: " + std::string(text) + "\n");
}

void RunOutput::Error(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  LineLocked(err_, std::string(kProgram) + ": " + std::string(text) + "\n");
}

void RunOutput::Progress(int position) {
  // Clamped before the comparison, so 1001 counts as 1000; an unchanged position prints nothing in
  // any style.
  position = std::clamp(position, 0, 1000);
  std::lock_guard<std::mutex> lock(mu_);
  if (position == position_) return;
  position_ = position;
  switch (progress_) {
    case ProgressStyle::kNone:
      return;
    case ProgressStyle::kLines:
      *results_ << "progress " << position << "/1000\n" << std::flush;
      return;
    case ProgressStyle::kBar:
      // Drawn again only when the whole percent changes: 500 and 505 both give 50.
      if (position / 10 != barShown_) DrawBarLocked();
      return;
  }
}

void RunOutput::EndProgress() {
  std::lock_guard<std::mutex> lock(mu_);
  ClearBarLocked();
  // -1 makes the next Progress, even at 0, count as a change.
  position_ = -1;
}

void RunOutput::Result(const std::string& line) {
  std::lock_guard<std::mutex> lock(mu_);
  ClearBarLocked();
  *results_ << line << '\n' << std::flush;
}

bool RunOutput::Data(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  // Always standard output, whatever results_ points to; returns whether the stream is still good
  // after the flush.
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  return static_cast<bool>(out_);
}

void RunOutput::ClearBarLocked() {
  if (barShown_ < 0) return;
  // Carriage return plus the ANSI erase-to-end-of-line sequence wipes the bar in place.
  err_ << "\r\033[K" << std::flush;
  barShown_ = -1;
}

void RunOutput::DrawBarLocked() {
  // E.g. position 505 gives 505*40/1000 = 20 '#' and 20 spaces, shown as 50 %.
  const int filled = position_ * kBarWidth / 1000;
  err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << position_ / 10
       << " %" << std::flush;
  barShown_ = position_ / 10;
}

void RunOutput::LineLocked(std::ostream& stream, std::string_view text) {
  const bool redraw = barShown_ >= 0;
  ClearBarLocked();
  stream << text << std::flush;
  // Redrawn only if a bar was up and progress is live; after EndProgress position_ is -1, so it
  // stays off.
  if (redraw && position_ >= 0) DrawBarLocked();
}

}  // namespace inscribo::cli
