#include "image/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace inscribo {
namespace {

constexpr char kWriteProtected[] = "the file is write-protected";
constexpr char kNotRegular[] = "not a regular file";
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

// Closes a descriptor on every path out of a function.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  // Closes now and reports whether the close (the last chance for a delayed
  // write error) succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to `path` must replace: the last target of a chain of
// symbolic links (a relative target counts from its link's directory),
// else the path itself. Nothing, with the reason, for a chain that loops.
std::optional<std::string> FinalTarget(const std::string& path, std::string& error) {
  std::string current = path;
  std::vector<char> buffer(PATH_MAX);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) >= buffer.size()) {
      error = std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return std::nullopt;
    }
    const std::string target(buffer.data(), static_cast<size_t>(n));
    current = target.front() == '/' ? target : DirectoryOf(current) + "/" + target;
  }
  error = std::strerror(ELOOP);
  return std::nullopt;
}

// Why an existing target may not be replaced, or nothing when it may. A
// file without any write permission bit is protected from everyone, also
// from a caller whom the system would let write it anyway.
std::optional<std::string> RefusalOf(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  if ((st.st_mode & 0222) == 0) return kWriteProtected;
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EPERM) return kWriteProtected;
    return std::string(std::strerror(errno));
  }
  return std::nullopt;
}

// Gives the new file the old one's owner and group where the caller may;
// else the group alone; else leaves them (a caller may not give away files).
void KeepOwner(int fd, const struct stat& old) {
  struct stat now;
  if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) return;
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (now.st_gid != old.st_gid) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Creates a new, empty temporary file beside `target`, never reusing a name
// that exists. The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& target, mode_t mode, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + "." +
                           std::to_string(static_cast<long>(::getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = stem + std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

FileContents ReadWholeFile(const std::string& path) {
  FileContents result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    result.status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
    result.error = std::strerror(errno);
    return result;
  }
  FdCloser closer(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = kNotRegular;
    return result;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.contents.clear();
      result.error = std::strerror(errno);
      return result;
    }
    if (n == 0) break;
    result.contents.append(buffer, static_cast<size_t>(n));
  }
  result.status = ReadStatus::kOk;
  return result;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         std::string& error) {
  const std::optional<std::string> target = FinalTarget(path, error);
  if (!target) return false;
  struct stat old;
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  }
  if (exists) {
    if (std::optional<std::string> refusal = RefusalOf(*target, old)) {
      error = *refusal;
      return false;
    }
  }
  // A replacement starts private and then gets the old file's bits; a new
  // file gets what the umask leaves of read and write for all.
  std::string tempPath;
  const int fd = CreateTemporary(*target, exists ? 0600 : 0666, tempPath);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  FdCloser closer(fd);
  int failure = 0;
  const auto check = [&failure](bool ok) {
    if (!ok && failure == 0) failure = errno != 0 ? errno : EIO;
  };
  if (exists) {
    KeepOwner(fd, old);
    // After the owner: changing it clears the set-id bits.
    check(::fchmod(fd, old.st_mode & 07777) == 0);
  }
  if (failure == 0) check(WriteAll(fd, contents));
  if (failure == 0) check(::fsync(fd) == 0);
  check(closer.Close());
  if (failure == 0) check(::rename(tempPath.c_str(), target->c_str()) == 0);
  if (failure != 0) {
    ::unlink(tempPath.c_str());
    error = std::strerror(failure);
    return false;
  }
  // Makes the rename itself durable. The new contents are in place whatever
  // this returns, so its failure does not make the write a failure.
  const std::string directory = DirectoryOf(*target);
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace inscribo
