// The chip the command line names with --device (or --sim-device): a
// catalogue name as `devices` lists it; a name that matches one row when
// case is ignored ("qz3xxk"); or a row number ("59"), as pavlix-sim takes
// it. Anything else is refused with the nearest names.
//
// Pure functions over the constant catalogue; safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace inscribo::cli {

struct DeviceLookup {
  std::optional<int> row;  // the catalogue row, when found
  std::string error;       // otherwise why not, with a suggestion
};

DeviceLookup FindDevice(const std::string& text);

}  // namespace inscribo::cli
