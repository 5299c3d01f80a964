/*
 * Tests ShortenPath on sample paths, then RecentPaths against a real settings file in a temporary
 * directory. Seed writes the file text directly and loads it, so memory and file start out equal.
 * Stored reads the five keys back through the same SettingsFile, so every check compares the list
 * in memory with what actually reached the file.
 */
#include "app/recent_paths.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using List = RecentPaths::List;

// Paths of three-byte characters: 20 characters (48 bytes) and 21.
#define KO "\xEC\x9D\xB4"
// At 48 bytes this is over the limit in bytes, so staying unshortened shows that characters are
// counted.
constexpr const char* kKorean20 = "/" KO KO KO KO KO KO KO "/" KO KO KO KO KO KO KO ".hex";
// There are only two slashes, so the tail is the whole path after the head "/".
constexpr const char* kKorean21 = "/" KO KO KO KO KO KO KO KO "/" KO KO KO KO KO KO KO ".hex";
#undef KO

TEST(ShortenPath, DisplayForms) {
  struct Case {
    const char* path;
    std::string want;
  };
  // "/home/ann/fw/abcd.hex" has 21 characters; its third slash from the end is the one before
  // "ann", giving "/ ... /ann/fw/abcd.hex".
  const Case cases[] = {
      {"", ""},
      {"/home/ann/fw/a.hex", "/home/ann/fw/a.hex"},
      // 20 characters stay, 21 are shortened.
      {"/home/ann/fw/abc.hex", "/home/ann/fw/abc.hex"},
      {"/home/ann/fw/abcd.hex", "/ ... /ann/fw/abcd.hex"},
      {"/home/ann/boards/rev2/fw/main.hex", "/ ... /rev2/fw/main.hex"},
      {"images/boards/rev2/fw/main.hex", "images/ ... /rev2/fw/main.hex"},
      // No separator: empty head, whole path as tail.
      {"a_rather_long_image_name.hex", " ... a_rather_long_image_name.hex"},
      // Fewer than three separators: the whole path as tail.
      {"images/a_rather_long_name.hex", "images/ ... images/a_rather_long_name.hex"},
      {"/images/a_rather_long_name.hex", "/ ... /images/a_rather_long_name.hex"},
      // Exactly three: the tail starts at the first one.
      {"/images/boards/long_name.hex", "/ ... /images/boards/long_name.hex"},
      // Characters count, not bytes.
      {kKorean20, kKorean20},
      {kKorean21, "/ ... " + std::string(kKorean21)},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenPath(c.path), c.want) << c.path;
}

class RecentPathsTest : public ::testing::Test {
 protected:
  // The five stored keys in order, as written in the file.
  List Stored() const {
    List stored;
    for (int n = 0; n < kRecentPathCount; ++n) {
      stored[n] = settings.ReadString(RecentPathKey(n), "<missing>");
    }
    return stored;
  }
  // Every line ends in "\n"; later rewrites keep that line end.
  void Seed(const List& paths) {
    std::string text = "[CInscriboDlg]\n";
    for (int n = 0; n < kRecentPathCount; ++n) {
      text += RecentPathKey(n) + "=" + paths[n] + "\n";
    }
    WriteFileBytes(settings.path(), text);
    recent.LoadRecentPaths(settings);
  }

  TempDir dir;
  // The file does not exist until the first write.
  SettingsFile settings{dir.File("Pavlix_Manager.ini")};
  RecentPaths recent;
};

TEST_F(RecentPathsTest, LoadsTrimmedPathsAndTheirDisplayForms) {
  // With no file at all, every key reads as "" and so does every display form.
  recent.LoadRecentPaths(settings);
  EXPECT_EQ(recent.fullPaths(), List{});
  EXPECT_EQ(recent.displayForms(), List{});

  // This uses CRLF line ends, blanks around a value, and key 1 absent, which loads as an empty
  // entry in place.
  WriteFileBytes(settings.path(),
                 "[CInscriboDlg]\r\nm_FullFilePath0=  /home/ann/boards/rev2/fw/main.hex \t\r\n"
                 "m_FullFilePath2=/b.hex\r\n");
  recent.LoadRecentPaths(settings);
  EXPECT_EQ(recent.fullPaths(), (List{"/home/ann/boards/rev2/fw/main.hex", "", "/b.hex", "", ""}));
  EXPECT_EQ(recent.displayForms(), (List{"/ ... /rev2/fw/main.hex", "", "/b.hex", "", ""}));
}

