/*
 * Tests SettingsFile against real files in a temporary directory. Reads fall back to the caller's
 * default whenever the file, its section or the key is absent, and integers are parsed leniently.
 * Writes change only the lines they touch in a file written by other hands. Refused or failed
 * writes leave the bytes as they were, and only regular files are opened. Two objects writing the
 * same file at once keep each other's keys, and SettingsFilePath picks the path from the
 * environment. Most tests end by listing the directory, so nothing but the expected entries may be
 * left behind.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <thread>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(SettingsFile, MissingFileSectionOrKeyGivesTheDefault) {
  TempDir dir;
  // Without a section argument the object works in [CInscriboDlg], as the reads after the file is
  // written show.
  SettingsFile settings(dir.File("Pavlix_Manager.ini"));
  EXPECT_EQ(settings.ReadString("DeviceBox", ""), "");
  EXPECT_EQ(settings.ReadString("BaudRate", "P3000"), "P3000");
  EXPECT_EQ(settings.ReadInt("ComPortBox", 100), 100);

  // ComPortBox exists only under [Other], so it still reads as the default 100; Erase=0 sits in
  // the default section and is found.
  WriteFileBytes(settings.path(), "[Other]\nComPortBox=2\n[CInscriboDlg]\nErase=0\n");
  EXPECT_EQ(settings.ReadInt("ComPortBox", 100), 100);
  EXPECT_EQ(settings.ReadInt("Erase", 1), 0);
  // The second argument names the section, and "other" finds [Other], so section names match
  // without regard to case.
  SettingsFile other(settings.path(), "other");
  EXPECT_EQ(other.ReadInt("ComPortBox", 100), 2);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"Pavlix_Manager.ini"}));
}

// Leading zeros drop (A=07 gives 7). Text that is not a number gives 0, not the default (B=abc).
// Leading spaces are skipped and reading stops at the first non-digit (C= 12x gives 12). Empty or
// blank values (E, F) and the absent H give the default 42. Surrounding double quotes are removed
// (G gives 5).
TEST(SettingsFile, IntegersReadAsThePlatformReadsThem) {
  TempDir dir;
  SettingsFile settings(dir.File("s.ini"));
  WriteFileBytes(settings.path(),
                 "[CInscriboDlg]\nA=07\nB=abc\nC= 12x\nD=-3\nE=\nF=  \nG=\"5\"\n");
  const std::map<std::string, int> want = {{"A", 7}, {"B", 0}, {"C", 12}, {"D", -3},
                                           {"E", 42}, {"F", 42}, {"G", 5}, {"H", 42}};
  for (const auto& [key, value] : want) {
    EXPECT_EQ(settings.ReadInt(key, 42), value) << key;
  }
}

// Comments, blank lines, the mix of \r\n and \n endings and the unterminated last line must all
// survive. Only the changed values and one added key differ.
TEST(SettingsFile, WritesKeepAForeignFileExceptTheChangedLines) {
  TempDir dir;
  SettingsFile settings(dir.File("s.ini"));
  WriteFileBytes(settings.path(),
                 "; written by hand\r\n"
                 "[Window]\r\n"
                 "Left=10\r\n"
                 "\r\n"
                 "[cinscribodlg]\n"
                 "deviceBOX = Velmaris3.2\n"
                 "# keep me\n"
                 "Erase=1\r\n"
                 "\n"
                 "[Tail]\n"
                 "x=y");
  // Section and key match regardless of case, and the spaces around "=" are trimmed from the
  // value.
  EXPECT_EQ(settings.ReadString("DeviceBox", ""), "Velmaris3.2");
  ASSERT_TRUE(settings.WriteString("DeviceBox", "KORIN1.0 B"));
  ASSERT_TRUE(settings.WriteInt("ComPortBox", 2));
  ASSERT_TRUE(settings.WriteString("ERASE", "0"));
  // A changed line keeps the file's spelling of the key (deviceBOX, Erase) and its own line
  // ending, but loses the spaces around "=". The new ComPortBox goes right after Erase, the
  // section's last entry and before the blank line, and copies its \r\n ending.
  EXPECT_EQ(ReadFileBytes(settings.path()),
            "; written by hand\r\n"
            "[Window]\r\n"
            "Left=10\r\n"
            "\r\n"
            "[cinscribodlg]\n"
            "deviceBOX=KORIN1.0 B\n"
            "# keep me\n"
            "Erase=0\r\n"
            "ComPortBox=2\r\n"
            "\n"
            "[Tail]\n"
            "x=y");
  EXPECT_EQ(settings.ReadInt("comportbox", 100), 2);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"s.ini"}));
}

// With no file yet, the first write creates it with the section header and \n endings, and later
// new keys are appended in order.
TEST(SettingsFile, FirstWriteCreatesFileAndSection) {
  TempDir dir;
  SettingsFile settings(dir.File("s.ini"));
  ASSERT_TRUE(settings.WriteString("BaudRate", "PQ3"));
  ASSERT_TRUE(settings.WriteString("Erase", "1"));
  EXPECT_EQ(ReadFileBytes(settings.path()), "[CInscriboDlg]\nBaudRate=PQ3\nErase=1\n");
  EXPECT_EQ(settings.ReadString("BaudRate", "P3000"), "PQ3");
}

TEST(SettingsFile, RefusedAndFailedWritesLoseNothing) {
  TempDir dir;
  SettingsFile settings(dir.File("s.ini"));
  const std::string before = "[CInscriboDlg]\nm_FullFilePath0=/a.hex\n";
  WriteFileBytes(settings.path(), before);
  // A line break in a value would add a key of its own.
  EXPECT_FALSE(settings.WriteString("m_FullFilePath0", "/tmp/x\nDeviceBox=other"));
  // A key containing "=" would be read back split at that sign, so it is refused too.
  EXPECT_FALSE(settings.WriteString("a=b", "1"));
  // A set of keys is written whole or not at all.
  EXPECT_FALSE(settings.WriteStrings({{"Erase", "0"}, {"m_FullFilePath1", "/b\r.hex"}}));
  // Three refusals in a row have left the file byte for byte unchanged.
  EXPECT_EQ(ReadFileBytes(settings.path()), before);
  // The existing m_FullFilePath0 is changed in place and the new Erase is appended after it.
  ASSERT_TRUE(settings.WriteStrings({{"Erase", "0"}, {"m_FullFilePath0", "/b.hex"}}));
  EXPECT_EQ(ReadFileBytes(settings.path()), "[CInscriboDlg]\nm_FullFilePath0=/b.hex\nErase=0\n");
  WriteFileBytes(settings.path(), before);

  // Something that is not a readable file sits at the path: it stays.
  std::filesystem::create_directories(dir.File("dir.ini/inner"));
  // A directory at the settings path makes the write fail without removing it, and reads give the
  // default 7.
  SettingsFile blocked(dir.File("dir.ini"));
  EXPECT_FALSE(blocked.WriteString("Erase", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("dir.ini/inner")));
  EXPECT_EQ(blocked.ReadInt("Erase", 7), 7);

  // The directory is missing until start-up creates it.
  SettingsFile nested(dir.File("cfg/PNLOG/Pavlix_Manager.ini"));
  // A write does not create missing parent directories. CreateSettingsDirectory takes the file's
  // path, creates the directories above it, and succeeds again when they already exist.
  EXPECT_FALSE(nested.WriteString("Erase", "1"));
  EXPECT_TRUE(CreateSettingsDirectory(nested.path()));
  EXPECT_TRUE(CreateSettingsDirectory(nested.path()));  // existing: no error
  EXPECT_TRUE(nested.WriteString("Erase", "1"));
  EXPECT_EQ(nested.ReadInt("Erase", 0), 1);
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"s.ini", "dir.ini", "cfg"}));
  EXPECT_EQ(dir.Entries("cfg/PNLOG"), (std::set<std::string>{"Pavlix_Manager.ini"}));
}

// What sits at the settings path decides what the readers get; nothing
// that is not a regular file is opened, so a FIFO cannot make them wait.
TEST(SettingsFile, OnlyRegularFilesAreReadAndEveryFailureSaysWhy) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(dir.File("dir.ini"));
  dir.Write("ok.ini", "[CInscriboDlg]\nErase=0\n");
  struct Case {
    std::string path;
    ReadStatus status;
    std::string reason;
  };
  // An absent file is kMissing with an empty reason, not a failure. A path below a regular file
  // fails with the system's "Not a directory" text.
  const Case cases[] = {
      {dir.File("ok.ini"), ReadStatus::kOk, ""},
      {dir.File("missing.ini"), ReadStatus::kMissing, ""},
      {fifo, ReadStatus::kFailed, "not a regular file"},
      {dir.File("dir.ini"), ReadStatus::kFailed, "not a regular file"},
      {"/dev/null", ReadStatus::kFailed, "not a regular file"},
      {dir.File("ok.ini/below"), ReadStatus::kFailed, "Not a directory"},
  };
  for (const Case& c : cases) {
    const SettingsText text = ReadSettingsText(c.path);
    EXPECT_EQ(text.status, c.status) << c.path;
    EXPECT_EQ(text.reason, c.reason) << c.path;
  }
  // Through a SettingsFile the FIFO reads as the default, refuses the write, and remains a FIFO
  // afterwards.
  SettingsFile settings(fifo);
  EXPECT_EQ(settings.ReadInt("Erase", 7), 7);
  EXPECT_FALSE(settings.WriteString("Erase", "1"));
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// The window and the settings dialog each hold their own object on the same
// file; their read-change-write cycles must not lose each other's keys.
TEST(SettingsFile, ConcurrentWritersFromTwoObjectsLoseNothing) {
  TempDir dir;
  const std::string path = dir.File("s.ini");
  constexpr int kKeys = 40;
  auto writer = [&](const std::string& prefix) {
    SettingsFile settings(path);
    // Each object does 40 interleaved writes of the whole file. The check below needs all 80 keys,
    // which holds only if one object's read-change-write never overlaps the other's.
    for (int i = 0; i < kKeys; ++i) settings.WriteInt(prefix + std::to_string(i), i);
  };
  std::thread window(writer, "w");
  std::thread dialog(writer, "d");
  window.join();
  dialog.join();
  SettingsFile settings(path);
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(settings.ReadInt("w" + std::to_string(i), -1), i);
    EXPECT_EQ(settings.ReadInt("d" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"s.ini"}));
}

// INSCRIBO_SETTINGS wins when set and non-empty. Otherwise an absolute XDG_CONFIG_HOME gives
// $XDG_CONFIG_HOME/PNLOG/Pavlix_Manager.ini, and failing that HOME gives
// $HOME/.config/PNLOG/Pavlix_Manager.ini.
TEST(SettingsFile, PathFollowsTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  const Case cases[] = {
      {{{"INSCRIBO_SETTINGS", "/etc/x.ini"}, {"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}},
       "/etc/x.ini"},
      {{{"INSCRIBO_SETTINGS", ""}, {"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}},
       "/c/PNLOG/Pavlix_Manager.ini"},
      {{{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}, "/c/PNLOG/Pavlix_Manager.ini"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/h/.config/PNLOG/Pavlix_Manager.ini"},
      // A relative XDG_CONFIG_HOME is not valid and is ignored.
      {{{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}}, "/h/.config/PNLOG/Pavlix_Manager.ini"},
      {{{"HOME", "/h"}}, "/h/.config/PNLOG/Pavlix_Manager.ini"},
  };
  for (const Case& c : cases) {
    // Answers from the case's map; a name missing from the map reads as unset (nullopt), which
    // differs from set-but-empty.
    auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(SettingsFilePath(lookup), c.want);
  }
  // Without HOME the user database gives the home directory.
  const std::string fromDatabase =
      SettingsFilePath([](const char*) -> std::optional<std::string> { return {}; });
  EXPECT_TRUE(fromDatabase.starts_with("/")) << fromDatabase;
  EXPECT_TRUE(fromDatabase.ends_with("/.config/PNLOG/Pavlix_Manager.ini")) << fromDatabase;
}

}  // namespace
}  // namespace inscribo
