/*
 * Checks the operation log against fixed clocks and temporary directories: the exact text of each
 * kind's line, escaping of control characters, the per-day file name, appending across days and
 * runs, quiet loss when the directory cannot be used, the current directory as default base, and
 * whole lines under two writing threads.
 */
#include "app/operation_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

// A fixed afternoon time and one just after midnight of the next day, so lines land in two files
// with predictable names.
constexpr LocalTime kMorning{2024, 3, 15, 14, 3, 59};
constexpr LocalTime kNextDay{2024, 3, 16, 0, 0, 1};

TEST(OperationLog, LineOfEveryKind) {
  struct Case {
    int kind;
    const char* want;
  };
  // The last three cases are outside the known range: like the start-up kind, they print EXECUTE
  // with no result and begin with an empty line.
  const Case cases[] = {
      {kLogErase, "[14:03:59][Velmaris3.2][ERASE:ok][/img/main.hex]\r\n"},
      {kLogBlank, "[14:03:59][Velmaris3.2][BLANK:ok][/img/main.hex]\r\n"},
      {kLogWrite, "[14:03:59][Velmaris3.2][WRITE:ok][/img/main.hex]\r\n"},
      {kLogRead, "[14:03:59][Velmaris3.2][READ :ok][/img/main.hex]\r\n"},
      {kLogLock, "[14:03:59][Velmaris3.2][LOCK :ok][/img/main.hex]\r\n"},
      {kLogVerify, "[14:03:59][Velmaris3.2][VERIFY:ok][/img/main.hex]\r\n"},
      {kLogAuto, "[14:03:59][Velmaris3.2][AUTO :ok][/img/main.hex]\r\n"},
      {kLogRun, "[14:03:59][Velmaris3.2][RUN  :ok][/img/main.hex]\r\n"},
      {kLogStop, "[14:03:59][Velmaris3.2][STOP][/img/main.hex]\r\n"},
      {kLogUpgrade, "[14:03:59][Velmaris3.2][UPGRADE][/img/main.hex]\r\n"},
      {kLogDefine, "[14:03:59][Velmaris3.2][DEFINE:ok][/img/main.hex]\r\n"},
      {kLogInfoRead, "[14:03:59][Velmaris3.2][INFO(R):ok][/img/main.hex]\r\n"},
      {kLogInfoWrite, "[14:03:59][Velmaris3.2][INFO(W):ok][/img/main.hex]\r\n"},
      {kLogRingcal, "[14:03:59][Velmaris3.2][RINCAL:ok][/img/main.hex]\r\n"},
      {kLogExecute, "\r\n[14:03:59][Velmaris3.2][EXECUTE][/img/main.hex]\r\n"},
      {14, "\r\n[14:03:59][Velmaris3.2][EXECUTE][/img/main.hex]\r\n"},
      {-1, "\r\n[14:03:59][Velmaris3.2][EXECUTE][/img/main.hex]\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogLine(kMorning, c.kind, "Velmaris3.2", "ok", "/img/main.hex"), c.want)
        << "kind " << c.kind;
  }
}

TEST(OperationLog, FieldsCannotBreakTheLine) {
  EXPECT_EQ(FormatLogLine({2024, 1, 2, 3, 4, 5}, kLogWrite, "KORIN1.0 B", "true", ""),
            "[03:04:05][KORIN1.0 B][WRITE:true][]\r\n");
  EXPECT_EQ(FormatLogLine(kMorning, kLogVerify, "D", "pass",
                          "/tmp/a\r\n[14:03:59][D][WRITE:true][b].hex"),
            "[14:03:59][D][VERIFY:pass][/tmp/a??[14:03:59][D][WRITE:true][b].hex]\r\n");
  // Tab and 0x7F become "?"; bytes above 0x7F pass unchanged.
  EXPECT_EQ(FormatLogLine(kMorning, kLogInfoRead, "D", "a\tb\x7f", "/\xEC\x9D\xB4.hex"),
            "[14:03:59][D][INFO(R):a?b?][/\xEC\x9D\xB4.hex]\r\n");
}

TEST(OperationLog, FileNamePerDay) {
  // Only the last two digits of the year are kept, with leading zeros for one-digit years, months
  // and days.
  EXPECT_EQ(LogFileName(kMorning), "Pavlix_Manager_240315.log");
  EXPECT_EQ(LogFileName({2009, 12, 1, 0, 0, 0}), "Pavlix_Manager_091201.log");
  // A year of 2100 prints as "00", so names repeat once a century.
  EXPECT_EQ(LogFileName({2100, 1, 31, 0, 0, 0}), "Pavlix_Manager_000131.log");
}

TEST(OperationLog, AppendsToOneFilePerDayAndCreatesTheDirectory) {
  TempDir dir;
  LocalTime now = kMorning;
  // The clock lambda captures `now` by reference, so changing it below moves later lines into
  // another day's file.
  OperationLog log(dir.path(), [&] { return now; });

  // The start-up line with an empty path leaves "[]" as its last field, and its leading empty line
  // shows at the top of the file.
  ASSERT_TRUE(log.WriteLogLine(kLogExecute, "", "KORIN1.0 B", ""));
  ASSERT_TRUE(log.WriteLogLine(kLogStop, "", "KORIN1.0 B", "/img/a.hex"));
  ASSERT_TRUE(log.WriteLogLine(kLogVerify, "pass", "KORIN1.0 B", "/img/a.hex"));
  now = kNextDay;
  ASSERT_TRUE(log.WriteLogLine(kLogWrite, "false", "KORIN1.0 B", "/img/a.hex"));

  EXPECT_EQ(dir.Entries("PN_LOG"), (std::set<std::string>{"Pavlix_Manager_240315.log",
                                                          "Pavlix_Manager_240316.log"}));
  EXPECT_EQ(ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240315.log")),
            "\r\n[14:03:59][KORIN1.0 B][EXECUTE][]\r\n"
            "[14:03:59][KORIN1.0 B][STOP][/img/a.hex]\r\n"
            "[14:03:59][KORIN1.0 B][VERIFY:pass][/img/a.hex]\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240316.log")),
            "[00:00:01][KORIN1.0 B][WRITE:false][/img/a.hex]\r\n");

  // A new run on the same day appends to the same file.
  OperationLog again(dir.path(), [&] { return now; });
  ASSERT_TRUE(again.WriteLogLine(kLogExecute, "", "KORIN1.0 B", ""));
  EXPECT_EQ(ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240316.log")),
            "[00:00:01][KORIN1.0 B][WRITE:false][/img/a.hex]\r\n"
            "\r\n[00:00:01][KORIN1.0 B][EXECUTE][]\r\n");
}

