// Word S-record text (".DM" files and the word-family calibration images):
// one 16-bit word per data record at a word address. The reader shared by the
// file and resource loaders, and the writer used by Save for the word family.
//
// Records: "S" type(1) count(2) address(4) data(4) checksum(2). Type 9 ends
// the text, type 0 is skipped, type 1 stores its word, other types are read
// like data but not stored. The count is not used: one word per record.
// Addresses must rise: a record whose address is not above the highest so far
// ends the text; only the first record may be at word 0 (the highest address
// is still 0 then), a second one at 0 ends the text. Text between records is
// skipped up to the next "S". A non-hex character ends the number it is found
// in; the end of the text ends the reading. Word addresses have four digits,
// so every store falls inside the word image.
//
// Pure functions on streams and buffers; safe from any thread on distinct data.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "image/memory_image.h"

namespace inscribo {

struct WordSRecordReadOutcome {
  uint32_t highest = 0;  // highest word address of a record read, 0 when none
  uint32_t wordsStored = 0;
};

// Reads records into both word forms of `image` (m_WordImageBytes and
// m_WordImage). Words the text does not name are left as they are.
WordSRecordReadOutcome ReadWordSRecords(std::istream& in, MemoryImage& image);

// One data record without line end: "S105", the address as four lower-case
// digits, the word and the checksum as upper-case digits.
std::string FormatWordSRecord(uint32_t wordAddress, uint8_t high, uint8_t low);

// The text Save writes for the word device: the header record, one data
// record per word from 0x1000 up to deviceEnd - 1 taken from `wordImageBytes`
// (high byte first), "S1030800f4" and "S9030000FC"; every line ends in
// carriage return and line feed. `deviceEnd` is at most 0x10000.
std::string FormatWordSRecordImage(const uint8_t* wordImageBytes, uint32_t deviceEnd);

}  // namespace inscribo
