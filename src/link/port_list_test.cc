/*
 * Tests the port list against a fresh temporary tree with its own device and registry directories.
 * The device entries are plain files, since only their names matter to the USB part. Registry
 * entries are named by the pids of child processes: ones kept alive until the test ends stand for
 * running simulators, and an already reaped child stands for one that has ended.
 */
#include "link/port_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace inscribo {
namespace {

namespace fs = std::filesystem;

class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern holds the new directory's name
    // afterwards.
    char pattern[] = "/tmp/inscribo-portlist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dev_ = root_ / "dev";
    registry_ = root_ / "inscribo-ports";
    fs::create_directory(dev_);
    fs::create_directory(registry_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Touch(const fs::path& p) { std::ofstream(p) << ""; }
  void Register(const std::string& name, const std::string& target) {
    fs::create_symlink(target, registry_ / name);
  }

  fs::path root_, dev_, registry_;
};

TEST_F(PortListTest, UsbPortsInNumberOrderUsbBeforeAcmWithoutBuiltInPorts) {
  // The list mixes valid names, out of order, with near-misses and built-in ports that must all be
  // left out.
  for (const char* name : {"ttyUSB10", "ttyACM1", "ttyUSB2", "ttyS0", "ttyACM0", "ttyUSB0",
                           "ttyUSB", "ttyUSBx", "ttyUSB1a", "tty0", "null", "ttyACM"}) {
    Touch(dev_ / name);
  }
  const std::string d = dev_.string();
  EXPECT_EQ(ListPorts(d, registry_.string()),
            (std::vector<std::string>{d + "/ttyUSB0", d + "/ttyUSB2", d + "/ttyUSB10",
                                      d + "/ttyACM0", d + "/ttyACM1"}));
  // A trailing slash on the directory still gives single-slash paths.
  EXPECT_EQ(ListPorts(d + "/", registry_.string()).front(), d + "/ttyUSB0");
}

// Child processes that stay alive until the test ends, for registry entries
// of running simulators.
class LiveChildren {
 public:
  // Each child blocks reading the pipe; the read ends when every write end is closed, which the
  // destructor does for the parent's copy.
  explicit LiveChildren(int count) {
    if (pipe(gate_) != 0) return;
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        char c;
        // The child closes its own copy of the write end; otherwise that copy would keep the pipe
        // open and the read would never end.
        close(gate_[1]);
        (void)!read(gate_[0], &c, 1);  // returns when the parent closes the pipe
        _exit(0);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~LiveChildren() {
    close(gate_[0]);
    close(gate_[1]);
    // Waiting reaps every child after closing the pipe, so none are left as zombies.
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  const std::vector<pid_t>& pids() const { return pids_; }

 private:
  int gate_[2] = {-1, -1};
  std::vector<pid_t> pids_;
};

pid_t EndedProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  // The child has exited and been reaped, so kill on its pid gives ESRCH.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(PortListTest, RunningSimulatorsFollowInProcessIdOrderAndStaleEntriesAreSkipped) {
  Touch(dev_ / "ttyACM3");
  Touch(root_ / "plain-file");
  LiveChildren children(4);
  ASSERT_EQ(children.pids().size(), 4u);
  const auto& kids = children.pids();

  // Pid 1 always exists; when the test does not run as root, kill returns EPERM for it and the
  // entry is still kept.
  std::vector<std::pair<long, std::string>> listed = {
      {getpid(), "/dev/null"}, {1, "/dev/zero"}, {kids[0], "/dev/full"}};
  for (const auto& [pid, target] : listed) Register(std::to_string(pid), target);
  // Live processes whose targets are no ports.
  Register(std::to_string(kids[1]), (root_ / "plain-file").string());
  Register(std::to_string(kids[2]), "/nonexistent/pts/9");
  Register(std::to_string(kids[3]), "dev/null");
  // Simulators that have ended, and names that are no process ids.
  Register(std::to_string(EndedProcess()), "/dev/full");
  // Nine digits pass Decimal, but no process has that pid, so kill gives ESRCH.
  Register("999999999", "/dev/full");
  Register("12x", "/dev/full");
  // A plain file is not a symbolic link, so lstat rejects it.
  Touch(registry_ / "4");  // a plain file, not a link

  // Sorting by pid gives the order SimulatorPorts produces.
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = {(dev_ / "ttyACM3").string()};
  for (const auto& entry : listed) expected.push_back(entry.second);
  EXPECT_EQ(ListPorts(dev_.string(), registry_.string()), expected);
}

TEST_F(PortListTest, LinksMadeByAnotherUserAreIgnored) {
  // Only root can hand a link to another user.
  if (geteuid() != 0) GTEST_SKIP() << "needs to give a link to another user";
  Register(std::to_string(getpid()), "/dev/null");
  ASSERT_EQ(ListPorts(dev_.string(), registry_.string()),
            std::vector<std::string>{"/dev/null"});
  const fs::path link = registry_ / std::to_string(getpid());
  // lchown changes the owner of the link itself; uid 4242 is neither the effective uid (0 here)
  // nor root, so the entry is dropped.
  ASSERT_EQ(lchown(link.c_str(), 4242, 4242), 0);
  EXPECT_TRUE(ListPorts(dev_.string(), registry_.string()).empty());
}

TEST_F(PortListTest, MissingDirectoriesGiveAnEmptyList) {
  EXPECT_TRUE(ListPorts((root_ / "nodev").string(), (root_ / "noreg").string()).empty());
}

TEST(PortRegistryDirTest, FollowsXdgRuntimeDirElseTmp) {
  // The variable is saved and put back so that later tests see the environment unchanged.
  const char* saved = getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(DefaultPortRegistryDir(), "/run/user/4242/inscribo-ports");
  setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ(DefaultPortRegistryDir(), "/tmp/inscribo-ports");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(DefaultPortRegistryDir(), "/tmp/inscribo-ports");
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace inscribo
