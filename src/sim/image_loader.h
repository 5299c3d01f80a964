// Preloads the simulated chip from an image file's text: Intel HEX for the
// byte-organised chips, ".DM" word S-records (one 16-bit word per record, at
// a word address, high byte first) for the word-organised family.
//
// The readers check every record (characters, length, checksum, address
// range) and change nothing when the text is bad: the result then names the
// line and what is wrong. Pure functions over a Chip the caller owns.
#pragma once

#include <string>
#include <string_view>

#include "sim/chip.h"

namespace inscribo::sim {

struct LoadResult {
  bool ok = false;
  std::string error;  // "line N: ..." when not ok
};

LoadResult LoadIntelHex(std::string_view text, Chip* chip);
LoadResult LoadWordSRecords(std::string_view text, Chip* chip);
// Picks the reader by the chip's organisation.
LoadResult LoadImageText(std::string_view text, Chip* chip);
// Reads the file (at most 4 MiB) and loads it.
LoadResult LoadImageFile(const std::string& path, Chip* chip);

}  // namespace inscribo::sim
