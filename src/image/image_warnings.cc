/*
 * Scans the text of an image file, independently of the readers, and turns what it finds into
 * warning sentences. ImageFileWarnings chooses IntelHexFindings or WordSRecordFindings by device
 * family. Both walk the lines through ForEachLine and fill one Findings, whose Tallies count the
 * lines of each kind and keep the first line number. Each nonzero tally then becomes one sentence,
 * in a fixed order. The missing-end and no-data warnings come last.
 */
#include "image/image_warnings.h"

#include <cstdint>

#include "image/image_files.h"
#include "image/image_layout.h"

namespace inscribo {
namespace {

// This is the same switch point as in ReadIntelHexRecords: records are counted from 1, so the
// 4097th record onward has a three-digit high address part.
constexpr uint32_t kShortAddressRecords = 4096;  // five-digit variant: records before it

// One kind of finding: how many lines, and the first of them.
struct Tally {
  uint32_t count = 0;
  uint32_t firstLine = 0;
  void Add(uint32_t line) {
    // The post-increment tests the old count, so only the first finding records its line.
    if (count++ == 0) firstLine = line;
  }
};

struct Findings {
  Tally checksum, notHex, length, extended, outside, afterEnd;
  bool records = false;  // any record met
  bool endSeen = false;
  uint64_t dataUnits = 0;  // bytes or words the device receives
};

// Returns -1 for a character that is not a hex digit. Callers use this both as a test and as the
// digit's value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool AllHex(std::string_view digits) {
  for (char c : digits) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

// Pairs of hex digits as bytes; the caller checked that they are hex.
std::vector<uint8_t> Bytes(std::string_view digits) {
  std::vector<uint8_t> bytes;
  // An odd final digit is dropped: five digits give two bytes.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
  }
  return bytes;
}

// Calls `line(number, text)` for every line, line ends and trailing blanks
// taken off.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& line) {
  uint32_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    while (!current.empty() &&
           (current.back() == '\r' || current.back() == ' ' || current.back() == '\t')) {
      current.remove_suffix(1);
    }
    line(number, current);
  }
}

void IntelHexFindings(std::string_view text, const DeviceRecord& device, Findings& f) {
  const bool variant = UsesFiveDigitHexAddresses(device);
  uint32_t records = 0;
  ForEachLine(text, [&](uint32_t number, std::string_view line) {
    // Empty lines are skipped without a finding. A line that does not start with ':' is counted as
    // not hex, even after the end record.
    if (line.empty()) return;
    if (line.front() != ':') {
      f.notHex.Add(number);
      return;
    }
    if (f.endSeen) {
      f.afterEnd.Add(number);
      return;
    }
    f.records = true;
    // Only ':' records before the end record are counted, so the variant switch happens at the
    // same record as in the reader.
    ++records;
    const std::string_view digits = line.substr(1);
    if (!AllHex(digits)) {
      f.notHex.Add(number);
      return;
    }
    // A variant record has count(2), address(5), type(2), data and checksum(2), which is 11 + 2 *
    // count digits and always odd. For example ":01FFF0000AB00" has 13 digits, address 0xFFF00,
    // and 0xFFF00 + 1 > kImageBytes, so it is counted as outside. Checksums are not checked here.
    if (variant && records > kShortAddressRecords) {
      // count(2), a five-digit address, type(2), data, checksum(2): outside
      // the standard, so only its length and reach are looked at.
      if (digits.size() < 11 || digits.size() % 2 == 0) {
        f.length.Add(number);
        return;
      }
      const uint32_t count = HexValue(digits[0]) * 16u + HexValue(digits[1]);
      uint32_t address = 0;
      for (size_t i = 2; i < 7; ++i) address = address * 16 + HexValue(digits[i]);
      const uint32_t type = HexValue(digits[7]) * 16u + HexValue(digits[8]);
      if (digits.size() != 11 + 2 * count) f.length.Add(number);
      if (type == 0x01) f.endSeen = true;
      if (type != 0x00) return;
      if (address + count > kImageBytes) f.outside.Add(number);
      f.dataUnits += count;
      return;
    }
    // A standard record needs at least count, address(2), type and checksum: 5 bytes, or 10
    // digits.
    if (digits.size() % 2 != 0 || digits.size() < 10) {
      f.length.Add(number);
      return;
    }
    const std::vector<uint8_t> bytes = Bytes(digits);
    const uint32_t count = bytes[0];
    if (bytes.size() != count + 5u) {
      f.length.Add(number);
      return;
    }
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // All the bytes, checksum included, must add up to 0 mod 256. For example ":00000001FF" gives
    // 0x01 + 0xFF = 0x100.
    if ((sum & 0xFF) != 0) f.checksum.Add(number);
    const uint8_t type = bytes[3];
    if (type == 0x00) f.dataUnits += count;
    if (type == 0x01) f.endSeen = true;
    // An upper address of 0 changes nothing; any other would move the data.
    if ((type == 0x02 || type == 0x04) && count == 2 && (bytes[4] != 0 || bytes[5] != 0)) {
      f.extended.Add(number);
    }
  });
}

