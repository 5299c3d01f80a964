/*
 * Turns the errno from a failed port open into the reason shown on the second line of the failure
 * message. Busy errors also look for the holder's pid: first an FLOCK line in /proc/locks matching
 * the device node's filesystem device and inode, then a UUCP lock file in /run/lock or /var/lock.
 * Unreadable files or lines that do not parse just give no pid.
 */
#include "link/port_open_failure.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace inscribo {
namespace {

constexpr size_t kLockFileLimit = 64;  // a UUCP lock file holds a pid, nothing more

// kill with signal 0 succeeding, or failing with EPERM, means a process with that pid exists.
bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

std::string ReadSmallFile(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // gcount gives the bytes actually read, so a short or missing file yields a shorter or empty
  // string.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string InUseReason(std::optional<pid_t> holder) {
  std::string reason = "in use by another program";
  // For example, "in use by another program (pid 1234)"; without a pid only the first part.
  if (holder) reason += " (pid " + std::to_string(*holder) + ")";
  return reason;
}

std::string PortFailureReason(int error, const std::string& path) {
  switch (error) {
    case EACCES:
    case EPERM:
      return kPermissionDeniedReason;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return kNoSuchDeviceReason;
    case ENOTTY:
    case EISDIR:
      return kNotASerialPortReason;
    case EBUSY:
    case EWOULDBLOCK:
      return InUseReason(PortHolder(path));
    default:
      // Any other errno uses the system's own message text.
      return std::strerror(error);
  }
}

std::optional<pid_t> FlockHolderIn(std::string_view procLocks, unsigned deviceMajor,
                                   unsigned deviceMinor, unsigned long inode) {
  // Lines like "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953011 0 EOF"; lines
  // of waiters carry "->" before the type.
  std::istringstream lines{std::string(procLocks)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string number, type, mode, access, pidText, where;
    fields >> number >> type;
    // A waiter line has "->" where the type should be, so the next field is read as the type.
    if (type == "->") fields >> type;
    if (type != "FLOCK") continue;
    fields >> mode >> access >> pidText >> where;
    unsigned major = 0, minor = 0;
    unsigned long node = 0;
    // The field is hex major, hex minor, then decimal inode: "fe:00:10953011" gives 254, 0 and
    // 10953011.
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &node) != 3) continue;
    if (major != deviceMajor || minor != deviceMinor || node != inode) continue;
    long pid = 0;
    const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // The pid must fill its whole field and be positive.
    if (ec == std::errc() && end == pidText.data() + pidText.size() && pid > 0) {
      return static_cast<pid_t>(pid);
    }
  }
  return std::nullopt;
}

std::optional<pid_t> UucpLockHolder(const std::string& lockDir, const std::string& deviceName) {
  // For example, /run/lock/LCK..ttyUSB0.
  const std::string text = ReadSmallFile(lockDir + "/LCK.." + deviceName, kLockFileLimit);
  if (text.empty()) return std::nullopt;
  long pid = 0;
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) {
    const char* begin = text.data() + first;
    // The text form holds the pid in decimal, possibly after leading spaces.
    std::from_chars(begin, text.data() + text.size(), pid);
  }
  // If no text pid was found and the file is exactly sizeof(int) bytes, the pid is read as a
  // binary int in native byte order.
  if (pid <= 0 && text.size() == sizeof(int)) {
    int binary = 0;
    std::memcpy(&binary, text.data(), sizeof binary);
    pid = binary;
  }
  // A lock left by a process that has ended names no holder.
  if (!Alive(static_cast<pid_t>(pid))) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::optional<pid_t> PortHolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    const std::string locks = ReadSmallFile("/proc/locks", 1 << 20);
    // The lock table names a file by the filesystem's device and inode, so st_dev is used here,
    // not st_rdev.
    if (auto pid = FlockHolderIn(locks, major(st.st_dev), minor(st.st_dev), st.st_ino)) {
      return pid;
    }
  }
  for (const char* dir : {"/run/lock", "/var/lock"}) {
    if (auto pid = UucpLockHolder(dir, BaseName(path))) return pid;
  }
  return std::nullopt;
}

}  // namespace inscribo
