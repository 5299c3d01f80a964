// What a chip command of inscribo-cli shows while the main window works:
// the window's status-line and message-box texts on standard error as they
// appear, the questions and how they were answered, the progress (a bar
// redrawn in place, one "progress N/1000" line per change on standard
// output, or nothing), and at the end the result line on standard output.
//
// Quiet keeps what explains a failure: message-box texts, questions that
// were not answered by --yes/--no, and the program's own errors; it drops
// status-line texts and remarks. The progress follows its style (the
// command line picks none for --quiet unless --progress is given).
//
// Threads: the window thread, the operation thread and the responder's
// threads all report here; one mutex keeps lines whole and in order.
#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace inscribo::cli {

enum class ProgressStyle { kBar, kLines, kNone };

// "bar", "lines" or "none"; nothing for any other text.
std::optional<ProgressStyle> ParseProgressStyle(std::string_view text);

class RunOutput {
 public:
  RunOutput(std::ostream& out, std::ostream& err, ProgressStyle progress, bool quiet);

  // A status-line text; a repeat of the text shown last is not shown again.
  void Status(const std::string& text);
  // A message-box text (OK only).
  void Message(const std::string& text);
  // A question and its answer: `how` says who answered ("--yes", "no
  // terminal to ask", ...). `quietToo` shows it under --quiet as well.
  void Answered(const std::string& question, bool defaultYes, bool yes, std::string_view how,
                bool quietToo);
  // The prompt of a question asked on the terminal, without a line end.
  void Prompt(const std::string& text);
  // A remark of the program itself ("inscribo-cli: " + text); not when quiet.
  void Remark(std::string_view text);
  // An error of the program itself ("inscribo-cli: " + text); always.
  void Error(std::string_view text);
  // The progress bar position, 0..1000.
  void Progress(int position);
  // Takes the bar off the terminal line (the operation has ended).
  void EndProgress();
  // The result line on standard output.
  void Result(const std::string& line);

  bool quiet() const { return quiet_; }

 private:
  void ClearBarLocked();
  void DrawBarLocked();
  void LineLocked(std::ostream& stream, const std::string& text);

  std::mutex mu_;  // guards the streams and everything below
  std::ostream& out_;
  std::ostream& err_;
  const ProgressStyle progress_;
  const bool quiet_;
  std::string lastStatus_;
  int position_ = -1;     // last progress shown; -1 before the first
  bool barShown_ = false;  // the bar occupies the current terminal line
};

// The text as a terminal shows it: "\r\n" becomes "\n", and one line end
// follows when the text has none.
std::string AsLines(std::string_view text);

}  // namespace inscribo::cli
