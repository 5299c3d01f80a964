// Runs a program as a child process for end-to-end tests and collects what it
// wrote to standard output and standard error and how it ended.
//
// The child gets no standard input, or a pseudo-terminal when asked (so
// that it asks its questions there). Every run has a deadline: a child that
// has not ended by then is killed (by its own process id) and the run reports
// it. Safe to call from one thread at a time per test.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace inscribo::testing {

struct ProgramRun {
  int exitStatus = -1;  // exit status, or -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, or 0
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A program started beside the test, its standard output and error read as
// the test waits on them.
class ChildProgram {
 public:
  // `argv[0]` is the program's path. `terminalInput`: standard input is a
  // pseudo-terminal (the test may type into it), else /dev/null.
  explicit ChildProgram(const std::vector<std::string>& argv, bool terminalInput = false);
  ~ChildProgram();  // kills a child still running
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Reads until standard error holds `text`; false at the deadline or when
  // the child closed it first.
  bool WaitForError(const std::string& text, std::chrono::milliseconds deadline);
  // Sends `signal` to the child.
  void Signal(int signal);
  // Types `text` on the child's terminal.
  void Type(const std::string& text);
  // Reads the rest and waits for the end, within `deadline`.
  ProgramRun Finish(std::chrono::milliseconds deadline);

 private:
  void ReadSome(std::chrono::milliseconds wait);

  int pid_ = -1;
  int fds_[2] = {-1, -1};  // standard output, standard error
  int terminal_ = -1;      // the terminal's master side
  ProgramRun run_;
};

// An operator's interrupt at a chosen moment: `signal` is sent to the
// child once, as soon as its standard error holds `whenErrorHolds`.
struct Interrupt {
  std::string whenErrorHolds;
  int signal;
};

// `argv[0]` is the program's path.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      std::chrono::milliseconds deadline = std::chrono::seconds(30),
                      const std::optional<Interrupt>& interrupt = std::nullopt);

// A program left running beside the test (a pavlix-sim box): started with
// no standard input, its first line of standard output read within the
// deadline. The destructor ends it with SIGTERM, and with SIGKILL when it
// has not ended within five seconds, by its own process id.
class BackgroundProgram {
 public:
  explicit BackgroundProgram(const std::vector<std::string>& argv,
                             std::chrono::milliseconds deadline = std::chrono::seconds(10));
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The first line it printed, without its line end; empty when none came.
  const std::string& firstLine() const { return firstLine_; }
  int pid() const { return pid_; }
  // Ends it with SIGTERM now and returns its exit status (-1: killed).
  int Stop();

 private:
  int pid_ = -1;
  int outFd_ = -1;
  std::string firstLine_;
};

}  // namespace inscribo::testing
