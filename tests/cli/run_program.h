// Runs a program as a child process for end-to-end tests and collects what it
// wrote to standard output and standard error and how it ended.
//
// The child gets no standard input. Every run has a deadline: a child that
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
  bool timedOut = false;
  std::string out;
  std::string err;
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

 private:
  int pid_ = -1;
  int outFd_ = -1;
  std::string firstLine_;
};

}  // namespace inscribo::testing
