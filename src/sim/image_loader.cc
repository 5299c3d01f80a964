/*
 * Loads a chip image from text into the chip's memory: Intel HEX for byte-organised chips and
 * S-records for word-organised ones, chosen in LoadImageText. Both parsers first check every line
 * and collect the data records as address and byte-vector writes. Only when the whole text is
 * valid do they apply those writes with Overwrite, so a rejected file leaves the chip as it was.
 * Errors name the line by its number in the text, and LoadImageFile reads the file, caps its size
 * and prefixes the path.
 */
#include "sim/image_loader.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace inscribo::sim {
namespace {

// 4 MiB, checked after each 64 KiB read, so any larger file is refused.
constexpr size_t kMaxFileSize = 4 << 20;

struct Line {
  std::string_view text;
  int number;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines are numbered as they appear, blank ones included, so error numbers match the file.
    // Trailing CR, spaces and tabs and leading blanks are trimmed, and lines left empty are
    // dropped.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty()) lines.push_back({line, number});
  }
  return lines;
}

bool HexPairs(std::string_view digits, std::vector<uint8_t>* out) {
  // Needs an even number of digits. out is cleared first, and on failure it may hold the bytes
  // parsed before the bad pair.
  if (digits.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    uint8_t v = 0;
    auto [end, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
    if (ec != std::errc() || end != digits.data() + i + 2) return false;
    out->push_back(v);
  }
  return true;
}

LoadResult Fail(int line, const std::string& what) {
  return {false, "line " + std::to_string(line) + ": " + what};
}

std::string Hex4(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

}  // namespace

LoadResult LoadIntelHex(std::string_view text, Chip* chip) {
  const uint32_t end = chip->row().deviceEnd();
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
  uint32_t upper = 0;
  bool ended = false;
  std::vector<uint8_t> rec;
  for (const Line& line : SplitLines(text)) {
    if (ended) return Fail(line.number, "text after the end-of-file record");
    if (line.text[0] != ':') return Fail(line.number, "a record must start with ':'");
    // A record is count, address high, address low, type, the count data bytes and a checksum, so
    // it has 5 + count bytes. Lines are never empty here, so text[0] exists.
    if (!HexPairs(line.text.substr(1), &rec) || rec.size() < 5) {
      return Fail(line.number, "not a record of hex digit pairs");
    }
    if (rec.size() != 5u + rec[0]) return Fail(line.number, "the count does not match the record length");
    uint8_t sum = 0;
    // The checksum makes the byte sum of the whole record 0 modulo 256. ":0100000000FF" sums 0x01
    // + 0x00 + 0x00 + 0x00 + 0x00 + 0xFF = 0x100.
    for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return Fail(line.number, "checksum mismatch");
    const uint32_t offset = (rec[1] << 8) | rec[2];
    const uint8_t type = rec[3];
    std::vector<uint8_t> data(rec.begin() + 4, rec.end() - 1);
    switch (type) {
      case 0x00: {
        // The 64-bit sum keeps the base plus the offset from wrapping, and the record's last byte
        // must still lie below deviceEnd().
        const uint64_t first = uint64_t{upper} + offset;
        if (first + data.size() > end) {
          return Fail(line.number, "data at " + Hex4(static_cast<uint32_t>(first)) +
                                       " lie outside the device (end " + Hex4(end) + ")");
        }
        writes.emplace_back(static_cast<uint32_t>(first), std::move(data));
        break;
      }
      // Only marks the end: any later non-blank line is an error, while a file without this record
      // still loads.
      case 0x01: ended = true; break;
      case 0x02:
      case 0x04:
        if (data.size() != 2) return Fail(line.number, "an extended address needs two bytes");
        // Type 02 shifts its value left by 4 and type 04 by 16, so type 04 with data 0001 sets the
        // base to 0x10000. The base applies to every later data record until it is replaced.
        upper = static_cast<uint32_t>((data[0] << 8) | data[1]) << (type == 0x02 ? 4 : 16);
        break;
      case 0x03:
      case 0x05: break;  // start addresses mean nothing to a chip image
      default: return Fail(line.number, "unknown record type");
    }
  }
  for (const auto& [address, data] : writes) chip->Overwrite(address, data);
  return {true, ""};
}

LoadResult LoadWordSRecords(std::string_view text, Chip* chip) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;
  bool ended = false;
  std::vector<uint8_t> rec;
  for (const Line& line : SplitLines(text)) {
    if (ended) return Fail(line.number, "text after the end record");
    if (line.text.size() < 2 || line.text[0] != 'S') return Fail(line.number, "a record must start with 'S'");
    const char type = line.text[1];
    if (!HexPairs(line.text.substr(2), &rec) || rec.size() < 4) {
      return Fail(line.number, "not a record of hex digit pairs");
    }
    // An S-record's count covers the address, data and checksum bytes, so the record is 1 + count
    // bytes long. The count, two address bytes and the checksum must all be present.
    if (rec.size() != 1u + rec[0]) return Fail(line.number, "the count does not match the record length");
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < rec.size(); ++i) sum = static_cast<uint8_t>(sum + rec[i]);
    // The checksum is the ones' complement of the low byte of the sum of all the bytes before it.
    if (static_cast<uint8_t>(~sum) != rec.back()) return Fail(line.number, "checksum mismatch");
    // S0 records are checked and then skipped, and an S9 record only ends the file.
    if (type == '0') continue;
    if (type == '9') {
      ended = true;
      continue;
    }
    if (type != '1') return Fail(line.number, "only S0, S1 and S9 records belong in a word file");
    // S1 addresses count words, so the data goes to byte offset 2 * word; word 0x0800, for
    // example, goes to 0x1000. The data must stay within kWordSpace words.
    const uint32_t word = (rec[1] << 8) | rec[2];
    std::vector<uint8_t> data(rec.begin() + 3, rec.end() - 1);
    if (data.size() % 2 != 0) return Fail(line.number, "a word record carries whole words");
    if (word + data.size() / 2 > kWordSpace) return Fail(line.number, "words past the word space");
    writes.emplace_back(2 * word, std::move(data));
  }
  for (const auto& [offset, data] : writes) chip->Overwrite(offset, data);
  return {true, ""};
}

LoadResult LoadImageText(std::string_view text, Chip* chip) {
  return chip->wordFamily() ? LoadWordSRecords(text, chip) : LoadIntelHex(text, chip);
}

LoadResult LoadImageFile(const std::string& path, Chip* chip) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, "cannot open " + path};
  std::string text;
  char buf[65536];
  // The last short read fails the stream but leaves gcount nonzero, so its bytes are still
  // appended.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileSize) return {false, path + " is too large for a chip image"};
  }
  LoadResult r = LoadImageText(text, chip);
  if (!r.ok) r.error = path + ": " + r.error;
  return r;
}

}  // namespace inscribo::sim
