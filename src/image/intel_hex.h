// Intel HEX text: the record reader shared by the image-file, resource and
// external calibration-file readers, and the writer used by Save for the
// byte-organised devices.
//
// Records: ":" count(2) address(4) type(2) data(2 per byte) checksum(2).
// Only type 00 stores bytes, type 01 ends the text, any other type is read and
// dropped; addresses are 16 bits (extended-address records change nothing).
// Record checksums are not verified. Text between records is skipped up to
// the next ":". A non-hex character ends the number it is found in; a data
// byte without any digit cuts its record short; the end of the text ends the
// reading. Nothing is ever stored outside the destination.
//
// Pure functions on streams and buffers; safe from any thread on distinct data.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <string>

namespace inscribo {

struct IntelHexReadOptions {
  // The variant of catalogue id 38: from the 4097th record on the address
  // high part has three digits (five-digit addresses), and the reading ends
  // at the 8193rd record.
  bool fiveDigitVariant = false;
  // Note a format fault when a record puts a byte other than 0x02 at
  // address 0 (any record type).
  bool formatCheck = false;
};

struct IntelHexReadOutcome {
  // Highest address covered by a record other than the end record, by its
  // count (address + count - 1, whatever its type); 0 when there is none.
  uint32_t highest = 0;
  bool formatFault = false;
  // Records met, the end record included when it was reached.
  uint32_t records = 0;
  bool endRecordSeen = false;
};

// Reads records until the end record, the variant's record limit or the end
// of the text, storing type-00 bytes into `destination` at their addresses
// (addresses beyond it are read but not stored). `destination` is not cleared.
IntelHexReadOutcome ReadIntelHexRecords(std::istream& in, std::span<uint8_t> destination,
                                        const IntelHexReadOptions& options);

// One data record without line end: ":" count address "00" data checksum,
// upper-case digits. `count` is 0..255 and `address` 0..0xFFFF.
std::string FormatIntelHexRecord(uint32_t address, const uint8_t* data, uint32_t count);

// The text Save writes for a byte device: records of 16 bytes (a shorter last
// one) covering addresses 0 .. deviceEnd - 1 of `image`, each ended by a line
// feed, then ":00000001FF" and a line feed. `image` must hold deviceEnd bytes.
std::string FormatIntelHexImage(const uint8_t* image, uint32_t deviceEnd);

}  // namespace inscribo
