/*
 * Decides where and in what form a chip read is written, and produces its bytes. ParseReadFormat
 * maps "hex" or "bin" to a format. ReadTargetFor turns the output name into a target: standard
 * output, or a path whose extension depends on the format and the device family. WhyNotWritable
 * checks that target before the chip is touched. ImageBytes renders the image read from the
 * device.
 */
#include "cli/read_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "image/image_files.h"
#include "image/image_layout.h"
#include "image/intel_hex.h"
#include "image/word_srecord.h"

namespace inscribo::cli {

std::optional<ReadFormat> ParseReadFormat(std::string_view text) {
  if (text == "hex") return ReadFormat::kHex;
  if (text == "bin") return ReadFormat::kBin;
  // Any other spelling, including different case, is not a format.
  return std::nullopt;
}

ReadTarget ReadTargetFor(const std::string& outFile, ReadFormat format, bool wordFamily) {
  ReadTarget target;
  target.format = format;
  if (outFile == "-") {
    target.toStandardOutput = true;
  } else if (format == ReadFormat::kBin) {
    target.path = outFile;
  } else {
    target.path = SaveNameWithExtension(outFile, wordFamily ? ".DM" : ".hex");
  }
  return target;
}

// Returns an empty string when the path can be written, otherwise a reason. A bare name such as
// "out.hex" has an empty parent and is checked against ".".
std::string WhyNotWritable(const std::string& path) {
  struct stat st {};
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string directory = parent.empty() ? std::string(".") : parent.string();
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  // The file is replaced by a rename in its directory.
  if (::stat(directory.c_str(), &st) != 0) {
    return errno == ENOENT ? "no such directory" : std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "not a directory: " + directory;
  // Write permission lets a file be created or renamed in the directory; search (execute)
  // permission is needed to reach it.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    return std::string(std::strerror(errno)) + ": " + directory;
  }
  return {};
}

std::string ImageBytes(const MemoryImage& image, ReadFormat format) {
  const uint32_t deviceEnd = image.deviceEnd();
  if (image.wordMode) {
    const uint32_t end = std::min(deviceEnd, kImageWords);
    if (format == ReadFormat::kHex) {
      return FormatWordSRecordImage(image.m_WordImageBytes.data(), deviceEnd);
    }
    // The binary word image starts at kFirstWordAddress, two bytes per word; clamping `first` to
    // `end` keeps the length from going negative.
    const uint32_t first = std::min(kFirstWordAddress, end);
    return std::string(reinterpret_cast<const char*>(image.m_WordImageBytes.data()) + 2 * first,
                       2 * static_cast<size_t>(end - first));
  }
  // The byte image is cut at the smaller of the device's end and the buffer size.
  const uint32_t end = std::min(deviceEnd, kImageBytes);
  if (format == ReadFormat::kHex) return FormatIntelHexImage(image.m_Image.data(), end);
  return std::string(reinterpret_cast<const char*>(image.m_Image.data()), end);
}

}  // namespace inscribo::cli
