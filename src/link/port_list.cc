/*
 * Builds the port list from two sources. The first is names in the device directory that are
 * exactly ttyUSB or ttyACM followed by digits, each group sorted by number. The second is the
 * registry, where a symbolic link counts only if its name is the pid of a live process, its owner
 * is this user or root, and its absolute target is a character device. ListPortEntries joins the
 * two with pids attached, and ListPorts keeps only the paths.
 */
#include "link/port_list.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace inscribo {
namespace {

// The value of `digits` when it is one to nine decimal digits and nothing else.
std::optional<long> Decimal(std::string_view digits) {
  // Nine digits at most, so the value is at most 999999999 and cannot overflow a long; an empty
  // string is rejected, which drops a bare "ttyUSB".
  if (digits.empty() || digits.size() > 9) return {};
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    value = value * 10 + (c - '0');
  }
  return value;
}

// The number after `prefix` when `name` is the prefix followed by decimal
// digits only.
std::optional<long> NumberAfter(std::string_view name, std::string_view prefix) {
  // Names like "ttyUSBx" or "ttyUSB1a" fail because Decimal needs digits only after the prefix.
  if (name.substr(0, prefix.size()) != prefix) return {};
  return Decimal(name.substr(prefix.size()));
}

std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

std::string Join(const std::string& dir, const std::string& name) {
  // Avoids a doubled slash when the directory is given with a trailing '/'.
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<std::string> UsbPorts(const std::string& devDir) {
  std::vector<std::pair<long, std::string>> usb, acm;
  for (const std::string& name : EntryNames(devDir)) {
    if (auto n = NumberAfter(name, "ttyUSB")) usb.emplace_back(*n, name);
    else if (auto m = NumberAfter(name, "ttyACM")) acm.emplace_back(*m, name);
  }
  // Sorting (number, name) pairs orders numerically: ttyUSB2 before ttyUSB10, where plain string
  // order would reverse them.
  std::sort(usb.begin(), usb.end());
  std::sort(acm.begin(), acm.end());
  std::vector<std::string> ports;
  for (const auto& e : usb) ports.push_back(Join(devDir, e.second));
  for (const auto& e : acm) ports.push_back(Join(devDir, e.second));
  return ports;
}

// The registry may sit in the shared /tmp, where anyone can create entries:
// only links made by this user (or by the administrator) are taken.
bool TrustedEntry(const std::string& path) {
  struct stat st {};
  // lstat examines the link itself, not its target, so the owner checked is whoever created the
  // entry.
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return st.st_uid == geteuid() || st.st_uid == 0;
}

std::optional<std::string> LinkTarget(const std::string& path) {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink does not terminate the text and truncates silently; a result that fills the whole
  // buffer may be cut off, so it is rejected.
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::vector<std::pair<long, std::string>> SimulatorPorts(const std::string& registryDir) {
  std::vector<std::pair<long, std::string>> found;
  for (const std::string& name : EntryNames(registryDir)) {
    const auto pid = Decimal(name);
    if (!pid || *pid <= 0) continue;
    // Signal 0 only tests whether the process exists. Only ESRCH skips the entry, so a live
    // process of another user (EPERM) still counts.
    if (kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) continue;
    const std::string entry = Join(registryDir, name);
    if (!TrustedEntry(entry)) continue;
    const auto target = LinkTarget(entry);
    // Relative targets such as "dev/null" are rejected.
    if (!target || target->front() != '/') continue;
    struct stat st {};
    // stat follows the target, which must be a character device now, not just when it was
    // registered.
    if (stat(target->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    found.emplace_back(*pid, *target);
  }
  // Sorting the (pid, path) pairs gives the process-id order ListPorts promises.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::string DefaultPortRegistryDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or empty XDG_RUNTIME_DIR both fall back to /tmp.
  const std::string base = (runtime != nullptr && runtime[0] != '\0') ? runtime : "/tmp";
  return Join(base, "inscribo-ports");
}

std::vector<ListedPort> ListPortEntries(const std::string& devDir,
                                        const std::string& registryDir) {
  std::vector<ListedPort> ports;
  // USB ports come first, with pid 0 marking them as not simulated.
  for (std::string& path : UsbPorts(devDir)) ports.push_back({std::move(path), 0});
  for (auto& [pid, path] : SimulatorPorts(registryDir)) ports.push_back({std::move(path), pid});
  return ports;
}

std::vector<std::string> ListPorts(const std::string& devDir, const std::string& registryDir) {
  std::vector<std::string> ports;
  for (ListedPort& port : ListPortEntries(devDir, registryDir)) ports.push_back(std::move(port.path));
  return ports;
}

std::vector<std::string> ListPorts() { return ListPorts("/dev", DefaultPortRegistryDir()); }

}  // namespace inscribo
