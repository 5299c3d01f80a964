// The list of ports the operator can choose from: the USB virtual serial
// ports (ttyUSB by number, then ttyACM by number; built-in ttyS ports are not
// boxes and are left out), then the ports of running simulated boxes.
//
// A simulated box registers itself in the registry directory with a symbolic
// link named by its decimal process id whose target is its pseudo-terminal's
// device path. Entries of processes that have ended, targets that are not
// (or no longer) character devices, and links made by another user are
// ignored, so that no other user can slip a path into the list.
//
// Stateless; safe from any thread. Unreadable directories give no entries.
#pragma once

#include <string>
#include <vector>

namespace inscribo {

// ${XDG_RUNTIME_DIR:-/tmp}/inscribo-ports
std::string DefaultPortRegistryDir();

// One entry of the list: its device path, and for a simulated box the
// process id of the simulator that registered it (0 for a USB port).
struct ListedPort {
  std::string path;
  long simulatorPid = 0;
};

// The list with what is known of each entry, in the order of ListPorts.
std::vector<ListedPort> ListPortEntries(const std::string& devDir, const std::string& registryDir);

// Full device paths, USB ports of `devDir` first, then registered simulator
// ports in process-id order.
std::vector<std::string> ListPorts(const std::string& devDir, const std::string& registryDir);

// ListPorts("/dev", DefaultPortRegistryDir()).
std::vector<std::string> ListPorts();

}  // namespace inscribo
