// What a chip command of inscribo-cli shows while the main window works.
//
// Standard error carries the run's story, at one of three levels:
//   - normal: one line per step with its result ("... ==> SetDevice
//     Success!", " erase running... ==> Erase Success!", "Write code success
//     !"). The window's status line changes for every block it sends: texts
//     that replace one another and differ only in their hex digits are a
//     loop's, and are dropped, as is a text the next one only extends.
//     Message-box texts (with the step or block that led to them), questions
//     and their answers, warnings and errors are shown.
//   - verbose: every status-line text as it appears (repeats dropped).
//   - quiet: errors only: message-box texts, questions that were not
//     answered by --yes/--no, and the program's own errors.
// The progress goes as a bar redrawn in place on standard error (at most
// once per percent), or as one "progress N/1000" line per change on the
// result stream, or not at all. The result stream (standard output, or
// standard error when standard output carries the image read) gets the
// verdict line or the JSON object at the end.
//
// Cost: a status text costs a comparison and a copy; nothing is formatted
// unless it is shown, and nothing is kept but the one pending text.
//
// Threads: the window thread, the operation thread and the responder's
// threads all report here; one mutex keeps lines whole and in order.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace inscribo::cli {

enum class ProgressStyle { kBar, kLines, kNone };
enum class Verbosity { kQuiet, kNormal, kVerbose };

// "bar", "lines" or "none"; nothing for any other text.
std::optional<ProgressStyle> ParseProgressStyle(std::string_view text);

class RunOutput {
 public:
  RunOutput(std::ostream& out, std::ostream& err, ProgressStyle progress, Verbosity verbosity);

  // From now on the verdict and progress lines go to standard error:
  // standard output carries data (the image read, for "read -").
  void ResultsToErrorStream();

  // A status-line text.
  void Status(const std::string& text);
  // The operation has ended: its last step line is shown.
  void EndOfOperation();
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
  // "inscribo-cli: warning: " + text; not when quiet.
  void Warning(std::string_view text);
  // An error of the program itself ("inscribo-cli: " + text); always.
  void Error(std::string_view text);
  // The progress bar position, 0..1000.
  void Progress(int position);
  // Takes the bar off the terminal line (the operation has ended).
  void EndProgress();
  // The verdict line or JSON object, on the result stream.
  void Result(const std::string& line);
  // Bytes for standard output (the image read, for "read -").
  bool Data(std::string_view bytes);

  bool quiet() const { return verbosity_ == Verbosity::kQuiet; }

 private:
  void ShowPendingLocked();
  void ClearBarLocked();
  void DrawBarLocked();
  void LineLocked(std::ostream& stream, std::string_view text);

  std::mutex mu_;  // guards the streams and everything below
  std::ostream& out_;
  std::ostream& err_;
  std::ostream* results_;
  const ProgressStyle progress_;
  const Verbosity verbosity_;
  std::string lastStatus_;  // verbose: the text shown last
  std::string pending_;     // normal: the step text not shown yet
  bool pendingIsBlock_ = false;  // pending_ is one of a loop's texts
  int position_ = -1;     // last progress; -1 before the first
  int barShown_ = -1;     // percent the bar shows on the terminal line; -1: none
};

// The text as a terminal shows it: "\r\n" becomes "\n", and one line end
// follows when the text has none.
std::string AsLines(std::string_view text);

}  // namespace inscribo::cli
