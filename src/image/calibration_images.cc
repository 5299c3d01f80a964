/*
 * Maps a calibration code to its table entry and loads that calibration program into an image,
 * either from the resource store or from a chosen file. ReadImageResource looks up the entry's
 * resource text. It reads that text as word S-records when image.wordMode is set, else as Intel
 * HEX into the caller's buffer. ReadCalibrationFile reads any chosen file as Intel HEX. Neither
 * loader blanks the buffer first, and each returns before touching imageEnd when it finds nothing
 * to read.
 */
#include "image/calibration_images.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/intel_hex.h"
#include "image/word_srecord.h"

namespace inscribo {
namespace {

constexpr CalibrationFormat kHex = CalibrationFormat::kIntelHex;
constexpr CalibrationFormat kWord = CalibrationFormat::kWordSRecord;

constexpr const char kQz300Filter[] =
    "QZ300 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||";

// Entry n sits at index n - 1, which FindCalibrationImage relies on, so the rows must stay in code
// order. Codes 3, 14 and 15 share one filter.
constexpr CalibrationImage kCalibrationImages[kCalibrationImageCount] = {
    {1, 182, kHex, "QZ3.x Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {2, 183, kHex, "QZ3.2H Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {3, 189, kHex, kQz300Filter},
    {4, 200, kHex, "Zeph1.0 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {5, 212, kWord, "QZ500 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {6, 213, kWord, "HALDOR200 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {7, 214, kWord, "QZ400 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {8, 215, kWord, "QZ600 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {9, 216, kHex, "KoRIN230 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {10, 217, kWord, "QZ700 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {11, 218, kHex, "QZ2.0 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {12, 191, kHex, "QZ300K Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {13, 192, kHex, "QZ300SB Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {14, 188, kHex, kQz300Filter},
    {15, 190, kHex, kQz300Filter},
    {16, 193, kHex, "QZ300H Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {17, 231, kHex, "QZ300M Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
    {18, 230, kHex, "QZ800 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
};

// Calibration programs are read without the image-file extras: plain
// two-digit addresses, no record limit, no format check.
constexpr IntelHexReadOptions kCalibrationHexOptions{};

}  // namespace

const CalibrationImage* FindCalibrationImage(int code) {
  // Codes 0, 19 and negatives give nullptr before any index is formed.
  if (code < 1 || code > kCalibrationImageCount) return nullptr;
  return &kCalibrationImages[code - 1];
}

LoadResult ReadImageResource(MemoryImage& image, const ResourceStore& resources,
                             int code, std::span<uint8_t> destination) {
  LoadResult result;
  const CalibrationImage* calibration = FindCalibrationImage(code);
  if (calibration == nullptr) return result;
  const std::optional<std::string> text = resources.Find(calibration->resourceId);
  if (!text) return result;
  std::istringstream in(*text);
  // The choice of reader follows image.wordMode, not the entry's format field. In word mode the
  // S-records are read through the image itself.
  if (image.wordMode) {
    image.imageEnd = ReadWordSRecords(in, image).highest;
    result.showImage = true;
    result.showChecksum = true;
    return result;
  }
  // Byte mode returns the default result, so nothing is asked to be shown.
  image.imageEnd = ReadIntelHexRecords(in, destination, kCalibrationHexOptions).highest;
  return result;
}

LoadResult ReadCalibrationFile(MemoryImage& image, const std::string& path,
                               std::span<uint8_t> destination) {
  LoadResult result;
  std::error_code ec;
  std::ifstream in;
  // The error_code overload keeps a missing path from throwing. A directory or other non-regular
  // path leaves the stream closed and takes the error branch.
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    result.message = "File Open Error";
    return result;
  }
  image.imageEnd = ReadIntelHexRecords(in, destination, kCalibrationHexOptions).highest;
  return result;
}

}  // namespace inscribo
