#include "cli/json_text.h"

#include <cstdint>
#include <cstdio>

namespace inscribo::cli {
namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  size_t length = 0;
  uint32_t least = 0;
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For C3
  // A9 the code is 0x03 << 6 | 0x29 = 0xE9, which is not below 0x80, so the length is 2.
  uint32_t code = first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), UTF-16 surrogates, and code
  // points past U+10FFFF such as F4 90 80 80.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    const size_t length = Utf8Length(text);
    // Only the first byte is replaced and skipped, and the scan resumes at the next byte, so each
    // bad byte yields one U+FFFD.
    if (length == 0) {
      out += "\\ufffd";
      text.remove_prefix(1);
      continue;
    }
    if (length > 1) {
      out.append(text.substr(0, length));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

JsonObject& JsonObject::Field(std::string_view key, std::string_view json) {
  // The comma goes before every field but the first.
  if (!fields_.empty()) fields_ += ',';
  fields_ += JsonString(key);
  fields_ += ':';
  fields_ += json;
  return *this;
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
  return Field(key, JsonString(value));
}

JsonObject& JsonObject::MaybeString(std::string_view key, const std::optional<std::string>& value) {
  return value ? String(key, std::string_view(*value)) : Null(key);
}

JsonObject& JsonObject::Integer(std::string_view key, long long value) {
  return Field(key, std::to_string(value));
}

JsonObject& JsonObject::Number(std::string_view key, double value, int decimals) {
  char text[64];
  // Fixed notation with `decimals` digits: 1.5 with 2 gives 1.50.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return Field(key, text);
}

JsonObject& JsonObject::Boolean(std::string_view key, bool value) {
  return Field(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(std::string_view key) { return Field(key, "null"); }

JsonObject& JsonObject::Strings(std::string_view key, const std::vector<std::string>& values) {
  std::vector<std::string> quoted;
  for (const std::string& value : values) quoted.push_back(JsonString(value));
  return Field(key, JsonArray(quoted));
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  return Field(key, json);
}

std::string JsonArray(const std::vector<std::string>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += values[i];
  }
  return out + "]";
}

}  // namespace inscribo::cli
