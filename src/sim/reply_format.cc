/*
 * Builds the box's reply frames as strings of upper-case hex digits closed by "#OK", one function
 * per frame layout, all sharing AppendHexByte and the same terminator. Each call starts from an
 * empty or fixed prefix and keeps no state, so calls are independent of one another.
 */
#include "sim/reply_format.h"

namespace inscribo::sim {
namespace {
constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::string_view kEnd = "#OK";
}  // namespace

void AppendHexByte(std::string* out, uint8_t value) {
  *out += kHex[value >> 4];
  *out += kHex[value & 0x0F];
}

std::string StatusReply(uint8_t status) { return DataReply(status, {}); }

std::string DataReply(uint8_t status, std::span<const uint8_t> data) {
  std::string out = "$";
  AppendHexByte(&out, status);
  out += ':';
  for (uint8_t b : data) AppendHexByte(&out, b);
  out += kEnd;
  return out;
}

std::string ModeReply(int mode, uint8_t result) {
  std::string out = "$00:";
  // Only the low four bits of mode are sent, as one digit: a mode of 18 goes out as '2'.
  out += kHex[mode & 0x0F];
  AppendHexByte(&out, result);
  out += kEnd;
  return out;
}

std::string ChecksumReply(uint16_t sum) {
  std::string out = "$";
  AppendHexByte(&out, static_cast<uint8_t>(sum >> 8));
  AppendHexByte(&out, static_cast<uint8_t>(sum));
  out += kEnd;
  return out;
}

std::string TextReply(std::string_view text) {
  std::string out(text);
  out += kEnd;
  return out;
}

std::string BareDataReply(std::span<const uint8_t> data) {
  std::string out;
  for (uint8_t b : data) AppendHexByte(&out, b);
  out += kEnd;
  return out;
}

}  // namespace inscribo::sim
