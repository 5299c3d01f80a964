#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace inscribo::testing {
namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                      const std::optional<Interrupt>& interrupt) {
  ProgramRun run;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return run;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  int fds[2] = {outPipe[0], errPipe[0]};
  std::string* sinks[2] = {&run.out, &run.err};
  if (child < 0) {
    CloseIfOpen(fds[0]);
    CloseIfOpen(fds[1]);
    return run;
  }

  const auto end = std::chrono::steady_clock::now() + deadline;
  bool interrupted = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd polls[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      polls[n] = {fds[i], POLLIN, 0};
      which[n++] = i;
    }
    const int ready = ::poll(polls, n, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int k = 0; k < n && ready > 0; ++k) {
      if (polls[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[which[k]], buffer, sizeof buffer);
      if (got > 0) {
        sinks[which[k]]->append(buffer, static_cast<size_t>(got));
        if (interrupt && !interrupted && run.err.find(interrupt->whenErrorHolds) != std::string::npos) {
          ::kill(child, interrupt->signal);
          interrupted = true;
        }
      } else if (got == 0 || errno != EINTR) {
        CloseIfOpen(fds[which[k]]);
      }
    }
  }
  CloseIfOpen(fds[0]);
  CloseIfOpen(fds[1]);
  // The pipes close when the child ends; wait for its exit within what is
  // left of the deadline as well (a pidfd becomes readable when it exits).
  if (!run.timedOut) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidFd >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd exitPoll{pidFd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&exitPoll, 1, static_cast<int>(left.count())) == 0) {
        run.timedOut = true;
        ::kill(child, SIGKILL);
      }
      ::close(pidFd);
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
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
  if (child < 0) return;
  pid_ = child;
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd in{outFd_, POLLIN, 0};
    const int ready = ::poll(&in, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char c = 0;
    const ssize_t got = ::read(outFd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      firstLine_.clear();
      return;
    }
    if (c == '\n') return;
    firstLine_ += c;
  }
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd exitPoll{pidFd, POLLIN, 0};
    if (pidFd < 0 || ::poll(&exitPoll, 1, 5000) <= 0) ::kill(pid_, SIGKILL);
    if (pidFd >= 0) ::close(pidFd);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseIfOpen(outFd_);
}

}  // namespace inscribo::testing
