/*
 * Builds PortDetails for each entry of the port list. Each entry whose simulatorPid is 0 is
 * matched against the by-id directory by resolving both to real paths, and its USB attributes are
 * read by walking up the sysfs device tree. Simulated boxes keep only their path and pid. Any
 * lookup that fails leaves its fields empty instead of reporting an error.
 */
#include "link/port_details.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "link/port_list.h"

namespace inscribo {
namespace {

namespace fs = std::filesystem;

// The first line of a small sysfs attribute file, or empty.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // getline already drops the '\n'; the loop then trims trailing '\r' and spaces, so "0403\n"
  // becomes "0403".
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath follows every symbolic link; a path that cannot be resolved gives an empty string,
  // which AddById takes as "no match".
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The USB device above the tty's device in sysfs: the nearest directory
// upwards that names a vendor and a product.
void AddUsbDetails(const PortDirectories& dirs, PortDetails& port) {
  const std::string name = fs::path(port.path).filename().string();
  std::error_code ec;
  // class/tty/NAME/device resolves to the tty's parent device, usually a USB interface such as
  // .../1-2/1-2:1.0, which has no ids of its own.
  fs::path at = fs::canonical(fs::path(dirs.sys) / "class" / "tty" / name / "device", ec);
  if (ec) return;
  const fs::path top = fs::canonical(dirs.sys, ec);
  // At most 8 steps up, stopping at the sysfs root or the filesystem root. Example: 1-2:1.0 has no
  // idVendor, so the walk moves to 1-2, where "0403" and "6001" give usbId "0403:6001".
  for (int depth = 0; depth < 8 && !ec && at != top && at.has_parent_path(); ++depth) {
    const std::string vendor = Attribute(at / "idVendor");
    const std::string product = Attribute(at / "idProduct");
    if (!vendor.empty() && !product.empty()) {
      port.usbId = vendor + ":" + product;
      port.product = Attribute(at / "product");
      port.manufacturer = Attribute(at / "manufacturer");
      return;
    }
    at = at.parent_path();
  }
}

void AddById(const PortDirectories& dirs, PortDetails& port) {
  const std::string target = RealPath(port.path);
  if (target.empty()) return;
  std::error_code ec;
  // With an error code, a missing by-id directory just gives no entries. The first link that
  // resolves to the same device wins, in whatever order the directory lists them.
  for (const fs::directory_entry& entry : fs::directory_iterator(dirs.byId, ec)) {
    if (RealPath(entry.path().string()) == target) {
      port.byId = entry.path().string();
      return;
    }
  }
}

}  // namespace

std::vector<PortDetails> DescribePorts(const PortDirectories& dirs) {
  // An empty registry falls back to the default directory, as PortDirectories documents.
  const std::string registry = dirs.registry.empty() ? DefaultPortRegistryDir() : dirs.registry;
  std::vector<PortDetails> ports;
  for (ListedPort& listed : ListPortEntries(dirs.dev, registry)) {
    PortDetails port;
    port.path = std::move(listed.path);
    port.simulatorPid = listed.simulatorPid;
    // A simulator's pseudo-terminal has no by-id link or USB parent, so the lookups are skipped.
    if (port.simulatorPid == 0) {
      AddById(dirs, port);
      AddUsbDetails(dirs, port);
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace inscribo
