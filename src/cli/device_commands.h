// The listing commands: the device catalogue and the serial ports. Called
// through the command table only.
#pragma once

#include "cli/cli.h"

namespace inscribo::cli {

// "devices": one header line naming the catalogue fields, then the 71 rows in
// table order, tab-separated, numbers in decimal.
int RunDevices(const Invocation& call);

// "ports": the port list as the window offers it, one port a line with its
// by-id name, USB ids and product text (tab-separated, '-' for unknown), or
// with --json one JSON array of objects.
int RunPorts(const Invocation& call);

}  // namespace inscribo::cli
