// Character-by-character reading of an image text (a file or a resource) for
// the record readers. Internal to the image library.
//
// Hex fields are read the way the record formats lay them out, a fixed number
// of characters each, with two guarantees for damaged text: a character that
// is not a hexadecimal digit ends the number there and is left unread (so the
// next search for a record start can find it), and the end of the text ends
// every field. A reader built on this therefore always advances or stops.
//
// Not thread-safe; one reader owns a cursor for one pass over one text.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>

namespace inscribo::detail {

class TextCursor {
 public:
  explicit TextCursor(std::istream& in) : buf_(in.rdbuf()) {}

  bool AtEnd() { return buf_ == nullptr || Peek() < 0; }
  // Next character without taking it, or -1 at the end.
  int Peek() {
    if (buf_ == nullptr) return -1;
    const auto c = buf_->sgetc();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
  }
  // Takes the next character, or returns -1 at the end.
  int Get() {
    if (buf_ == nullptr) return -1;
    const auto c = buf_->sbumpc();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
  }
  // Skips to just past the next `start` character; false at the end.
  bool SkipPast(char start) {
    for (int c = Get(); c >= 0; c = Get()) {
      if (c == static_cast<unsigned char>(start)) return true;
    }
    return false;
  }

  struct Field {
    uint32_t value = 0;
    int digits = 0;  // digits actually read, 0..width
  };
  // Reads up to `width` hex digits (either case).
  Field ReadHex(int width) {
    Field field;
    while (field.digits < width) {
      const int digit = HexValue(Peek());
      if (digit < 0) break;
      Get();
      field.value = field.value * 16 + static_cast<uint32_t>(digit);
      ++field.digits;
    }
    return field;
  }

  static int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  }

 private:
  std::streambuf* buf_;
};

}  // namespace inscribo::detail
