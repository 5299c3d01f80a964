/*
 * Tests the parser on the dialogs' filter strings and on malformed ones, and tests wildcard
 * matching for case, anchoring at the end of the name, "?" and "*.*".
 */
#include "ui/file_filter.h"

#include <gtest/gtest.h>

namespace inscribo::ui {
namespace {

TEST(FileFilterTest, ParsesTheDialogsFilterStrings) {
  struct Case {
    // In "A| *.a ; ;*.b |B|" the pair "B" has only an empty pattern field, so just "A" survives.
    const char* filter;
    std::vector<FileFilter> expected;
  } cases[] = {
      {"hex Files(*.hex)|*.hex|All Files(*.*)|*.*||",
       {{"hex Files(*.hex)", {"*.hex"}}, {"All Files(*.*)", {"*.*"}}}},
      {"DM Files(*.DM)|*.DM|All Files(*.*)|*.*||",
       {{"DM Files(*.DM)", {"*.DM"}}, {"All Files(*.*)", {"*.*"}}}},
      {"hex Files(*.ihex,*.hex)|*.ihex;*.hex|All Files(*.*)|*.*||",
       {{"hex Files(*.ihex,*.hex)", {"*.ihex", "*.hex"}}, {"All Files(*.*)", {"*.*"}}}},
      // A stray comma after the last pattern would otherwise match nothing.
      {"hex Files(*.ihex,*.hex,*.rom,*.bin,*.DM,*.dm)|*.ihex;*.hex;*.rom;*.bin;*.DM;*.dm,|"
       "All Files(*.*)|*.*||",
       {{"hex Files(*.ihex,*.hex,*.rom,*.bin,*.DM,*.dm)",
         {"*.ihex", "*.hex", "*.rom", "*.bin", "*.DM", "*.dm"}},
        {"All Files(*.*)", {"*.*"}}}},
      // Malformed: no terminator, a description without patterns, nothing.
      {"Text|*.txt", {{"Text", {"*.txt"}}}},
      {"Text||", {}},
      {"", {}},
      {"A| *.a ; ;*.b |B|", {{"A", {"*.a", "*.b"}}}},
  };
  for (const Case& c : cases) {
    // The filter string labels a failing case.
    EXPECT_EQ(ParseFileFilter(c.filter), c.expected) << c.filter;
  }
}

// "image.hex.bak" and "image.hexa" show that the pattern must reach the end of the name. "ab.b"
// shows that "?" takes exactly one character.
TEST(FileFilterTest, MatchesNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"image.hex", "*.hex", true},     {"IMAGE.HEX", "*.hex", true},
      {"image.DM", "*.dm", true},       {"image.hex.bak", "*.hex", false},
      {"hex", "*.hex", false},          {"README", "*.*", true},
      {"a.b", "?.b", true},             {"ab.b", "?.b", false},
      {"x.ihex", "*.hex", false},       {"image.hexa", "*.hex", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
  // "chip.Dm" matches even though neither pattern has that spelling, because case is ignored.
  FileFilter dm{"DM", {"*.DM", "*.dm"}};
  EXPECT_TRUE(MatchesFilter("chip.Dm", dm));
  EXPECT_FALSE(MatchesFilter("chip.hex", dm));
}

}  // namespace
}  // namespace inscribo::ui
