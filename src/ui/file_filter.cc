/*
 * Parses "|"-separated file-dialog filter strings into description and pattern pairs, and matches
 * file names against those wildcard patterns without regard to case. ParseFileFilter splits the
 * string into fields, takes them two at a time, and cleans each ";"-separated pattern.
 * MatchesFilter tries every pattern through MatchesPattern, which accepts "*" and "*.*" before
 * reaching the backtracking matcher.
 */
#include "ui/file_filter.h"

#include <cctype>

namespace inscribo::ui {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Always yields at least one part; adjacent separators give empty parts, so "a||" splits into "a",
// "", "".
std::vector<std::string_view> Split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// The cast to unsigned char keeps bytes above 127 out of tolower's negative, undefined range.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool Match(std::string_view name, std::string_view pattern) {
  // Iterative wildcard match with one backtrack point for the last "*".
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars were skipped above, so "a*" matches "a".
  return p == pattern.size();
}

}  // namespace

std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  // The terminating "||" leaves empty fields at the end; a pair needs both.
  std::vector<std::string_view> fields = Split(filter, '|');
  std::vector<FileFilter> result;
  // Requiring i+1 drops a final description that has no pattern field.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    std::string_view description = fields[i];
    // An empty description, as after "||", ends parsing.
    if (description.empty()) break;
    FileFilter f;
    f.description = std::string(description);
    for (std::string_view pattern : Split(fields[i + 1], ';')) {
      pattern = Trim(pattern);
      while (!pattern.empty() && pattern.back() == ',') pattern.remove_suffix(1);
      if (!pattern.empty()) f.patterns.emplace_back(pattern);
    }
    // A pair whose patterns are all blank is skipped, and the pairs after it are still read.
    if (f.patterns.empty()) continue;
    result.push_back(std::move(f));
  }
  return result;
}

bool MatchesPattern(std::string_view fileName, std::string_view pattern) {
  // "*.*" is accepted outright, because Match would demand a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(fileName, pattern);
}

bool MatchesFilter(std::string_view fileName, const FileFilter& filter) {
  for (const std::string& p : filter.patterns) {
    if (MatchesPattern(fileName, p)) return true;
  }
  return false;
}

}  // namespace inscribo::ui
