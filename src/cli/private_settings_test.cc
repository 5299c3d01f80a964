#include "cli/private_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/settings_file.h"
#include "testing/temp_dir.h"

namespace inscribo::cli {
namespace {

using inscribo::testing::ReadFileBytes;
using inscribo::testing::TempDir;
using inscribo::testing::WriteFileBytes;

// Tests for PrivateSettings against real files in a scratch directory. They check that the copy
// matches the source byte for byte and that its directory has mode 0700. They also check that
// edits to the copy never reach the original, and that the directory disappears with the object.
// Other cases cover missing or non-regular sources and stale-copy removal. The last case uses a
// forked, already-reaped child.
TEST(PrivateSettings, CopyIsPrivateAndChangesNeverReachTheOriginal) {
  TempDir dir;
  const std::string original = dir.File("Pavlix_Manager.ini");
  const std::string text = "[CInscriboDlg]\r\nDeviceBox=QZ3xxK\r\nm_FullFilePath0=/a.hex\r\n";
  WriteFileBytes(original, text);
  std::string error;
  std::unique_ptr<PrivateSettings> copy = PrivateSettings::Make(original, true, error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(ReadFileBytes(copy->path()), text);
  struct stat info {};
  ASSERT_EQ(::stat(copy->directory().c_str(), &info), 0);
  // Only the permission bits are compared; the directory-type bits of st_mode are masked away.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Writing through SettingsFile changes the copy, while the original is read back unchanged.
  SettingsFile settings(copy->path());
  EXPECT_TRUE(settings.WriteString("DeviceBox", "KoRIN222"));
  EXPECT_EQ(settings.ReadString("DeviceBox", ""), "KoRIN222");
  EXPECT_EQ(ReadFileBytes(original), text);

  const std::string directory = copy->directory();
  // Destroying the object must remove the whole directory, not just the file in it.
  copy.reset();
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_EQ(ReadFileBytes(original), text);
}

TEST(PrivateSettings, MissingSourceGivesAnEmptyCopyUnlessNamed) {
  TempDir dir;
  std::string error;
  std::unique_ptr<PrivateSettings> copy =
      PrivateSettings::Make(dir.File("none.ini"), false, error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(ReadFileBytes(copy->path()), "");
  // The same missing path is refused once it counts as named, and the error text is checked
  // exactly.
  EXPECT_FALSE(PrivateSettings::Make(dir.File("none.ini"), true, error));
  EXPECT_EQ(error, "the settings file " + dir.File("none.ini") + " does not exist");
  // Make must never create the source file it failed to find.
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

TEST(PrivateSettings, WhatIsNotARegularFileIsRefusedWithItsReason) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
  std::string error;
  // A FIFO is refused whether or not the source was named, and the call returns instead of waiting
  // for a writer.
  for (bool named : {true, false}) {
    EXPECT_FALSE(PrivateSettings::Make(dir.File("fifo.ini"), named, error));
    EXPECT_EQ(error, "cannot read the settings file " + dir.File("fifo.ini") +
                         ": not a regular file");
  }
  // A directory given as the settings file is refused with the same reason.
  EXPECT_FALSE(PrivateSettings::Make(dir.path(), true, error));
  EXPECT_EQ(error, "cannot read the settings file " + dir.path() + ": not a regular file");
}

// Copies of runs that were killed are removed by the next run; a live
// run's copy, other users' names and other files stay.
TEST(PrivateSettings, StaleCopiesOfEndedProcessesAreRemoved) {
  TempDir dir;
  const pid_t gone = fork();
  // The child exits at once and is reaped by waitpid, so its pid names a process that no longer
  // exists.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = "inscribo-cli-" + std::to_string(gone) + "-abc123";
  const std::string live = "inscribo-cli-" + std::to_string(getpid()) + "-def456";
  for (const std::string& name : {stale, live, std::string("inscribo-cli-x-1"),
                                  std::string("other")}) {
    std::filesystem::create_directories(dir.File(name));
    WriteFileBytes(dir.File(name + "/Pavlix_Manager.ini"), "x");
  }
  // Exactly one removal: `live` carries this test's own pid, "inscribo-cli-x-1" has no digits, and
  // "other" lacks the prefix.
  EXPECT_EQ(PrivateSettings::RemoveStale(dir.path()), 1);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{live, "inscribo-cli-x-1", "other"}));
}

}  // namespace
}  // namespace inscribo::cli
