#include "cli/run_output.h"

#include <algorithm>

#include "cli/cli.h"

namespace inscribo::cli {
namespace {

constexpr int kBarWidth = 40;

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
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  if (lines.empty() || lines.back() != '\n') lines += '\n';
  return lines;
}

RunOutput::RunOutput(std::ostream& out, std::ostream& err, ProgressStyle progress, bool quiet)
    : out_(out), err_(err), progress_(progress), quiet_(quiet) {}

void RunOutput::Status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (quiet_ || text == lastStatus_) return;
  lastStatus_ = text;
  if (text.empty()) return;
  LineLocked(err_, AsLines(text));
}

void RunOutput::Message(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  LineLocked(err_, AsLines(text));
}

void RunOutput::Answered(const std::string& question, bool defaultYes, bool yes,
                         std::string_view how, bool quietToo) {
  std::lock_guard<std::mutex> lock(mu_);
  if (quiet_ && !quietToo) return;
  std::string text = question;
  if (!text.empty() && text.back() != ' ' && text.back() != '\n') text += ' ';
  text += defaultYes ? "[Y/n] " : "[y/N] ";
  text += yes ? "yes" : "no";
  if (!how.empty()) text += " (" + std::string(how) + ")";
  LineLocked(err_, AsLines(text));
}

void RunOutput::Prompt(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  ClearBarLocked();
  err_ << text << std::flush;
}

void RunOutput::Remark(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (quiet_) return;
  LineLocked(err_, std::string(kProgram) + ": " + std::string(text) + "\n");
}

void RunOutput::Error(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  LineLocked(err_, std::string(kProgram) + ": " + std::string(text) + "\n");
}

void RunOutput::Progress(int position) {
  std::lock_guard<std::mutex> lock(mu_);
  position = std::clamp(position, 0, 1000);
  if (position == position_) return;
  position_ = position;
  switch (progress_) {
    case ProgressStyle::kNone:
      return;
    case ProgressStyle::kLines:
      out_ << "progress " << position << "/1000\n" << std::flush;
      return;
    case ProgressStyle::kBar:
      DrawBarLocked();
      return;
  }
}

void RunOutput::EndProgress() {
  std::lock_guard<std::mutex> lock(mu_);
  ClearBarLocked();
  position_ = -1;
}

void RunOutput::Result(const std::string& line) {
  std::lock_guard<std::mutex> lock(mu_);
  ClearBarLocked();
  out_ << line << '\n' << std::flush;
}

void RunOutput::ClearBarLocked() {
  if (!barShown_) return;
  err_ << "\r\033[K" << std::flush;
  barShown_ = false;
}

void RunOutput::DrawBarLocked() {
  const int filled = position_ * kBarWidth / 1000;
  err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] "
       << position_ / 10 << '.' << position_ % 10 << " %" << std::flush;
  barShown_ = true;
}

void RunOutput::LineLocked(std::ostream& stream, const std::string& text) {
  const bool redraw = barShown_;
  ClearBarLocked();
  stream << text << std::flush;
  if (redraw) DrawBarLocked();
}

}  // namespace inscribo::cli
