// pavlix-sim run as a real process: the port path on the first line, the
// registration link, a conversation on the port, and a clean SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/test_client.h"

extern char** environ;

namespace inscribo::sim {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A spawned pavlix-sim. It runs until it gets a signal, so a test that
// stops early must not leave it behind: the destructor kills and reaps a
// child that has not been waited for, and closes the pipes.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::string& runtimeDir);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  int out() const { return out_; }  // standard output
  int err() const { return err_; }  // standard error
  // Waits for the process to end; its exit status, or -1 at the deadline.
  int WaitForExit(milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

Process::Process(const std::vector<std::string>& args, const std::string& runtimeDir) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The child registers its port under a runtime directory of this test's
  // own, whatever the environment the tests run in says.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(*e);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
  std::vector<char*> argv{const_cast<char*>(PAVLIX_SIM_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int spawned =
      posix_spawn(&pid_, PAVLIX_SIM_PATH, &actions, nullptr, argv.data(), envp.data());
  EXPECT_EQ(spawned, 0) << std::strerror(spawned);
  if (spawned != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

int Process::WaitForExit(milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidFd >= 0) {
    pollfd p{pidFd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
    close(pidFd);
    if (ready <= 0) return -1;
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;  // reaped
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads from `fd` until `stop` appears in what was read, end of file, or the
// deadline.
std::string ReadUntil(int fd, const std::string& stop, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string text;
  while (text.find(stop) == std::string::npos) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

class SimulatorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh private directory per test process: tests that run at the
    // same time, or a name left by an earlier run, cannot get in the way.
    std::string pattern = ::testing::TempDir() + "sim_program_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern << ": " << std::strerror(errno);
    runtimeDir_ = pattern;
  }
  void TearDown() override {
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_);
  }
  std::string runtimeDir_;
};

TEST_F(SimulatorProgramTest, ServesRegistersAndEndsCleanlyOnSigterm) {
  // A link left by a simulator that was killed: named by a process that is
  // gone. Registering removes it.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  ASSERT_EQ(mkdir((runtimeDir_ + "/inscribo-ports").c_str(), 0700), 0);
  const std::string stale = runtimeDir_ + "/inscribo-ports/" + std::to_string(gone);
  ASSERT_EQ(symlink("/dev/pts/999", stale.c_str()), 0);

  Process p({"--device", "QZ3xxK", "--model", "PQ3"}, runtimeDir_);
  ASSERT_GT(p.pid(), 0);  // kill(-1) would signal every process of this user
  const std::string first = ReadUntil(p.out(), "\n", milliseconds(5000));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.back(), '\n');
  const std::string port = first.substr(0, first.size() - 1);
  EXPECT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;

  const std::string dir = runtimeDir_ + "/inscribo-ports";
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0)
      << dir << ": " << std::strerror(errno) << "; pavlix-sim said: "
      << ReadUntil(p.err(), "\n", milliseconds(100));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = dir + "/" + std::to_string(p.pid());
  ASSERT_EQ(std::filesystem::read_symlink(link).string(), port);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stale)));

  TestPort tool;
  ASSERT_TRUE(tool.Open(port, 125000));
  EXPECT_EQ(tool.Exchange("$SD,00a0#OK"), "$A0:#OK");
  EXPECT_EQ(tool.Exchange("$get_version#OK"), "PAVLIX-SIM V1.00#OK");
  tool.Close();

  ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
  EXPECT_EQ(p.WaitForExit(milliseconds(5000)), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(SimulatorProgramTest, RefusesAnUnsafeRegistrationDirectoryButStillServes) {
  const std::string dir = runtimeDir_ + "/inscribo-ports";
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // writable by everyone
  Process p({}, runtimeDir_);
  ASSERT_GT(p.pid(), 0);  // kill(-1) would signal every process of this user
  const std::string first = ReadUntil(p.out(), "\n", milliseconds(5000));
  EXPECT_EQ(first.rfind("/dev/pts/", 0), 0u);
  const std::string message = ReadUntil(p.err(), "\n", milliseconds(5000));
  EXPECT_EQ(message, "pavlix-sim: " + dir +
                         " is not a private directory of this user; the port is not registered\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + std::to_string(p.pid())));
  ASSERT_EQ(kill(p.pid(), SIGINT), 0);
  EXPECT_EQ(p.WaitForExit(milliseconds(5000)), 0);
}

TEST_F(SimulatorProgramTest, BadOptionsEndWithStatus2AndAMessage) {
  Process p({"--model", "PQ9"}, runtimeDir_);
  ASSERT_GT(p.pid(), 0);  // kill(-1) would signal every process of this user
  const std::string message = ReadUntil(p.err(), "usage:", milliseconds(5000));
  EXPECT_EQ(message.rfind("pavlix-sim: unknown model \"PQ9\"", 0), 0u) << message;
  EXPECT_EQ(p.WaitForExit(milliseconds(5000)), 2);
  EXPECT_EQ(ReadUntil(p.out(), "\n", milliseconds(100)), "");
}

}  // namespace
}  // namespace inscribo::sim
