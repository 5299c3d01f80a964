/*
 * Tests the choice and making of the log directory. A table runs environments and current
 * directories through LogBaseDirectory. A permission case checks IsUsefulLogDirectory. Then the
 * state directory is made and an OperationLog writes its first line into it.
 */
#include "app/log_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "app/operation_log.h"
#include "engine/log_kind.h"
#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::TempDir;

// A name absent from the map reads as unset, while a name mapped to "" reads as set but empty. The
// cases use this to tell the two apart.
EnvironmentLookup Env(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(LogLocation, ChosenDirectoryElseCurrentElseState) {
  TempDir dir;
  const std::string home = dir.File("home");
  const std::string work = dir.File("work");
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(work);
  // Never created, so it stands for a current directory that has since been removed.
  const std::string gone = dir.File("gone");
  struct Case {
    LogUser user;
    std::string cwd;
    std::map<std::string, std::string> env;
    std::string want;
  } cases[] = {
      // INSCRIBO_LOG_DIR wins for both programs, wherever they run.
      {LogUser::kWindow, "/", {{"INSCRIBO_LOG_DIR", "/srv/line3"}, {"HOME", home}}, "/srv/line3"},
      {LogUser::kCommandLine, work, {{"INSCRIBO_LOG_DIR", "/srv/line3"}}, "/srv/line3"},
      // The command line keeps PN_LOG below its current directory.
      {LogUser::kCommandLine, "/", {{"HOME", home}}, ""},
      {LogUser::kCommandLine, home, {{"HOME", home}, {"INSCRIBO_LOG_DIR", ""}}, ""},
      // The window too, in a directory someone chose...
      {LogUser::kWindow, work, {{"HOME", home}}, ""},
      // ...but not where a desktop launcher starts it, nor where nothing
      // can be written.
      {LogUser::kWindow, "/", {{"HOME", home}, {"XDG_STATE_HOME", "/state"}}, "/state/inscribo"},
      {LogUser::kWindow, home, {{"HOME", home}}, home + "/.local/state/inscribo"},
      {LogUser::kWindow, home + "/", {{"HOME", home}}, home + "/.local/state/inscribo"},
      {LogUser::kWindow, gone, {{"HOME", home}}, home + "/.local/state/inscribo"},
      {LogUser::kWindow, "", {{"HOME", home}}, home + "/.local/state/inscribo"},
      // A relative XDG_STATE_HOME is ignored, as the XDG rules say.
      {LogUser::kWindow, "/", {{"HOME", home}, {"XDG_STATE_HOME", "state"}},
       home + "/.local/state/inscribo"},
  };
  // The message names the case, since the table rows carry no labels.
  for (const Case& c : cases) {
    EXPECT_EQ(LogBaseDirectory(c.user, c.cwd, Env(c.env)), c.want)
        << "cwd '" << c.cwd << "', window " << (c.user == LogUser::kWindow);
  }
}

TEST(LogLocation, AReadOnlyDirectoryIsNoPlaceForTheLog) {
  // Root passes the access check whatever the mode bits, so the read-only case cannot be shown.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  TempDir dir;
  // 0555 keeps the directory searchable but not writable, so the W_OK check fails.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  EXPECT_FALSE(IsUsefulLogDirectory(dir.path(), "/home/nobody"));
  ::chmod(dir.path().c_str(), 0755);
  // The same path becomes useful again once it is writable, showing the mode alone decided.
  EXPECT_TRUE(IsUsefulLogDirectory(dir.path(), "/home/nobody"));
}

TEST(LogLocation, TheStateDirectoryIsMadeAndTakesTheLog) {
  TempDir dir;
  const std::string base = LogBaseDirectory(
      LogUser::kWindow, "/", Env({{"HOME", dir.path()}, {"XDG_STATE_HOME", ""}}));
  ASSERT_EQ(base, dir.File(".local/state/inscribo"));
  ASSERT_TRUE(CreateLogBaseDirectory(base));
  for (const char* made : {".local", ".local/state", ".local/state/inscribo"}) {
    struct stat info {};
    ASSERT_EQ(::stat(dir.File(made).c_str(), &info), 0) << made;
    // Every level made, not only the innermost, must be private to the user; the check masks off
    // all but the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  // A second call finds nothing missing and still reports success.
  EXPECT_TRUE(CreateLogBaseDirectory(base));  // already there
  EXPECT_TRUE(CreateLogBaseDirectory(""));    // the current directory

  // The fixed clock gives both the 240315 in the log file name and the 14:03:59 stamp in the line.
  OperationLog log(base, [] { return LocalTime{2024, 3, 15, 14, 3, 59}; });
  ASSERT_TRUE(log.WriteLogLine(kLogErase, "pass", "QZ3xxK", ""));
  EXPECT_EQ(testing::ReadFileBytes(base + "/PN_LOG/Pavlix_Manager_240315.log"),
            "[14:03:59][QZ3xxK][ERASE:pass][]\r\n");

  // A file where a directory should be.
  dir.Write("blocked", "x");
  // blocked is a regular file, so nothing can be made below it and false comes back.
  EXPECT_FALSE(CreateLogBaseDirectory(dir.File("blocked/inscribo")));
}

}  // namespace
}  // namespace inscribo
