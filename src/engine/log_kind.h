// Event kinds of the operation log, the first argument of WriteLogLine.
// Shared by the operations that end with a log line and the log that formats
// it.
#pragma once

namespace inscribo {

enum LogKind : int {
  kLogErase = 0,
  kLogBlank = 1,
  kLogWrite = 2,
  kLogRead = 3,
  kLogLock = 4,
  kLogVerify = 5,
  kLogAuto = 6,
  kLogRun = 7,
  kLogStop = 8,
  kLogUpgrade = 9,
  kLogDefine = 10,
  kLogInfoRead = 11,
  kLogInfoWrite = 12,
  kLogRingcal = 13,
  kLogExecute = 99,  // start-up; any kind not listed above logs the same way
};

}  // namespace inscribo
