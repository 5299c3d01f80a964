// The verdict of a chip command and how it is told at the end of the run:
// one line on the result stream that begins with the verdict (PASS exactly
// when the exit status is 0), then the operation, the window's result text
// and its elapsed time:
//   PASS write (Write) 001 sec
//   FAIL verify (FAIL) 002 sec
//   FAIL erase not started: the question was answered No
// or, with --json, one JSON object instead (fields in ReportJson below).
//
// Plain data and pure functions; safe from any thread on distinct data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inscribo::cli {

struct RunReport {
  std::string operation;      // "write", "erase-chip", "write+verify", ...
  int exitStatus = 1;
  bool started = false;       // an operation thread ran
  std::string result;         // the window's result display at the end
  std::string elapsedText;    // the window's elapsed time ("001 sec")
  double elapsedSeconds = 0;  // from the operation's start to its end
  std::optional<std::string> device;
  std::optional<std::string> model;
  std::optional<std::string> port;
  std::optional<std::string> file;      // the image opened, or the file read into
  std::optional<std::string> checksum;  // "0xE3C2"
  std::optional<uint32_t> imageEnd;
  std::optional<std::string> logResult;  // the operation's log line result
  std::vector<std::string> messages;     // message-box texts, in order
  std::string reason;                    // why the run failed; empty on PASS

  bool pass() const { return exitStatus == 0; }
};

std::string ReportLine(const RunReport& report);

// {"verdict":"PASS","operation":"write","exitStatus":0,"device":"QZ3xxK",
//  "model":"P3000","port":"/dev/pts/3","file":"/x.hex","checksum":"0xE3C2",
//  "imageEnd":383,"elapsed":1.23,"result":"Write","logResult":"true",
//  "messages":[...],"reason":null}; fields that do not apply are null.
std::string ReportJson(const RunReport& report);

}  // namespace inscribo::cli
