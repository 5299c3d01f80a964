#include "cli/private_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/settings_file.h"
#include "testing/temp_dir.h"

namespace inscribo::cli {
namespace {

using inscribo::testing::ReadFileBytes;
using inscribo::testing::TempDir;
using inscribo::testing::WriteFileBytes;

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
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  SettingsFile settings(copy->path());
  EXPECT_TRUE(settings.WriteString("DeviceBox", "KoRIN222"));
  EXPECT_EQ(settings.ReadString("DeviceBox", ""), "KoRIN222");
  EXPECT_EQ(ReadFileBytes(original), text);

  const std::string directory = copy->directory();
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
  EXPECT_FALSE(PrivateSettings::Make(dir.File("none.ini"), true, error));
  EXPECT_EQ(error, "cannot read the settings file " + dir.File("none.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

}  // namespace
}  // namespace inscribo::cli
