/*
 * Loads an image file into a MemoryImage and saves one back, reporting through LoadResult and
 * SaveResult instead of acting itself. ReadCurrentFile picks the Intel HEX or word S-record reader
 * by image.wordMode. Both readers open only regular files and refuse a path marking the other
 * format. Both also blank the image when the highest address read passes the device end. Saving
 * appends the default extension when it is missing and writes the whole device range through
 * ReplaceFileContents.
 */
#include "image/image_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/intel_hex.h"
#include "image/replace_file.h"
#include "image/word_srecord.h"

namespace inscribo {
namespace {

constexpr int kFiveDigitDevice = 38;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Opens `path` for reading when it names a regular file (following links).
bool OpenRegularFile(const std::string& path, std::ifstream& in) {
  // The error_code overload makes a missing or unreadable path return false instead of throwing.
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  in.open(path, std::ios::binary);
  return in.is_open();
}

// The families whose operators are asked whether to end after a load that
// fails the format check.
bool AsksFormatQuestion(uint8_t family) {
  switch (family) {
    case 0x10: case 0x11: case 0x12: case 0x15: case 0x17: case 0x18:
      return true;
    default:
      return false;
  }
}

// For example, first 0 and deviceEnd 0x8000 give "0x0000~0x7FFF": the last address is one below
// the end.
std::string RangeMessage(uint32_t first, uint32_t deviceEnd) {
  char text[80];
  std::snprintf(text, sizeof text, "Adderss Range must fit to 0x%4.4X~0x%4.4X.",
                static_cast<unsigned>(first), static_cast<unsigned>(deviceEnd - 1));
  return text;
}

void BlankForDevice(MemoryImage& image) { image.ResetForDevice(image.device()); }

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

bool UsesFiveDigitHexAddresses(const DeviceRecord& device) {
  return device.deviceId == kFiveDigitDevice;
}

LoadResult ReadIntelHexFile(MemoryImage& image, const std::string& path,
                            const ImageLoadSettings& settings, FormatWarningOnce& warning) {
  LoadResult result;
  // imageEnd is zeroed first, so every early return below leaves the image marked empty.
  image.imageEnd = 0;
  std::ifstream in;
  if (!OpenRegularFile(path, in)) {
    if (settings.initialised) result.message = "File Open Error#2 : " + path;
    result.clearFilePath = true;
    return result;
  }
  // A path containing ".dm" or ".DM" anywhere gives FAIL and returnFlag false before m_Image is
  // filled or read.
  if (Contains(path, ".dm") || Contains(path, ".DM")) {
    result.resultDisplay = "FAIL";
    result.returnFlag = false;
    return result;
  }
  result.resultDisplay = "LOAD";
  const DeviceRecord& device = image.device();
  // The buffer is filled before reading, so every byte the file does not name holds the family's
  // blank value.
  image.m_Image.fill(device::blankValue(device));

  IntelHexReadOptions options;
  options.fiveDigitVariant = UsesFiveDigitHexAddresses(device);
  options.formatCheck = settings.hexFormatCheck;
  const IntelHexReadOutcome outcome = ReadIntelHexRecords(in, image.m_Image, options);

  // highest is the last address written, so it must be below deviceEnd: with deviceEnd 0x8000, a
  // byte at 0x8000 fails. The image is then blanked and imageEnd stays 0.
  if (outcome.highest >= image.deviceEnd()) {
    result.message = RangeMessage(0x0000, image.deviceEnd());
    result.refreshForDevice = true;
    BlankForDevice(image);
    return result;
  }
  image.imageEnd = outcome.highest;
  result.showImage = true;
  result.showChecksum = true;
  // Take runs only when the format check failed, so loads without a fault keep the once-per-run
  // chance. A fault for a family outside AsksFormatQuestion still uses it up.
  if (outcome.formatFault && warning.Take()) {
    result.askFormatQuestion = AsksFormatQuestion(device.familyCode);
  }
  return result;
}

LoadResult ReadWordSRecordFile(MemoryImage& image, const std::string& path,
                               const ImageLoadSettings& settings) {
  LoadResult result;
  image.imageEnd = 0;
  std::ifstream in;
  if (!OpenRegularFile(path, in)) {
    if (settings.initialised) result.message = "File Open Error#1";
    result.clearFilePath = true;
    return result;
  }
  // For the word family, a path containing ".hex" or ".HEX" is refused the same way.
  if (Contains(path, ".hex") || Contains(path, ".HEX")) {
    result.resultDisplay = "FAIL";
    result.returnFlag = false;
    return result;
  }
  result.resultDisplay = "LOAD";
  // There is no blank fill here: words the file does not name keep the values the image already
  // had.
  const WordSRecordReadOutcome outcome = ReadWordSRecords(in, image);
  if (outcome.highest >= image.deviceEnd()) {
    result.message = RangeMessage(kFirstWordAddress, image.deviceEnd());
    result.refreshForDevice = true;
    BlankForDevice(image);
    return result;
  }
  image.imageEnd = outcome.highest;
  result.showImage = true;
  result.showChecksum = true;
  return result;
}

LoadResult ReadCurrentFile(MemoryImage& image, const std::string& path,
                           const ImageLoadSettings& settings, FormatWarningOnce& warning) {
  if (image.wordMode) return ReadWordSRecordFile(image, path, settings);
  return ReadIntelHexFile(image, path, settings, warning);
}

LoadResult LoadCurrentFile(MemoryImage& image, const DeviceRecord& device,
                           const std::string& path, const ImageLoadSettings& settings,
                           FormatWarningOnce& warning) {
  image.ResetForDevice(device);
  return ReadCurrentFile(image, path, settings, warning);
}

std::string SaveNameWithExtension(const std::string& path, const std::string& extension) {
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // Compares the path's last extension.size() characters without regard to case. The size test
  // keeps path.end() - extension.size() inside the string. "IMAGE.HEX" stays as it is, and "image"
  // becomes "image.hex".
  if (path.size() >= extension.size() &&
      std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                 [&](char a, char b) { return lower(a) == lower(b); })) {
    return path;
  }
  return path + extension;
}

SaveResult WriteImageFile(const MemoryImage& image, const std::string& path) {
  SaveResult result;
  // Path and file name are set before any check, so a refused or failed write still reports them.
  result.filePath = path;
  result.fileName = FileNameOf(path);
  if (image.imageEnd == 0) {
    result.message = kNoDataMessage;
    return result;
  }
  const std::string text =
      image.wordMode
          ? FormatWordSRecordImage(image.m_WordImageBytes.data(), image.deviceEnd())
          : FormatIntelHexImage(image.m_Image.data(),
                                std::min(image.deviceEnd(), kImageBytes));
  std::string error;
  if (!ReplaceFileContents(path, text, error)) {
    result.message = "File Save Error : " + path + "\n" + error;
    return result;
  }
  result.saved = true;
  return result;
}

SaveResult SaveImageFile(const MemoryImage& image, const std::string& chosenPath) {
  SaveResult result =
      WriteImageFile(image, SaveNameWithExtension(chosenPath, image.wordMode ? ".DM" : ".hex"));
  // fileName is the name as chosen, without the appended extension: choosing "image" writes
  // "image.hex" but reports "image".
  result.fileName = FileNameOf(chosenPath);
  return result;
}

}  // namespace inscribo
