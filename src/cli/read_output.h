// Where `inscribo-cli read` puts the image it read, and in what form:
//   - Intel HEX, as the window's Save writes it (".DM" word S-records for
//     the word family): the whole device range, ".hex" (or ".DM") added to
//     OUTFILE unless it already ends with it, in any case ("chip" becomes
//     "chip.hex", "chip.HEX" stays, "chip.bin" becomes "chip.bin.hex");
//   - raw binary with --format bin: the device range byte for byte (the
//     word family: each word high byte first, from its first word address),
//     written under OUTFILE exactly;
//   - standard output for OUTFILE "-", in either form.
// A file is replaced only once the whole image has been written, and it is
// checked before the chip is touched, so that a read never ends with an
// image it cannot keep.
//
// Pure functions and file checks; window thread for the image.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/memory_image.h"

namespace inscribo::cli {

enum class ReadFormat { kHex, kBin };

// "hex" or "bin"; nothing for any other text.
std::optional<ReadFormat> ParseReadFormat(std::string_view text);

struct ReadTarget {
  bool toStandardOutput = false;
  std::string path;  // the file written (extension added), when not standard output
  ReadFormat format = ReadFormat::kHex;
};

ReadTarget ReadTargetFor(const std::string& outFile, ReadFormat format, bool wordFamily);

// Empty when a file can be written at `path` (replacing one that is there);
// otherwise why not. Creates and changes nothing.
std::string WhyNotWritable(const std::string& path);

// The image read in `format`: the text Save writes, or the raw bytes.
std::string ImageBytes(const MemoryImage& image, ReadFormat format);

}  // namespace inscribo::cli