TEST(OperationLog, AMissingOrBlockedDirectoryLosesTheLineQuietly) {
  TempDir dir;
  // The parent "gone" does not exist, and mkdir creates only one level, so the write fails and
  // nothing is created.
  OperationLog missing(dir.File("gone"), [] { return kMorning; });
  EXPECT_FALSE(missing.WriteLogLine(kLogErase, "pass", "D", ""));
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));

  // A file where the directory should be.
  std::filesystem::create_directory(dir.File("base"));
  // With a plain file named PN_LOG, mkdir reports EEXIST. Opening a file below it then fails, and
  // the existing file is left as it was.
  testing::WriteFileBytes(dir.File("base/PN_LOG"), "not a directory");
  OperationLog blocked(dir.File("base"), [] { return kMorning; });
  EXPECT_FALSE(blocked.WriteLogLine(kLogErase, "pass", "D", ""));
  EXPECT_EQ(ReadFileBytes(dir.File("base/PN_LOG")), "not a directory");
}

TEST(OperationLog, EmptyBaseMeansTheCurrentDirectory) {
  TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  OperationLog log("", [] { return kMorning; });
  const bool written = log.WriteLogLine(kLogLock, "fail", "D", "");
  // The working directory is restored before the assertion, so a failure cannot leave later tests
  // running inside the removed temporary directory.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240315.log")),
            "[14:03:59][D][LOCK :fail][]\r\n");
}

// The window thread (Stop) and an operation thread write at the same time:
// every line arrives whole.
TEST(OperationLog, LinesFromSeveralThreadsNeverInterleave) {
  TempDir dir;
  OperationLog log(dir.path(), [] { return kMorning; });
  constexpr int kLines = 200;
  // A path of about 3000 bytes makes each verify line long, so interleaving with the short stop
  // lines would show.
  const std::string longPath = "/" + std::string(3000, 'p') + ".hex";
  auto writer = [&](int kind, const std::string& path) {
    for (int i = 0; i < kLines; ++i) log.WriteLogLine(kind, "pass", "D", path);
  };
  std::thread a(writer, kLogVerify, longPath);
  std::thread b(writer, kLogStop, std::string("/s.hex"));
  a.join();
  b.join();

  const std::string text = ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240315.log"));
  const std::string verifyLine = "[14:03:59][D][VERIFY:pass][" + longPath + "]\r\n";
  const std::string stopLine = "[14:03:59][D][STOP][/s.hex]\r\n";
  int verifies = 0;
  int stops = 0;
  size_t pos = 0;
  // The scan must match a complete line at every offset; any partial or mixed line stops it. The
  // counts then show that no line was lost.
  while (pos < text.size()) {
    if (text.compare(pos, verifyLine.size(), verifyLine) == 0) {
      ++verifies;
      pos += verifyLine.size();
    } else if (text.compare(pos, stopLine.size(), stopLine) == 0) {
      ++stops;
      pos += stopLine.size();
    } else {
      FAIL() << "broken line at offset " << pos;
    }
  }
  EXPECT_EQ(verifies, kLines);
  EXPECT_EQ(stops, kLines);
}

}  // namespace
}  // namespace inscribo
