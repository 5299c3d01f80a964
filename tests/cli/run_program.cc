/*
 * Starts test programs as child processes with fork and execv, captures what they write through
 * close-on-exec pipes, and reaps them within deadlines. ChildProgram holds the pid, the read ends
 * of the two pipes and an optional pseudo-terminal master. WaitForError and Finish both drain the
 * pipes through ReadSome into the shared run_ record. Finish has to come last, because it reaps
 * the child and closes the pipes. BackgroundProgram reads a single line of output and later ends
 * the child with SIGTERM, then SIGKILL.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace inscribo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Resetting fd to -1 makes a second call a no-op, so Finish and the destructor can both call this
// on the same field.
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The result turns negative once end has passed, so callers test count() <= 0 or clamp it before
// handing it to poll.
std::chrono::milliseconds Left(Clock::time_point end) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
}

// Waits for `pid` to end within `wait`; its status, or nothing.
bool WaitForExit(int pid, std::chrono::milliseconds wait, int* status) {
  // A pidfd becomes readable when the process exits, so poll can wait with a timeout without
  // reaping it. If pidfd_open fails, the poll is skipped and the waitpid below blocks with no time
  // limit.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidFd >= 0) {
    pollfd exitPoll{pidFd, POLLIN, 0};
    // A negative wait is clamped to 0, so poll only checks once.
    const int ready = ::poll(&exitPoll, 1, static_cast<int>(std::max<long>(0, wait.count())));
    ::close(pidFd);
    // A timeout (0) or a poll error leaves the child unreaped and returns false, so the caller can
    // still kill it and reap it.
    if (ready <= 0) return false;
  }
  // The loop retries only after EINTR; any other waitpid failure ends it and returns true with
  // status untouched.
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv, bool terminalInput) {
  int outPipe[2], errPipe[2];
  // If either pipe cannot be made, pid_ and both fds_ stay -1, so a later Finish returns a run
  // with exitStatus -1 and empty output.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return;
  }
  std::string terminalPath;
  if (terminalInput) {
    // If grantpt, unlockpt or ptsname setup fails, terminalPath stays empty and the child falls
    // back to /dev/null; terminal_ may still hold the master, which the destructor closes.
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ >= 0 && ::grantpt(terminal_) == 0 && ::unlockpt(terminal_) == 0) {
      terminalPath = ::ptsname(terminal_);
    }
  }
  // The pointers point into argv's strings, which outlive execv; the array ends with the nullptr
  // that execv requires.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // This runs only in the child. dup2 copies do not carry O_CLOEXEC, so only descriptors 0, 1
    // and 2 survive execv, and a failed exec ends with status 127.
    const int in = terminalPath.empty() ? ::open("/dev/null", O_RDONLY)
                                        : ::open(terminalPath.c_str(), O_RDWR | O_NOCTTY);
    if (in >= 0) ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent closed its write ends above, so read returns end of file once the child closes its
  // own; ReadSome relies on that to close fds_. On a failed fork the read ends are still kept
  // while pid_ stays -1.
  fds_[0] = outPipe[0];
  fds_[1] = errPipe[0];
  if (child > 0) pid_ = child;
}

// This only kills if Finish never ran, because Finish sets pid_ to -1.
ChildProgram::~ChildProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseIfOpen(fds_[0]);
  CloseIfOpen(fds_[1]);
  CloseIfOpen(terminal_);
}

// Polls whichever pipes are still open, then reads at most one 4096-byte chunk from each ready
// one, so callers loop. which maps poll slots back to fds_: with stdout closed, polls[0] is stderr
// and which[0] is 1.
void ChildProgram::ReadSome(std::chrono::milliseconds wait) {
  pollfd polls[2];
  int which[2];
  int n = 0;
  for (int i = 0; i < 2; ++i) {
    if (fds_[i] < 0) continue;
    polls[n] = {fds_[i], POLLIN, 0};
    which[n++] = i;
  }
  if (n == 0) return;
  const int ready = ::poll(polls, n, static_cast<int>(std::max<long>(0, wait.count())));
  if (ready <= 0) return;
  std::string* sinks[2] = {&run_.out, &run_.err};
  for (int k = 0; k < n; ++k) {
    // A hung-up pipe also sets revents; its read returns 0 and the pipe is closed.
    if (polls[k].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(fds_[which[k]], buffer, sizeof buffer);
    if (got > 0) {
      sinks[which[k]]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      CloseIfOpen(fds_[which[k]]);
    }
  }
}

bool ChildProgram::WaitForError(const std::string& text, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  // Text already gathered is checked first, so text that arrived earlier returns true without
  // reading; a closed stderr returns false even while stdout is open.
  while (run_.err.find(text) == std::string::npos) {
    if (Left(end).count() <= 0 || fds_[1] < 0) return false;
    ReadSome(Left(end));
  }
  return true;
}

void ChildProgram::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

void ChildProgram::Type(const std::string& text) {
  // Nothing is typed when no terminal master exists; the write result is deliberately discarded.
  if (terminal_ >= 0) (void)!::write(terminal_, text.data(), text.size());
}

ProgramRun ChildProgram::Finish(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (fds_[0] >= 0 || fds_[1] >= 0) {
    if (Left(end).count() <= 0) {
      run_.timedOut = true;
      break;
    }
    ReadSome(Left(end));
  }
  int status = 0;
  if (pid_ > 0) {
    // A read phase that hit the deadline, or an exit not seen in the time left, both count as a
    // timeout: the child is killed and reaped, so signal then reads SIGKILL.
    if (run_.timedOut || !WaitForExit(pid_, Left(end), &status)) {
      run_.timedOut = true;
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
    if (WIFEXITED(status)) run_.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run_.signal = WTERMSIG(status);
  }
  CloseIfOpen(fds_[0]);
  CloseIfOpen(fds_[1]);
  return run_;
}

// end is fixed before the child starts, so the wait for the text and Finish share one deadline.
// With 30 s and the text after 4 s, Finish gets about 26 s; if the text never came, Finish gets 0
// and times out unless both pipes are already closed.
ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                      const std::optional<Interrupt>& interrupt) {
  const auto end = Clock::now() + deadline;
  ChildProgram child(argv);
  if (interrupt && child.WaitForError(interrupt->whenErrorHolds, deadline)) {
    child.Signal(interrupt->signal);
  }
  return child.Finish(std::max(Left(end), std::chrono::milliseconds(0)));
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     std::chrono::milliseconds deadline) {
  int outPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Standard input and error go to /dev/null; only standard output is piped.
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 2);
    }
    ::dup2(outPipe[1], 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  outFd_ = outPipe[0];
  // If fork failed, outFd_ still holds the read end, pid_ stays -1 and firstLine_ stays empty.
  if (child < 0) return;
  pid_ = child;
  // Reading one byte at a time stops right at the first newline, which is not stored.
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (Left(end).count() <= 0) return;
    pollfd in{outFd_, POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(Left(end).count()));
    if (ready < 0 && errno == EINTR) continue;
    // On a timeout or poll error, the partial line read so far is kept.
    if (ready <= 0) return;
    char c = 0;
    const ssize_t got = ::read(outFd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // End of file or a read error before a newline discards the partial line, so firstLine() is
    // empty.
    if (got <= 0) {
      firstLine_.clear();
      return;
    }
    if (c == '\n') return;
    firstLine_ += c;
  }
}

// Resetting pid_ makes repeated calls and the destructor return -1 at once. An exit by SIGTERM or
// by SIGKILL both give -1.
int BackgroundProgram::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitForExit(pid_, std::chrono::seconds(5), &status)) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BackgroundProgram::~BackgroundProgram() {
  Stop();
  CloseIfOpen(outFd_);
}

}  // namespace inscribo::testing
