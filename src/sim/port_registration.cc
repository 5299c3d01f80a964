#include "sim/port_registration.h"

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
  std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/inscribo-ports";
}

bool PortRegistration::Register(const std::string& portPath, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  Unregister();
  const std::string dir = Directory();
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create " + dir + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return fail("cannot examine " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(dir + " is not a private directory of this user; the port is not registered");
  }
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
  std::vector<char> buf(target_.size() + 2);
  const ssize_t n = readlink(link_.c_str(), buf.data(), buf.size());
  if (n >= 0 && std::string(buf.data(), static_cast<size_t>(n)) == target_) unlink(link_.c_str());
  link_.clear();
  target_.clear();
}

}  // namespace inscribo::sim
