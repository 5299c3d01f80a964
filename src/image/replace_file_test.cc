/*
 * Tests ReadWholeFile and ReplaceFileContents on real files in a temporary directory. They cover
 * whole reads and the split between a missing file and one that cannot be read, permission bits
 * kept across replacement, owner and group kept (run only as the superuser), symbolic links
 * followed to their last target, and refused targets left as they were. Several tests compare the
 * directory's full listing afterwards, so a leftover temporary file, or anything created beside a
 * refused target, fails them.
 */
#include "image/replace_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits so results
// compare with plain octal modes; a failed stat gives 0, which none of the tests expects.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the process's umask for the life of the object.
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back; the mask is process-wide, so
  // it also applies to any other thread while the object lives.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceFile, ReadsWholeFilesAndTellsMissingFromUnreadable) {
  TempDir dir;
  const std::string big(100000, 'x');
  WriteFileBytes(dir.File("a"), big);
  const FileContents read = ReadWholeFile(dir.File("a"));
  EXPECT_EQ(read.status, ReadStatus::kOk);
  EXPECT_EQ(read.contents, big);

  EXPECT_EQ(ReadWholeFile(dir.File("none")).status, ReadStatus::kMissing);
  std::filesystem::create_directory(dir.File("sub"));
  const FileContents directory = ReadWholeFile(dir.File("sub"));
  EXPECT_EQ(directory.status, ReadStatus::kFailed);
  EXPECT_EQ(directory.error, "not a regular file");
}

TEST(ReplaceFile, NewFilesFollowTheUmaskAndReplacementsKeepTheirBits) {
  TempDir dir;
  // A new file asks for 0666, so under umask 022 it should end up 0666 & ~022 = 0644.
  const ScopedUmask mask(022);
  const std::string path = dir.File("image.hex");
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(path, "first\n", error)) << error;
  EXPECT_EQ(ReadFileBytes(path), "first\n");
  EXPECT_EQ(ModeOf(path), 0644u);

  // 02660 carries the setgid bit, and ModeOf keeps it, so this case also checks that the special
  // bit survives the replacement.
  for (mode_t mode : {0600u, 0640u, 0664u, 02660u}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(ReplaceFileContents(path, "second\r\n", error)) << error;
    EXPECT_EQ(ReadFileBytes(path), "second\r\n");
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
  }
  // A replacement that left its temporary file beside the target would show up here as a second
  // entry.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"image.hex"})) << "no temporary file is left";
}

TEST(ReplaceFile, KeepsTheOwnerAndGroupWhereTheCallerMaySetThem) {
  // Giving a file to another owner needs the superuser, so without it the test cannot set up the
  // foreign owner it checks.
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another owner";
  TempDir dir;
  const std::string path = dir.File("shared.hex");
  WriteFileBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(path, "new", error)) << error;
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST(ReplaceFile, WritesThroughSymbolicLinksToTheirLastTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  WriteFileBytes(dir.File("real/settings.ini"), "old");
  ASSERT_EQ(::chmod(dir.File("real/settings.ini").c_str(), 0640), 0);
  // link.ini -> hop.ini -> real/settings.ini, both relative.
  std::filesystem::create_symlink("real/settings.ini", dir.File("hop.ini"));
  std::filesystem::create_symlink("hop.ini", dir.File("link.ini"));
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(dir.File("link.ini"), "new", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("hop.ini")));
  EXPECT_EQ(ReadFileBytes(dir.File("real/settings.ini")), "new");
  EXPECT_EQ(ModeOf(dir.File("real/settings.ini")), 0640u);
  // Only the final target's directory is checked, since a temporary file kept beside the target
  // would land in real/ and not beside the links.
  EXPECT_EQ(dir.Entries("real"), (std::set<std::string>{"settings.ini"}));

  // A dangling link gets its target made; the link stays a link.
  std::filesystem::create_symlink("real/later.hex", dir.File("later.hex"));
  ASSERT_TRUE(ReplaceFileContents(dir.File("later.hex"), "made", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("later.hex")));
  EXPECT_EQ(ReadFileBytes(dir.File("real/later.hex")), "made");

  // A loop is refused.
  std::filesystem::create_symlink("b.hex", dir.File("a.hex"));
  // a.hex and b.hex point at each other, so resolving either never ends and the error carries the
  // system's text for ELOOP.
  std::filesystem::create_symlink("a.hex", dir.File("b.hex"));
  EXPECT_FALSE(ReplaceFileContents(dir.File("a.hex"), "x", error));
  EXPECT_EQ(error, std::strerror(ELOOP));
}

// The cases cover a file with no write bit, a link to that file (it is followed, so it is refused
// too), a directory, a FIFO, and a path whose parent directory does not exist, which fails with
// ENOENT's text.
TEST(ReplaceFile, RefusesWriteProtectedAndOtherTargetsAndLeavesThemAlone) {
  TempDir dir;
  WriteFileBytes(dir.File("golden.hex"), "golden");
  ASSERT_EQ(::chmod(dir.File("golden.hex").c_str(), 0444), 0);
  std::filesystem::create_symlink("golden.hex", dir.File("to-golden.hex"));
  std::filesystem::create_directories(dir.File("folder/inner"));
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"golden.hex", "the file is write-protected"},
      {"to-golden.hex", "the file is write-protected"},
      {"folder", "not a regular file"},
      {"pipe", "not a regular file"},
      {"missing/settings.ini", std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReplaceFileContents(dir.File(c.name), "data", error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("golden.hex")), "golden");
  EXPECT_EQ(ModeOf(dir.File("golden.hex")), 0444u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder/inner")));
  // The listing also shows that no "missing" directory was created for the failed case.
  EXPECT_EQ(dir.Entries(),
            (std::set<std::string>{"golden.hex", "to-golden.hex", "folder", "pipe"}));
}

}  // namespace
}  // namespace inscribo