// The .DM scanner: S-record type digit, then byte count, a 16-bit word address, data and checksum.
// It marks `stopped` at S9 or at the first address that does not rise, and after that it only
// notes data records and S9.
void WordSRecordFindings(std::string_view text, const DeviceRecord& device, Findings& f) {
  bool stopped = false;  // the reader has stopped: end record or falling address
  bool first = true;
  uint32_t highest = 0;
  ForEachLine(text, [&](uint32_t number, std::string_view line) {
    if (line.empty()) return;
    if (line.front() != 'S' || line.size() < 2 || HexValue(line[1]) < 0) {
      f.notHex.Add(number);
      return;
    }
    const int type = HexValue(line[1]);
    const std::string_view digits = line.substr(2);
    if (!AllHex(digits)) {
      f.notHex.Add(number);
      return;
    }
    const std::vector<uint8_t> bytes = Bytes(digits);
    // Count ≥ 5 means two address bytes, at least one two-byte word and a checksum. So the
    // trailer's count of 03 is not a data record.
    const bool dataRecord = type == 1 && bytes.size() >= 5 && bytes[0] >= 5;
    if (stopped) {
      if (dataRecord) f.afterEnd.Add(number);
      if (type == 9) f.endSeen = true;
      return;
    }
    f.records = true;
    if (type == 9) {
      f.endSeen = true;
      stopped = true;
      return;
    }
    // S0 header records are skipped without any checks.
    if (type == 0) return;
    // The count byte equals the number of bytes after it. For "S10510000203E5" the bytes are 05 10
    // 00 02 03 E5: six bytes, which is 5 + 1.
    if (digits.size() % 2 != 0 || bytes.empty() || bytes.size() != bytes[0] + 1u) {
      f.length.Add(number);
      return;
    }
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The bytes sum to 0xFF mod 256. For the record above, 05+10+00+02+03+E5 = 0xFF.
    if ((sum & 0xFF) != 0xFF) f.checksum.Add(number);
    if (bytes.size() < 3) return;
    const uint32_t word = bytes[1] * 256u + bytes[2];
    // Addresses must strictly rise. Since `highest` starts at 0, the first record alone may be at
    // address 0. The trailer's 0x0800 falls below the earlier data and so stops the scan.
    if (word > highest) {
      highest = word;
    } else if (!(first && word == 0)) {
      // Addresses must rise: the reader ends here (the trailer Save writes,
      // a record without data, ends it on purpose).
      stopped = true;
      if (dataRecord) f.afterEnd.Add(number);
      return;
    }
    first = false;
    if (!dataRecord) return;
    // Each data record in range adds one to dataUnits, whatever its word count; only zero matters
    // to the no-data warning.
    if (word < kFirstWordAddress || word >= device.deviceEnd()) {
      f.outside.Add(number);
    } else {
      ++f.dataUnits;
    }
  });
}

std::string OnLines(const Tally& tally) {
  return " on " + std::to_string(tally.count) + (tally.count == 1 ? " line" : " lines") +
         " (first: line " + std::to_string(tally.firstLine) + ")";
}

}  // namespace

std::vector<std::string> ImageFileWarnings(std::string_view text, const DeviceRecord& device) {
  Findings f;
  if (device::isWordFamily(device)) {
    WordSRecordFindings(text, device, f);
  } else {
    IntelHexFindings(text, device, f);
  }
  std::vector<std::string> warnings;
  const auto add = [&](const Tally& tally, const std::string& what) {
    if (tally.count > 0) warnings.push_back(what + OnLines(tally));
  };
  add(f.checksum, "record checksum wrong");
  add(f.notHex, "characters that are not hex digits");
  add(f.length, "record length does not match its byte count");
  add(f.extended,
      "extended-address record ignored (its data is taken at 16-bit addresses)");
  add(f.outside, "data outside the device dropped");
  add(f.afterEnd, "records after the end of the file's data ignored");
  // Needs at least one record, so an empty text gives only the no-data warning.
  if (f.records && !f.endSeen) warnings.push_back("no end record: the file may be cut short");
  if (f.dataUnits == 0) warnings.push_back("the image holds no data");
  return warnings;
}

}  // namespace inscribo
