/*
 * Formats and appends operation-log lines. WriteLogLine reads the clock once and builds the line
 * with FormatLogLine. Only then does it take the process-wide lock, create the log directory and
 * append to the file named by LogFileName for that same time. Building the text happens outside
 * the lock, so threads wait only for the directory check and the file append. FormatOf and
 * IsKnownKind together decide the bracketed label, whether a result follows it, and whether an
 * empty line goes before it.
 */
#include "app/operation_log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace inscribo {
namespace {

constexpr std::string_view kLogDirectory = "PN_LOG";
constexpr std::string_view kLineEnd = "\r\n";

// Serialises the appends of every OperationLog in the process.
std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

// The bracket text of each kind; results follow after ":" where there is one.
struct KindFormat {
  const char* label;
  bool hasResult;
};

// Any kind not listed, including negative ones, gets the start-up label "EXECUTE", with no result.
KindFormat FormatOf(int kind) {
  switch (kind) {
    case kLogErase: return {"ERASE", true};
    case kLogBlank: return {"BLANK", true};
    case kLogWrite: return {"WRITE", true};
    case kLogRead: return {"READ ", true};
    case kLogLock: return {"LOCK ", true};
    case kLogVerify: return {"VERIFY", true};
    case kLogAuto: return {"AUTO ", true};
    case kLogRun: return {"RUN  ", true};
    case kLogStop: return {"STOP", false};
    case kLogUpgrade: return {"UPGRADE", false};
    case kLogDefine: return {"DEFINE", true};
    case kLogInfoRead: return {"INFO(R)", true};
    case kLogInfoWrite: return {"INFO(W)", true};
    case kLogRingcal: return {"RINCAL", true};
    default: return {"EXECUTE", false};
  }
}

// Only kinds inside this range print without the leading line end, so an unlisted kind is written
// the same way as the start-up line.
bool IsKnownKind(int kind) { return kind >= kLogErase && kind <= kLogRingcal; }

// A field with every control character shown as "?": a line break inside a
// device name or a file name must not start a line of its own.
std::string Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes 0x80 and above are left alone, so multi-byte file and device names pass through
    // unchanged.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

std::string TwoDigits(int value) {
  char buffer[16];
  // "%02d" pads to at least two digits; the caller's year % 100 keeps the year to two.
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

bool AppendLine(const std::string& path, std::string_view line) {
  // O_APPEND makes each write land at the current end of the file, even if other processes append
  // too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (!line.empty()) {
    const ssize_t n = ::write(fd, line.data(), line.size());
    if (n < 0) {
      // A write interrupted by a signal is retried; a short write only advances the view and loops
      // until every byte is out.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    line.remove_prefix(static_cast<size_t>(n));
  }
  // A failed close also reports the line as lost, even when every write succeeded.
  return ::close(fd) == 0 && ok;
}

}  // namespace

LocalTime SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  // struct tm counts years from 1900 and months from 0; both are moved to the calendar values
  // LocalTime holds.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::string LogFileName(const LocalTime& when) {
  return "Pavlix_Manager_" + TwoDigits(when.year % 100) + TwoDigits(when.month) +
         TwoDigits(when.day) + ".log";
}

std::string FormatLogLine(const LocalTime& when, int kind,
                          std::string_view deviceName, std::string_view result,
                          std::string_view filePath) {
  const KindFormat format = FormatOf(kind);
  std::string line;
  // The start-up kind is set off by an empty line, so each run's lines start a visible block in
  // the day's file.
  if (!IsKnownKind(kind)) line += kLineEnd;
  line += "[" + TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" +
          TwoDigits(when.second) + "]";
  line += "[" + Field(deviceName) + "]";
  line += "[";
  line += format.label;
  if (format.hasResult) line += ":" + Field(result);
  line += "]";
  line += "[" + Field(filePath) + "]";
  line += kLineEnd;
  return line;
}

OperationLog::OperationLog(std::string baseDirectory, LocalClock clock)
    : baseDirectory_(std::move(baseDirectory)), clock_(std::move(clock)) {}

bool OperationLog::WriteLogLine(int kind, std::string_view result,
                                std::string_view deviceName,
                                std::string_view filePath) {
  const LocalTime now = clock_();
  const std::string line = FormatLogLine(now, kind, deviceName, result, filePath);
  std::string directory(kLogDirectory);
  if (!baseDirectory_.empty()) directory = baseDirectory_ + "/" + directory;

  std::lock_guard<std::mutex> hold(LogLock());
  // Only the last directory level is created. A missing parent fails with ENOENT. An existing
  // PN_LOG passes as EEXIST even when it is a plain file, and the append below then fails.
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) return false;
  return AppendLine(directory + "/" + LogFileName(now), line);
}

}  // namespace inscribo
