// The private-profile (INI) text format: finding a value in the text of a
// settings file and changing one value in it, with the reading rules of the
// platform's profile functions. Pure functions on strings, no I/O; safe from
// any thread.
//
// The format, as read here:
//   - a line whose first non-blank character is "[" and which holds a "]"
//     starts a section; its name is the text between them, blanks trimmed;
//   - a line whose first non-blank character is ";" is a comment;
//   - any other line with "=" is a key line: key before the first "=", value
//     after it, blanks trimmed on both; lines before the first section and
//     lines without "=" are ignored;
//   - section and key names match without regard to ASCII case; when a name
//     occurs twice, the first section and the first key in it count;
//   - a UTF-8 byte-order mark at the start of the text is ignored;
//   - lines end in "\r\n" or "\n"; the last line may have no line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inscribo {

// Size of the buffer a text value is read into, terminator included: a value
// keeps at most kProfileBufferSize - 1 bytes.
inline constexpr size_t kProfileBufferSize = 1024;

// The value of `key` in `section` as the platform hands it to the caller:
// blanks trimmed, one pair of matching surrounding quotes (" or ') removed,
// cut to fit the buffer. Empty optional when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view text,
                                            std::string_view section,
                                            std::string_view key);

// `value` cut to kProfileBufferSize - 1 bytes. The cut never splits a UTF-8
// sequence, so the result may be a few bytes shorter.
std::string FitProfileBuffer(std::string_view value);

// A profile value read as an integer: optional leading blanks, an optional
// "+" or "-", then decimal digits up to the first character that is not one.
// Text without digits there reads as 0 ("abc" -> 0, " 12x" -> 12,
// "07" -> 7). Values beyond the range of int saturate at INT_MIN / INT_MAX.
int ParseProfileInt(std::string_view value);

// True when `section`, `key` and `value` can be stored without changing the
// structure of the file: no line breaks anywhere, a non-empty key without
// "=" that does not start a section or a comment, a non-empty section
// name without "]".
bool IsStorableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value);

// `text` with `key` in `section` set to `value`. Every other line is kept
// byte for byte. An existing key line becomes "<key as stored>=<value>" with
// its own line end; a new key is added after the last non-blank line of the
// section; a missing section is appended at the end after a blank line.
// New lines use the line end of the first line that has one ("\n" in a text
// without line ends). The caller checks IsStorableProfileEntry first.
std::string SetProfileValue(std::string_view text, std::string_view section,
                            std::string_view key, std::string_view value);

}  // namespace inscribo
