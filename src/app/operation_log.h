// The operation log: one text file per day, "PN_LOG/Pavlix_Manager_yymmdd.log"
// below a base directory, one line per event naming the time, the device,
// the event with its result and the image file. Lines end in carriage return
// + line feed.
//
// Threads: the window thread (start-up, Stop) and operation threads write
// lines. Each WriteLogLine opens the day's file for appending, writes the
// whole line with one write call and closes it, under one process-wide
// lock, so lines never interleave.
//
// Failures: a directory that cannot be created or a file that cannot be
// opened or written loses the line; WriteLogLine then returns false and
// nothing else happens (no caller is expected to act on it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/log_kind.h"

namespace inscribo {

// A local date and time of day.
struct LocalTime {
  int year = 2000;  // full year, e.g. 2024
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Source of the local time; tests pass a fixed one.
using LocalClock = std::function<LocalTime()>;
LocalTime SystemLocalTime();

// "Pavlix_Manager_240315.log" for 15 March 2024.
std::string LogFileName(const LocalTime& when);

// The line of one event, line end included ("\r\n"; the start-up kind
// begins with an empty line). Control characters inside the device name,
// result or path are written as "?", so a file name cannot forge lines.
std::string FormatLogLine(const LocalTime& when, int kind,
                          std::string_view deviceName, std::string_view result,
                          std::string_view filePath);

class OperationLog {
 public:
  // `baseDirectory`: where "PN_LOG" goes; empty means the process's current
  // directory at the time of each write.
  explicit OperationLog(std::string baseDirectory,
                        LocalClock clock = SystemLocalTime);

  // Appends the line of one event to the day's file, creating "PN_LOG" when
  // it is missing (its parent must exist). The clock is read once, so the
  // line's time and the file's date always agree.
  bool WriteLogLine(int kind, std::string_view result, std::string_view deviceName,
                    std::string_view filePath);

  const std::string& baseDirectory() const { return baseDirectory_; }

 private:
  std::string baseDirectory_;
  LocalClock clock_;
};

}  // namespace inscribo
