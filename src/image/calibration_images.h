// The calibration programs by calibration code 1..18 (built-in resource id,
// text format, file filter of the external choice) and the two ways of
// loading one into an image buffer: from the built-in resource, or from an
// Intel HEX file the operator chose. The choice between them (the
// "ExternalRingcal" option, the image-choice dialog, the open-file dialog)
// stays with the main window.
//
// Window thread or the calibration worker, while it owns the image.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/image_files.h"
#include "image/memory_image.h"
#include "image/resource_store.h"

namespace inscribo {

enum class CalibrationFormat { kIntelHex, kWordSRecord };

struct CalibrationImage {
  int code;
  int resourceId;
  CalibrationFormat format;
  const char* filter;  // open-file dialog filter for the external choice
};

inline constexpr int kCalibrationImageCount = 18;

// The image of `code`, or nullptr for a code outside 1..18.
const CalibrationImage* FindCalibrationImage(int code);

// The built-in branch: finds the resource of `code`; when there is none (or
// the code is unknown) nothing happens. Word mode reads it as word S-records
// into the word image and asks to show the image and its checksum; byte mode
// reads it as Intel HEX (two-digit addresses, no record limit, no format
// check) into `destination`, which is not cleared and not shown. Either sets
// imageEnd to the highest address read. `destination` is one of the image's
// byte arrays.
LoadResult ReadImageResource(MemoryImage& image, const ResourceStore& resources,
                             int code, std::span<uint8_t> destination);

// The external branch, after the operator chose `path`: reads it as Intel HEX
// (as the resource) into `destination` byte by byte, also for the word
// family, and sets imageEnd. An unreadable file gives "File Open Error" and
// loads nothing. No range check, nothing shown.
LoadResult ReadCalibrationFile(MemoryImage& image, const std::string& path,
                               std::span<uint8_t> destination);

}  // namespace inscribo
