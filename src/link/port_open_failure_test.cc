/*
 * Tests the operator-facing reasons for a failed port open. PortFailureReason is checked errno by
 * errno, FlockHolderIn against a /proc/locks text, and UucpLockHolder against lock files written
 * to a temporary directory. CSerialChannel::Open is then checked end to end: against paths that
 * are not ports, a pty slave held by a forked process, and a pty slave with no permissions. Each
 * pty test uses the slave side of a PtyPair as the port.
 */
#include "link/port_open_failure.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "link/pty_pair.h"
#include "link/serial_channel.h"
#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::PtyPair;
using testing::TempDir;

// Each errno value maps to one fixed reason; EIO has no text of its own and stands for every value
// that falls through to strerror.
TEST(PortFailureReason, SystemErrorsInTheOperatorsWords) {
  struct Case {
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {EACCES, kPermissionDeniedReason},
      {EPERM, kPermissionDeniedReason},
      {ENOENT, "no such device"},
      {ENODEV, "no such device"},
      {ENXIO, "no such device"},
      {ENOTTY, "not a serial port"},
      {EISDIR, "not a serial port"},
      {EIO, std::strerror(EIO)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortFailureReason(c.error, "/nonexistent/ttyUSB9"), c.reason) << c.error;
  }
  // The path does not exist, so no holder can be found and the test expects no " (pid N)" suffix.
  EXPECT_EQ(PortFailureReason(EBUSY, "/nonexistent/ttyUSB9"), "in use by another program");
  // Pins the exact wording, so any change to the operator's hint must be made here too.
  EXPECT_EQ(std::string(kPermissionDeniedReason),
            "permission denied: add yourself to the dialout group, or install a udev rule");
}

TEST(FlockHolderIn, FindsTheLockOfThatFileOnly) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 77 fe:00:10953011 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4242 00:05:99 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 5151 00:05:98 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 1234 fe:00:10953011 0 EOF\n";
  EXPECT_EQ(FlockHolderIn(locks, 0xfe, 0x00, 10953011), 1234);
  EXPECT_EQ(FlockHolderIn(locks, 0x00, 0x05, 99), 4242);
  EXPECT_EQ(FlockHolderIn(locks, 0x00, 0x05, 98), 5151);
  EXPECT_EQ(FlockHolderIn(locks, 0x00, 0x05, 97), std::nullopt);
  // Junk lines and a line cut off after "FLOCK" must give no holder rather than a misparse.
  EXPECT_EQ(FlockHolderIn("garbage\n\n1: FLOCK\n", 0, 5, 99), std::nullopt);
}

TEST(UucpLockHolder, ReadsTextAndBinaryPidsOfLiveProcesses) {
  TempDir dir;
  // Leading spaces and a trailing newline around the decimal pid are accepted; the test's own pid
  // is surely live.
  dir.Write("LCK..ttyUSB0", "      " + std::to_string(getpid()) + "\n");
  EXPECT_EQ(UucpLockHolder(dir.path(), "ttyUSB0"), getpid());
  const int self = getpid();
  // The native bytes of an int form the binary pid, as older programs write it.
  dir.Write("LCK..ttyACM1", std::string(reinterpret_cast<const char*>(&self), sizeof self));
  EXPECT_EQ(UucpLockHolder(dir.path(), "ttyACM1"), getpid());
  // A lock left by a process that has ended names nobody.
  dir.Write("LCK..ttyUSB1", "999999999\n");
  EXPECT_EQ(UucpLockHolder(dir.path(), "ttyUSB1"), std::nullopt);
  // No lock file exists for ttyUSB7.
  EXPECT_EQ(UucpLockHolder(dir.path(), "ttyUSB7"), std::nullopt);
}

// Opening what is not a usable serial port says why.
TEST(SerialChannelOpen, FailuresSayWhy) {
  TempDir dir;
  const std::string file = dir.Write("plain", "not a port");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir.File("ttyUSB9"), "no such device"},
      {file, "not a serial port"},
      {dir.path(), "not a serial port"},
      {"/dev/null", "not a serial port"},
  };
  for (const Case& c : cases) {
    CSerialChannel channel;
    EXPECT_FALSE(channel.Open(c.path, 57600)) << c.path;
    EXPECT_EQ(channel.OpenFailure(), c.reason) << c.path;
    EXPECT_FALSE(channel.IsOpen());
  }
  PtyPair box;
  ASSERT_TRUE(box.ok());
  CSerialChannel channel;
  // A pty slave is a terminal, so the open succeeds and the earlier failure text is cleared.
  EXPECT_TRUE(channel.Open(box.SlavePath(), 57600));
  EXPECT_EQ(channel.OpenFailure(), "");
}

TEST(SerialChannelOpen, APortHeldByAnotherProgramNamesItsProcess) {
  PtyPair box;
  ASSERT_TRUE(box.ok());
  // `ready` tells the parent that the child holds the lock; `release` tells the child to let go,
  // so the parent's Open runs only while the lock is held.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // Another program: opens the port, locks it as this tool would, and
    // holds it until told to go.
    const int fd = open(box.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // This is the same exclusive flock that CSerialChannel::Open takes, so the parent's flock
    // fails and the holder is found in the lock table.
    const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char go = 0;
    (void)!read(release[0], &go, 1);
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  char ok = 0;
  // Blocks until the child has tried; 'n' means the child could not open or lock the port, and the
  // test cannot go on.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  CSerialChannel channel;
  EXPECT_FALSE(channel.Open(box.SlavePath(), 57600));
  EXPECT_EQ(channel.OpenFailure(), "in use by another program (pid " + std::to_string(holder) + ")");

  (void)!write(release[1], "x", 1);
  int status = 0;
  // Reaping the child ensures its descriptor, and with it the flock, is gone before the reopen
  // below.
  waitpid(holder, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  // Released: the port opens.
  EXPECT_TRUE(channel.Open(box.SlavePath(), 57600));
}

TEST(SerialChannelOpen, PermissionDeniedHintsAtTheGroup) {
  // Root bypasses file permission bits, so the open would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "the administrator is never refused";
  PtyPair box;
  ASSERT_TRUE(box.ok());
  // Mode 0 makes the open fail with EACCES for any user other than root.
  ASSERT_EQ(chmod(box.SlavePath().c_str(), 0), 0);
  CSerialChannel channel;
  EXPECT_FALSE(channel.Open(box.SlavePath(), 57600));
  EXPECT_EQ(channel.OpenFailure(), kPermissionDeniedReason);
}

}  // namespace
}  // namespace inscribo
