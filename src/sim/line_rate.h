// Line settings of a serial terminal at arbitrary rates.
//
// The programmer models run at 500000, 250000 and 125000 bit/s, which have
// no classic speed constant, so the rate is read and set through the
// kernel's extended terminal settings. This is the only code that touches
// them. The functions are stateless and safe from any thread; a false or
// empty result means the descriptor is not a terminal or the call failed.
#pragma once

#include <cstdint>
#include <optional>

namespace inscribo::sim {

// The output line rate, in bit/s, currently set on the terminal `fd`.
std::optional<uint32_t> ReadLineRate(int fd);

// Raw 8N1 (no echo, no line editing, no output processing, no flow
// control) on `fd`; with `rate`, also that rate in both directions.
bool SetRawLine(int fd, std::optional<uint32_t> rate);

}  // namespace inscribo::sim
