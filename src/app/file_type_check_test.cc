/*
 * Runs FileTypeFits in both modes over a table of paths, including a path holding both markers,
 * mixed case and an empty path.
 */
#include "app/file_type_check.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

TEST(FileTypeCheckTest, PathKindAgainstTheDeviceKind) {
  struct Case {
    const char* path;
    bool fitsBytes;
    bool fitsWords;
  };
  // ".Hex" matches neither case form, so it fits both modes, as does "".
  const Case cases[] = {
      {"/img/main.hex", true, false},
      {"/img/main.HEX", true, false},
      {"/img/main.DM", false, true},
      {"/img/main.dm", false, true},
      // ".DM" is looked for first, anywhere in the path.
      {"/img/a.dm/main.hex", false, true},
      {"/img/main.Hex", true, true},
      {"/img/main.bin", true, true},
      {"", true, true},
  };
  for (const Case& c : cases) {
    // fitsBytes is the answer with wordMode false; fitsWords is the answer with wordMode true.
    EXPECT_EQ(FileTypeFits(c.path, false), c.fitsBytes) << c.path;
    EXPECT_EQ(FileTypeFits(c.path, true), c.fitsWords) << c.path;
  }
  EXPECT_STREQ(kInappropriateFileMessage, "Selected file is inappropriate. ");
}

}  // namespace
}  // namespace inscribo
