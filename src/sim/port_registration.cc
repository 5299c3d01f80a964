/*
 * Publishes this simulator's port as a symbolic link named by its process id in a per-user
 * directory, and removes it again. Register creates and checks the directory, sweeps links of dead
 * processes, then links the port and records link and target; Unregister, also run by the
 * destructor, removes the link only while it still points at the recorded port.
 */
#include "sim/port_registration.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace inscribo::sim {

PortRegistration::~PortRegistration() { Unregister(); }

std::string PortRegistration::Directory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or empty XDG_RUNTIME_DIR falls back to /tmp.
  std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/inscribo-ports";
}

namespace {

bool PrivateDirectory(const std::string& dir) {
  struct stat st {};
  // lstat does not follow links, so a link to a directory fails S_ISDIR.
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The process id a registration link is named by; 0 for any other name.
long PidOfName(const char* name) {
  long pid = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    // Any non-digit, as in "." or "..", gives 0; the bound stops the value at nine digits before
    // it could overflow.
    if (*c < '0' || *c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (*c - '0');
  }
  return pid;
}

}  // namespace

int PortRegistration::RemoveStale(const std::string& directory) {
  if (!PrivateDirectory(directory)) return 0;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const long pid = PidOfName(entry->d_name);
    // Signal 0 only probes: the link is kept while the process exists or the probe fails for any
    // reason other than ESRCH, such as EPERM for another user's process.
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string link = directory + "/" + entry->d_name;
    struct stat st {};
    if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != geteuid()) continue;
    if (unlink(link.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

bool PortRegistration::Register(const std::string& portPath, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  // A second Register first drops the earlier link.
  Unregister();
  const std::string dir = Directory();
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return fail("cannot examine " + dir + ": " + std::strerror(errno));
  if (!PrivateDirectory(dir)) {
    return fail(dir + " is not a private directory of this user; the port is not registered");
  }
  RemoveStale(dir);
  const std::string link = dir + "/" + std::to_string(getpid());
  unlink(link.c_str());  // left by an earlier process with this id
  if (symlink(portPath.c_str(), link.c_str()) != 0) {
    return fail("cannot create " + link + ": " + std::strerror(errno));
  }
  link_ = link;
  target_ = portPath;
  return true;
}

void PortRegistration::Unregister() {
  if (link_.empty()) return;
  // readlink neither terminates nor reports truncation; the spare bytes let a longer target read
  // back longer than target_ and so compare unequal.
  std::vector<char> buf(target_.size() + 2);
  const ssize_t n = readlink(link_.c_str(), buf.data(), buf.size());
  // Only a link that still names target_ is removed.
  if (n >= 0 && std::string(buf.data(), static_cast<size_t>(n)) == target_) unlink(link_.c_str());
  link_.clear();
  target_.clear();
}

}  // namespace inscribo::sim
