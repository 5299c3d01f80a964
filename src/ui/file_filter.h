// The filter strings of the open and save file dialogs, in the form the
// dialogs are specified with: pairs of description and patterns separated by
// "|", patterns separated by ";", the whole ended by "||", for example
//   "hex Files(*.hex)|*.hex|All Files(*.*)|*.*||".
//
// Pure functions: safe from any thread. A malformed string (a description
// without patterns, empty patterns) yields the pairs that are complete; it
// never fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inscribo::ui {

struct FileFilter {
  std::string description;            // "hex Files(*.hex)"
  std::vector<std::string> patterns;  // {"*.hex"}
  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// Splits a filter string into its pairs. Blanks around patterns are dropped,
// and so is a trailing "," after a pattern ("*.dm,"): taken literally it
// would match no file name at all.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// True when `fileName` (the last path component) matches `pattern`, a
// wildcard with "*" and "?", compared without regard to case as the file
// dialogs do. "*.*" matches every name, also one without a dot.
bool MatchesPattern(std::string_view fileName, std::string_view pattern);

// True when `fileName` matches any pattern of `filter`.
bool MatchesFilter(std::string_view fileName, const FileFilter& filter);

}  // namespace inscribo::ui
