// What a careful user must know about an image file that the readers take
// without a word: the readers accept what the main window accepts (record
// checksums are not verified, text between records is skipped, addresses
// are 16 bits), so a damaged or unusual file can load quietly. This looks at
// the file's text on its own, line by line, and names what it finds:
//   - record checksums that do not match their record;
//   - characters that are not hex digits (in a record, or lines that are no
//     record at all);
//   - records shorter than their byte count;
//   - Intel HEX extended-address records (types 02 and 04), which the reader
//     ignores, so their data lands at the 16-bit address;
//   - data the device never receives: words below the device's first word
//     address (.DM), bytes past the five-digit variant's limit, records after
//     the end record or after the point where a .DM file's addresses stop
//     rising (the reader stops there);
//   - a missing end record, and an image without any data.
// Each kind is one warning with its count and first line number.
//
// Pure function; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/device_catalogue.h"

namespace inscribo {

// The warnings for the text of an image file read for `device` (Intel HEX,
// or word S-records for the word family), in a fixed order; empty for a
// clean file.
std::vector<std::string> ImageFileWarnings(std::string_view text, const DeviceRecord& device);

}  // namespace inscribo
