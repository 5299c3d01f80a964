// The little JSON the command line writes for --json: one object of named
// fields, in the order they are added. Strings are escaped as JSON asks
// (quotes, backslashes, control characters), and bytes that are not UTF-8
// (a file name in another encoding) become U+FFFD, so the text is always
// valid JSON.
//
// Plain values; not shared between threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inscribo::cli {

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view value);
  // The value, or null when there is none.
  JsonObject& MaybeString(std::string_view key, const std::optional<std::string>& value);
  JsonObject& Integer(std::string_view key, long long value);
  JsonObject& Number(std::string_view key, double value, int decimals);
  JsonObject& Boolean(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Strings(std::string_view key, const std::vector<std::string>& values);
  // A value already written as JSON (an object or an array).
  JsonObject& Raw(std::string_view key, std::string_view json);

  // "{...}" on one line.
  std::string Text() const { return "{" + fields_ + "}"; }

 private:
  JsonObject& Field(std::string_view key, std::string_view json);
  std::string fields_;
};

// "[a,b,...]" of values already written as JSON.
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace inscribo::cli
