// The simulated chip kept between runs of a box (`pavlix-sim --state FILE`):
// its memory, its information space and its lock, for one catalogue row.
//
// Layout (all numbers little-endian):
//   "PXSIMST1"            8 bytes, the format and its version
//   row                   u32, the catalogue row (deviceId) of the chip
//   locked                u8, 0 or 1
//   memory size           u32, then that many bytes (Chip::bytes())
//   information size      u32, then that many bytes (Chip::infoSpace())
//   CRC-32                u32 over everything before it (IEEE, as zlib)
// A file that breaks any of this, or holds another row's chip, is damaged:
// it is reported, never half taken.
//
// Saving writes a temporary file in the same directory, flushes it and
// renames it over FILE, so FILE always holds a whole state, old or new.
// Plain functions; the caller guards the chip.
#pragma once

#include <string>
#include <string_view>

#include "sim/chip.h"

namespace inscribo::sim {

std::string EncodeChipState(const Chip& chip);

// Restores `chip` from `bytes`; false with `error` set (and the chip as it
// was) when they are not a whole state of a chip of the same row.
bool DecodeChipState(std::string_view bytes, Chip& chip, std::string* error);

enum class StateLoad { kLoaded, kMissing, kFailed };

// Reads FILE into `chip`: kMissing when there is no file yet (the chip is
// left as it is), kFailed with `error` ("state file F: ...") when the file
// cannot be read or is damaged.
StateLoad LoadChipState(const std::string& path, Chip& chip, std::string* error);

// Writes `encoded` (EncodeChipState) to FILE whole and atomically; false
// with `error` set when anything failed (FILE is then as it was).
bool SaveChipState(const std::string& path, std::string_view encoded, std::string* error);

}  // namespace inscribo::sim
