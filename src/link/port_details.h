// What the system knows about each port of the port list, for an operator
// choosing among several boxes (`inscribo-cli ports`): the stable name
// under /dev/serial/by-id that udev gives a USB serial port (the same box
// keeps it whatever ttyUSB number it gets), the USB vendor and product ids
// and the product and maker texts the device reports (from sysfs), and for
// a simulated box the process id of its simulator.
//
// The sysfs and by-id readers take their directories as parameters, so that
// tests can build a small tree of their own. Stateless; safe from any thread.
// What cannot be found stays empty.
#pragma once

#include <string>
#include <vector>

namespace inscribo {

struct PortDetails {
  std::string path;          // as the port list gives it
  std::string byId;          // /dev/serial/by-id/... pointing at it, or empty
  std::string usbId;         // "0403:6001", or empty
  std::string product;       // the USB product text, or empty
  std::string manufacturer;  // the USB maker text, or empty
  long simulatorPid = 0;     // a simulated box: its simulator's process id
};

struct PortDirectories {
  std::string dev = "/dev";
  std::string sys = "/sys";
  std::string byId = "/dev/serial/by-id";
  std::string registry;  // empty: DefaultPortRegistryDir()
};

// The port list (port_list.h) with the details of each entry.
std::vector<PortDetails> DescribePorts(const PortDirectories& dirs = {});

}  // namespace inscribo