TEST_F(RecentPathsTest, NewPathsGoOnTopAndTheSixthFallsOff) {
  recent.LoadRecentPaths(settings);
  // An empty path returns before any write, so no file is created.
  EXPECT_FALSE(recent.RememberPath(settings, ""));
  EXPECT_EQ(dir.Entries(), std::set<std::string>{});  // nothing written

  // Each new path pushes the others down, so after five the order is reversed.
  for (const char* p : {"/1.hex", "/2.hex", "/3.hex", "/4.hex", "/5.hex"}) {
    ASSERT_TRUE(recent.RememberPath(settings, p));
  }
  EXPECT_EQ(recent.fullPaths(), (List{"/5.hex", "/4.hex", "/3.hex", "/2.hex", "/1.hex"}));
  EXPECT_EQ(Stored(), recent.fullPaths());

  const std::string longPath = "/home/ann/boards/rev2/fw/main.hex";
  // This is a sixth distinct path, so "/1.hex" falls off the bottom.
  ASSERT_TRUE(recent.RememberPath(settings, longPath));
  EXPECT_EQ(recent.fullPaths(), (List{longPath, "/5.hex", "/4.hex", "/3.hex", "/2.hex"}));
  EXPECT_EQ(recent.displayForms(),
            (List{"/ ... /rev2/fw/main.hex", "/5.hex", "/4.hex", "/3.hex", "/2.hex"}));
  EXPECT_EQ(Stored(), recent.fullPaths());
  // Only the settings file remains in the directory after the writes.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{"Pavlix_Manager.ini"});
}

TEST_F(RecentPathsTest, AKnownPathSwapsWithTheFirstEntry) {
  const std::string longPath = "/home/ann/boards/rev2/fw/main.hex";
  Seed({"/a.hex", "/b.hex", "/c.hex", longPath, "/e.hex"});
  // Choosing entry 3: entries 1, 2 and 4 stay where they are.
  ASSERT_TRUE(recent.RememberPath(settings, longPath));
  EXPECT_EQ(recent.fullPaths(), (List{longPath, "/b.hex", "/c.hex", "/a.hex", "/e.hex"}));
  EXPECT_EQ(recent.displayForms(),
            (List{"/ ... /rev2/fw/main.hex", "/b.hex", "/c.hex", "/a.hex", "/e.hex"}));
  EXPECT_EQ(Stored(), recent.fullPaths());

  // The first entry again: nothing moves. Comparison is case-sensitive.
  ASSERT_TRUE(recent.RememberPath(settings, longPath));
  EXPECT_EQ(recent.fullPaths(), (List{longPath, "/b.hex", "/c.hex", "/a.hex", "/e.hex"}));
  // "/B.hex" differs from "/b.hex" only in case, so it counts as new: the list shifts and "/e.hex"
  // drops.
  ASSERT_TRUE(recent.RememberPath(settings, "/B.hex"));
  EXPECT_EQ(recent.fullPaths(), (List{"/B.hex", longPath, "/b.hex", "/c.hex", "/a.hex"}));
}

TEST_F(RecentPathsTest, DuplicateEntriesAreSwappedInTurnWithoutLoss) {
  Seed({"/a.hex", "/x.hex", "/c.hex", "/x.hex", "/e.hex"});
  // Index 1 swaps "/x.hex" to the top; index 3 then swaps with an equal entry 0, so nothing
  // changes.
  ASSERT_TRUE(recent.RememberPath(settings, "/x.hex"));
  EXPECT_EQ(recent.fullPaths(), (List{"/x.hex", "/a.hex", "/c.hex", "/x.hex", "/e.hex"}));
  EXPECT_EQ(Stored(), recent.fullPaths());
}

TEST_F(RecentPathsTest, APathThatCannotBeStoredStaysInTheListOnly) {
  Seed({"/a.hex", "/b.hex", "", "", ""});
  const std::string odd = "/tmp/x\nDeviceBox=other";
  // The write itself succeeds, but the result is false because entry 0 could not be stored.
  EXPECT_FALSE(recent.RememberPath(settings, odd));
  EXPECT_EQ(recent.fullPaths(), (List{odd, "/a.hex", "/b.hex", "", ""}));
  EXPECT_EQ(Stored(), (List{"", "/a.hex", "/b.hex", "", ""}));
  // Key 0 is stored empty, and the value's line break adds no line of its own.
  EXPECT_EQ(ReadFileBytes(settings.path()),
            "[CInscriboDlg]\nm_FullFilePath0=\nm_FullFilePath1=/a.hex\n"
            "m_FullFilePath2=/b.hex\nm_FullFilePath3=\nm_FullFilePath4=\n");
}

}  // namespace
}  // namespace inscribo
