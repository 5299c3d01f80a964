#include "image/word_srecord.h"

#include <algorithm>
#include <cstdio>

#include "image/text_cursor.h"

namespace inscribo {

WordSRecordReadOutcome ReadWordSRecords(std::istream& in, MemoryImage& image) {
  detail::TextCursor text(in);
  WordSRecordReadOutcome outcome;
  bool first = true;  // only the first addressed record may sit at word 0
  while (text.SkipPast('S')) {
    // An "S" not followed by a type digit starts no record.
    const detail::TextCursor::Field type = text.ReadHex(1);
    if (type.digits == 0) continue;
    if (type.value == 9) break;
    if (type.value == 0) continue;
    text.ReadHex(2);  // count: one word per record whatever it says
    const detail::TextCursor::Field address = text.ReadHex(4);
    if (text.AtEnd()) break;
    const uint32_t w = address.value;
    if (w > outcome.highest) {
      outcome.highest = w;
    } else if (!(first && w == 0)) {
      break;  // addresses must rise
    }
    first = false;
    const detail::TextCursor::Field high = text.ReadHex(2);
    const detail::TextCursor::Field low = text.ReadHex(2);
    if (high.digits == 0 || low.digits == 0) continue;  // cut short: store nothing invented
    if (type.value == 1) {
      image.StoreWord(w, static_cast<uint16_t>(high.value * 256 + low.value));
      ++outcome.wordsStored;
    }
    text.ReadHex(1);  // first checksum digit; the rest is skipped with the gap
  }
  return outcome;
}

std::string FormatWordSRecord(uint32_t wordAddress, uint8_t high, uint8_t low) {
  const uint32_t a = wordAddress & 0xFFFFu;
  const uint32_t sum = 0x05u + (a >> 8) + (a & 0xFFu) + high + low;
  char record[32];
  std::snprintf(record, sizeof record, "S105%4.4x%2.2X%2.2X%2.2X", a,
                static_cast<unsigned>(high), static_cast<unsigned>(low),
                static_cast<unsigned>(~sum & 0xFFu));
  return record;
}

std::string FormatWordSRecordImage(const uint8_t* wordImageBytes, uint32_t deviceEnd) {
  const uint32_t end = std::min(deviceEnd, kImageWords);
  std::string text;
  text.reserve((end > kFirstWordAddress ? end - kFirstWordAddress : 0) * 16 + 48);
  text += kSRecordHeader;
  text += "\r\n";
  for (uint32_t w = kFirstWordAddress; w < end; ++w) {
    text += FormatWordSRecord(w, wordImageBytes[2 * w], wordImageBytes[2 * w + 1]);
    text += "\r\n";
  }
  text += kSRecordTrailer;
  text += "\r\n";
  text += kSRecordEnd;
  text += "\r\n";
  return text;
}

}  // namespace inscribo
