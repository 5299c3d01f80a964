// Commands about the device catalogue. Called through the command table only.
#pragma once

#include "cli/cli.h"

namespace inscribo::cli {

// "devices": one header line naming the catalogue fields, then the 71 rows in
// table order, tab-separated, numbers in decimal.
int RunDevices(const Invocation& call);

}  // namespace inscribo::cli
