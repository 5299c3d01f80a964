#include "protocol/reply.h"

namespace inscribo {
namespace {

// The frame's text: the bytes before the first NUL.
std::string_view Text(std::string_view frame) {
  size_t nul = frame.find('\0');
  return nul == std::string_view::npos ? frame : frame.substr(0, nul);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The frame's text without the "#.." that closes it: the characters
// before its last '#' (the whole text when there is none).
std::string_view Body(std::string_view frame) {
  std::string_view text = Text(frame);
  const size_t hash = text.rfind('#');
  return hash == std::string_view::npos ? text : text.substr(0, hash);
}

// True when `count` characters from `pos` of `text` are all hex digits.
bool HexDigitsAt(std::string_view text, size_t pos, size_t count) {
  if (pos > text.size() || count > text.size() - pos) return false;
  for (size_t i = pos; i < pos + count; ++i) {
    if (HexDigit(text[i]) < 0) return false;
  }
  return true;
}

// The checksum's text: leading and trailing '$' and blanks removed.
std::string_view ChecksumText(std::string_view text) {
  auto trimmed = [](char c) { return c == '$' || c == ' '; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

// Up to `width` hex digits from `pos`; stops at the first non-digit.
uint32_t HexNumber(std::string_view text, size_t pos, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width && pos + i < text.size(); ++i) {
    int digit = HexDigit(text[pos + i]);
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

uint8_t ReplyHexAt(std::string_view frame, size_t pos) {
  return static_cast<uint8_t>(HexNumber(Text(frame), pos, 2));
}

uint8_t ReplyStatus(std::string_view frame) { return ReplyHexAt(frame, 1); }

uint8_t ReplyDataByte(std::string_view frame, size_t index) {
  return ReplyHexAt(frame, 4 + 2 * index);
}

std::string ReplyText(std::string_view frame) {
  std::string_view text = Text(frame);
  size_t hash = text.find('#');
  if (hash != std::string_view::npos) text = text.substr(0, hash);
  return std::string(text.substr(0, 22));
}

uint16_t ReplyChecksum(std::string_view frame) {
  return static_cast<uint16_t>(HexNumber(ChecksumText(Text(frame)), 0, 4));
}

bool ReplyHoldsHexAt(std::string_view frame, size_t pos) {
  return HexDigitsAt(Body(frame), pos, 2);
}

bool ReplyHoldsStatus(std::string_view frame) { return ReplyHoldsHexAt(frame, 1); }

bool ReplyHoldsData(std::string_view frame, size_t count) {
  const std::string_view body = Body(frame);
  return HexDigitsAt(body, 1, 2) && (count == 0 || HexDigitsAt(body, 4, 2 * count));
}

bool ReplyHoldsChecksum(std::string_view frame) {
  return HexDigitsAt(ChecksumText(Body(frame)), 0, 4);
}

}  // namespace inscribo
