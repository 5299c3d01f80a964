/*
 * Tests ReadWholeFile and ReplaceFileAtomically, each in a fresh temporary directory. It covers
 * reading a file larger than one read buffer and telling a missing path from a directory. It also
 * covers permission bits for new and replaced files, writing through a symbolic link, and failures
 * that must leave the old entry and no temporary file.
 */
#include "app/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(AtomicFile, ReadsWholeFilesAndTellsMissingFromUnreadable) {
  TempDir dir;
  // 100000 bytes exceed the 8192-byte read buffer, so the read loop must append several chunks.
  const std::string big(100000, 'x');
  WriteFileBytes(dir.File("a"), big);
  const FileContents read = ReadWholeFile(dir.File("a"));
  EXPECT_EQ(read.status, ReadStatus::kOk);
  EXPECT_EQ(read.contents, big);

  EXPECT_EQ(ReadWholeFile(dir.File("none")).status, ReadStatus::kMissing);
  std::filesystem::create_directory(dir.File("sub"));
  // A directory opens but fails the regular-file check, so it reads as kFailed rather than
  // kMissing.
  EXPECT_EQ(ReadWholeFile(dir.File("sub")).status, ReadStatus::kFailed);
}

TEST(AtomicFile, ReplacesWithoutLeavingTemporaryFiles) {
  TempDir dir;
  const std::string path = dir.File("settings.ini");
  ASSERT_TRUE(ReplaceFileAtomically(path, "first\n"));
  EXPECT_EQ(ReadFileBytes(path), "first\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // A new file keeps the owner-only mode of the mkostemp temporary.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFileAtomically(path, "second\r\n"));
  EXPECT_EQ(ReadFileBytes(path), "second\r\n");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only the target remains, because the hidden temporary was renamed over it.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"settings.ini"}));
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFileBytes(dir.File("real/settings.ini"), "old");
  std::filesystem::create_symlink("real/settings.ini", dir.File("link.ini"));
  ASSERT_TRUE(ReplaceFileAtomically(dir.File("link.ini"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFileBytes(dir.File("real/settings.ini")), "new");
  // The temporary is made beside the link's target, so after the rename the real directory holds
  // only the replaced file.
  EXPECT_EQ(dir.Entries("real"), (std::set<std::string>{"settings.ini"}));
}

TEST(AtomicFile, FailureLeavesTheOldFileAndNoLeftovers) {
  TempDir dir;
  // The target is a non-empty directory: the rename must fail.
  std::filesystem::create_directories(dir.File("target/inner"));
  EXPECT_FALSE(ReplaceFileAtomically(dir.File("target"), "data"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("target/inner")));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"target"}));
  // A directory that does not exist.
  EXPECT_FALSE(ReplaceFileAtomically(dir.File("missing/settings.ini"), "data"));
}

}  // namespace
}  // namespace inscribo
