/*
 * Reads and rewrites INI-style profile text as a string. SplitLines cuts the text into lines and
 * records each line's ending, and Parse classifies each line as a section header, a key line or
 * other. FindSection and FindKey use that to locate the first matching header and key, ignoring
 * ASCII case. FindProfileValue trims the value, unquotes it and fits it to the buffer size.
 * SetProfileValue returns a new text that changes only the key line, or inserts the key or
 * section, and keeps every other byte and line end. IsStorableProfileEntry rejects entries that
 * Parse would read back differently, and ParseProfileInt turns a value into an int with
 * saturation.
 */
#include "app/profile_text.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace inscribo {
namespace {

// No '\n' is needed because lines are split on it first; '\r' is included so a stray carriage
// return at either end is trimmed.
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  // An all-blank or empty input gives an empty view.
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Folds only ASCII letters; all other bytes, including multi-byte characters, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line of the text: [begin, contentEnd) is the content, [contentEnd, end)
// its line end ("\r\n", "\n" or nothing for a last line without one).
struct Line {
  size_t begin;
  size_t contentEnd;
  size_t end;
};

// Empty text gives no lines, and a final "\n" adds no empty last line. For example, "x\r\ny" gives
// {0,1,3} and {3,4,4}; the second line has no line end.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.size()});
      break;
    }
    size_t contentEnd = nl;
    // The guard skips the check for an empty line such as a lone "\n", where there is no byte
    // before the newline.
    if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
    lines.push_back({pos, contentEnd, nl + 1});
    pos = nl + 1;
  }
  return lines;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, untrimmed text after "="
};

ParsedLine Parse(std::string_view text, const Line& line) {
  std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
  // The kByteOrderMark bytes are stripped only at the very start of the text, so a header on the
  // first line is still recognised.
  if (line.begin == 0 && content.starts_with(kByteOrderMark)) {
    content.remove_prefix(kByteOrderMark.size());
  }
  const std::string_view trimmed = Trim(content);
  ParsedLine parsed;
  // ';' starts a comment only as the first non-blank character; elsewhere it stays part of the
  // value.
  if (trimmed.empty() || trimmed.front() == ';') return parsed;
  if (trimmed.front() == '[') {
    const size_t close = trimmed.find(']');
    // A '[' line without ']' counts as neither section nor key, even if it contains '='; text
    // after ']' is ignored.
    if (close == std::string_view::npos) return parsed;
    parsed.kind = LineKind::kSection;
    parsed.name = Trim(trimmed.substr(1, close - 1));
    return parsed;
  }
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return parsed;
  parsed.kind = LineKind::kKey;
  parsed.name = Trim(trimmed.substr(0, eq));
  // The value is left untrimmed here; FindProfileValue trims it, and SetProfileValue does not use
  // it.
  parsed.value = trimmed.substr(eq + 1);
  return parsed;
}

// Where a section lies in the line list: its header line and the first line
// after it that belongs to the next section (or the line count).
struct SectionSpan {
  size_t header;
  size_t end;
};

// The first matching header wins, so lookups never reach a later header with the same name. Lines
// before the first header belong to no section.
std::optional<SectionSpan> FindSection(std::string_view text,
                                       const std::vector<Line>& lines,
                                       std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine p = Parse(text, lines[i]);
    if (p.kind != LineKind::kSection || !EqualsIgnoringCase(p.name, section)) {
      continue;
    }
    size_t end = i + 1;
    // The span ends at the next header of any name, so nested or repeated sections cut it short.
    while (end < lines.size() && Parse(text, lines[end]).kind != LineKind::kSection) {
      ++end;
    }
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(std::string_view text, const std::vector<Line>& lines,
                              const SectionSpan& span, std::string_view key) {
  // Only the first line with a matching key counts; later duplicates are never read or changed.
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const ParsedLine p = Parse(text, lines[i]);
    if (p.kind == LineKind::kKey && EqualsIgnoringCase(p.name, key)) return i;
  }
  return std::nullopt;
}

// The first terminated line decides the line end used for inserted lines; text with no line end at
// all gets "\n".
std::string_view DefaultLineEnd(std::string_view text, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (line.end > line.contentEnd) {
      return text.substr(line.contentEnd, line.end - line.contentEnd);
    }
  }
  return "\n";
}

}  // namespace

