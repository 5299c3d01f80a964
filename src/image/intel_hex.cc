/*
 * Reads Intel HEX text into a byte span and writes images back as Intel HEX. ReadIntelHexRecords
 * walks the records through TextCursor. It stores type-00 bytes that fall inside the span, tracks
 * the highest address covered, and flags byte 0 when it is not 0x02. It stops at the end record,
 * at the end of the text, or, for the five-digit variant, after 8192 records. FormatIntelHexImage
 * writes the whole range as 16-byte type-00 records built by FormatIntelHexRecord, then the end
 * record.
 */
#include "image/intel_hex.h"

#include <algorithm>
#include <cstdio>

#include "image/image_layout.h"
#include "image/text_cursor.h"

namespace inscribo {
namespace {

constexpr uint32_t kShortAddressRecords = 4096;  // variant: two-digit high part up to here
constexpr uint32_t kVariantRecordLimit = 8192;   // variant: records read at most

constexpr uint32_t kDataRecord = 0x00;
constexpr uint32_t kEndRecord = 0x01;

}  // namespace

IntelHexReadOutcome ReadIntelHexRecords(std::istream& in, std::span<uint8_t> destination,
                                        const IntelHexReadOptions& options) {
  detail::TextCursor text(in);
  IntelHexReadOutcome outcome;
  int64_t highest = 0;
  while (text.SkipPast(':')) {
    // The record is counted before its header is read, so the 4097th record is already read with
    // three high digits. For example, high 0xFFF and low 0x00 give address 0xFFF00.
    ++outcome.records;
    const uint32_t count = text.ReadHex(2).value;
    const int highDigits =
        options.fiveDigitVariant && outcome.records > kShortAddressRecords ? 3 : 2;
    const uint32_t high = text.ReadHex(highDigits).value;
    const uint32_t low = text.ReadHex(2).value;
    const uint32_t address = high * 256 + low;
    const uint32_t type = text.ReadHex(2).value;
    // The end record stops the loop before its data is read and before `highest` is updated.
    if (type == kEndRecord) {
      outcome.endRecordSeen = true;
      break;
    }
    if (options.fiveDigitVariant && outcome.records > kVariantRecordLimit) break;
    if (text.AtEnd()) break;

    // A record of count 0 covers nothing; signed arithmetic keeps it from
    // wrapping to a huge address.
    highest = std::max(highest, int64_t{address} + int64_t{count} - 1);
    for (uint32_t i = 0; i < count; ++i) {
      const detail::TextCursor::Field byte = text.ReadHex(2);
      if (byte.digits == 0) break;  // record cut short: store nothing invented
      const uint32_t at = address + i;
      if (options.formatCheck && at == 0 && byte.value != 0x02) outcome.formatFault = true;
      // Bytes of other record types, and addresses past the span, are read and skipped, but they
      // still count toward `highest`.
      if (type == kDataRecord && at < destination.size()) {
        destination[at] = static_cast<uint8_t>(byte.value);
      }
    }
    text.ReadHex(2);  // record checksum, not verified
  }
  outcome.highest = static_cast<uint32_t>(highest);
  return outcome;
}

std::string FormatIntelHexRecord(uint32_t address, const uint8_t* data, uint32_t count) {
  // Eight characters hold the longest field written, ":XX" or "XXXX", with its terminating NUL.
  char field[8];
  std::string record;
  record.reserve(11 + 2 * count);
  std::snprintf(field, sizeof field, ":%2.2X", count & 0xFFu);
  record += field;
  std::snprintf(field, sizeof field, "%4.4X", address & 0xFFFFu);
  record += field;
  record += "00";
  // Only the low byte of the sum matters. For 16 bytes 00..0F at address 0 the sum is 0x10 + 0x78
  // = 0x88, so the checksum is 0x100 - 0x88 = 0x78.
  uint32_t sum = count + (address >> 8) + address;
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(field, sizeof field, "%2.2X", static_cast<unsigned>(data[i]));
    record += field;
    sum += data[i];
  }
  std::snprintf(field, sizeof field, "%2.2X", (0x100u - (sum & 0xFFu)) & 0xFFu);
  record += field;
  return record;
}

std::string FormatIntelHexImage(const uint8_t* image, uint32_t deviceEnd) {
  std::string text;
  // Each full record is 43 characters (11 + 32) plus a newline, which is 44.
  text.reserve((deviceEnd / kIntelHexBytesPerRecord + 2) * 44);
  for (uint32_t a = 0; a < deviceEnd; a += kIntelHexBytesPerRecord) {
    // When deviceEnd is not a multiple of 16, the last record is shorter.
    const uint32_t n = std::min(kIntelHexBytesPerRecord, deviceEnd - a);
    text += FormatIntelHexRecord(a, image + a, n);
    text += '\n';
  }
  text += kIntelHexEndRecord;
  text += '\n';
  return text;
}

}  // namespace inscribo