std::string FitProfileBuffer(std::string_view value) {
  constexpr size_t kMax = kProfileBufferSize - 1;
  // Keeps at most kProfileBufferSize - 1 bytes, leaving room for a terminator in a fixed buffer of
  // that size.
  if (value.size() <= kMax) return std::string(value);
  size_t cut = kMax;
  // Step back over continuation bytes so that a multi-byte character is
  // either kept whole or dropped whole.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut));
}

std::optional<std::string> FindProfileValue(std::string_view text,
                                            std::string_view section,
                                            std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const std::optional<SectionSpan> span = FindSection(text, lines, section);
  if (!span) return std::nullopt;
  const std::optional<size_t> at = FindKey(text, lines, *span, key);
  if (!at) return std::nullopt;
  std::string_view value = Trim(Parse(text, lines[*at]).value);
  // Quotes are removed only when the value has at least two bytes and opens and closes with the
  // same quote character: "'a'" gives "a", while a lone quote or "'a\"" stays as it is. Blanks
  // inside the quotes remain.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return FitProfileBuffer(value);
}

// Reads leading blanks, one sign and then digits, stopping at the first other byte. "12abc" gives
// 12, and empty or non-numeric text gives 0.
int ParseProfileInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && kBlanks.find(value[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  int64_t magnitude = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    // Capping at INT_MAX + 1 keeps long digit runs from overflowing int64. It also lets
    // "-2147483648", and anything more negative, come out as INT_MIN; positive values at the cap
    // become INT_MAX below.
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) {
      magnitude = static_cast<int64_t>(INT_MAX) + 1;  // saturated; stays small
    }
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX) return INT_MAX;
  return static_cast<int>(signedValue);
}

bool IsStorableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value) {
  constexpr std::string_view kLineBreaks = "\r\n";
  auto hasBreak = [&](std::string_view s) {
    return s.find_first_of(kLineBreaks) != std::string_view::npos;
  };
  // A line break in any part would split the entry across lines when written.
  if (hasBreak(section) || hasBreak(key) || hasBreak(value)) return false;
  const std::string_view trimmedSection = Trim(section);
  // A ']' would end the header early when read back, and an all-blank name would trim to empty.
  if (trimmedSection.empty() || section.find(']') != std::string_view::npos) {
    return false;
  }
  const std::string_view trimmedKey = Trim(key);
  if (trimmedKey.empty() || key.find('=') != std::string_view::npos) return false;
  // A key containing '=' would be split at that '='. A key starting with '[' would read back as a
  // header, and one starting with ';' as a comment.
  return trimmedKey.front() != '[' && trimmedKey.front() != ';';
}

std::string SetProfileValue(std::string_view text, std::string_view section,
                            std::string_view key, std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view eol = DefaultLineEnd(text, lines);
  const std::optional<SectionSpan> span = FindSection(text, lines, section);

  if (!span) {
    std::string out(text);
    if (!lines.empty()) {
      const Line& last = lines.back();
      // A last line without a line end gets one first, so the new header starts on a line of its
      // own.
      if (last.end == last.contentEnd) out.append(eol);
      // A non-blank last line is followed by an empty line to separate the new section; empty text
      // gets only "[section]" and the key line.
      if (!Trim(text.substr(last.begin, last.contentEnd - last.begin)).empty()) {
        out.append(eol);
      }
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
  }

  if (const std::optional<size_t> at = FindKey(text, lines, *span, key)) {
    const Line& line = lines[*at];
    const std::string_view storedKey = Parse(text, line).name;
    std::string out(text.substr(0, line.begin));
    // The stored spelling of the key is kept, and the original line end and everything after it
    // are copied unchanged. Indentation and blanks around '=' on that line are not kept.
    out.append(storedKey).append("=").append(value);
    out.append(text.substr(line.contentEnd));
    return out;
  }

  // A new key goes after the section's last non-blank line, so that blank
  // lines separating it from the next section stay where they are.
  size_t after = span->header;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    const Line& line = lines[i];
    if (!Trim(text.substr(line.begin, line.contentEnd - line.begin)).empty()) after = i;
  }
  const Line& prev = lines[after];
  std::string out(text.substr(0, prev.end));
  // When the chosen line is the last one and has no line end, one is added before the new key.
  if (prev.end == prev.contentEnd) out.append(eol);
  out.append(key).append("=").append(value).append(eol);
  out.append(text.substr(prev.end));
  return out;
}

}  // namespace inscribo
