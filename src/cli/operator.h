// The scripted operator of inscribo-cli: one chip command carried out on the
// main window (CInscriboDlg on the headless backend) as a person at the
// window would. It
//   1. copies the settings file into a private directory and runs the
//      window against the copy (see private_settings.h), with the command
//      line's device, model and Auto steps written into it first, so that
//      the window starts with them (its start-up log line names the device
//      the run uses);
//   2. chooses the port in list 1005 (a given path is offered in the list
//      even when the port list would not show it; "sim" starts a simulated
//      box in this process for the run and offers its port) and the voltage
//      radio;
//   3. opens the image file through the Open button, its dialog answered
//      with the file's full path, and checks it before the port is opened:
//      what the reader accepted quietly (warnings; refused with --strict)
//      and the checksum the run expects;
//   4. names on standard error what the run uses (device, model and line
//      rate, port, voltage, file and its checksum);
//   5. presses the operation's button, answers its questions (CliResponder)
//      and follows the window's events (run_events.h): the handler returns,
//      having started an operation thread or not; the operation counts as
//      started when its thread runs, and is waited for until its thread
//      ends. The wait has a deadline: an operation that reports nothing for
//      longer than the longest time-out it can need (the device's erase
//      time-out, 70 s per word packet) plus a margin is asked to stop;
//   6. write --verify: presses Verify after a write that passed;
//   7. read: after a read that passed, writes the image (read_output.h),
//      whose destination was checked before the chip was touched;
//   8. judges the run: PASS only when every operation ran, ended, and logged
//      "pass"/"true" (Run and Stop Target: the target state), and nothing
//      was stopped or interrupted; then prints the verdict line, or the JSON
//      object, as the last line of the result stream (run_report.h).
//
// Interrupts (SIGINT, SIGTERM, SIGHUP): the first answers a question No
// (this one and every later one), presses Stop while an operation runs
// (which holds until the operation ends, and the run then fails) and ends
// the run before its next step otherwise; the second ends the program at
// once with status 130, the settings copy removed.
//
// Exit status: kExitOk; kExitFailed (failed, stopped, answered No,
// interrupted); kExitUsage (a read range outside the device, a refused
// image file or one refused by --strict or --expect-checksum, a button the
// device does not offer, "5v" for a 3.3 V chip, a file that cannot be read
// or written); kExitPort (the port cannot be opened, or the simulated box
// cannot be started).
//
// One run per process: it chooses the headless backend and installs its
// responder.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_responder.h"
#include "cli/read_output.h"
#include "cli/run_output.h"

namespace inscribo::cli {

struct OperatorChoices {
  std::string port;                      // a device path, or "sim"
  std::optional<std::string> simDevice;  // catalogue name; default: the device
  std::vector<std::string> simArgs;      // pavlix-sim options for the box
  std::optional<std::string> model;      // programmer model tag
  std::optional<std::string> device;     // catalogue name
  std::optional<bool> fiveVolt;          // the voltage radio; nothing: as the window has it
  AnswerPolicy answers = AnswerPolicy::kAsk;
  std::optional<std::string> settingsFile;  // --settings; default SettingsFilePath()
  Verbosity verbosity = Verbosity::kNormal;
  ProgressStyle progress = ProgressStyle::kNone;
  bool json = false;
  bool strict = false;                        // image warnings refuse the file
  std::optional<uint16_t> expectedChecksum;   // --expect-checksum
  // Keys written into the settings copy before the window starts.
  std::vector<std::pair<std::string, std::string>> settingsKeys;
};

enum class ChipAction {
  kBlank,
  kErase,
  kEraseChip,
  kLock,
  kWrite,
  kVerify,
  kRead,
  kAuto,
  kRunTarget,
  kStopTarget,
};

struct ChipRequest {
  ChipAction action = ChipAction::kBlank;
  std::string operation;  // as the verdict names it: "write", "erase-chip", ...
  std::string imageFile;  // write, verify, auto: the file opened first
  bool verifyAfterWrite = false;  // write --verify
  std::string outFile;    // read: where the image read goes ("-": standard output)
  ReadFormat readFormat = ReadFormat::kHex;
  std::optional<std::string> readStart;  // read: the range dialog's edits
  std::optional<std::string> readEnd;
};

// Carries out `request` and returns the exit status.
int OperateWindow(const OperatorChoices& choices, const ChipRequest& request,
                  std::ostream& out, std::ostream& err);

// The end of a chip command refused before any window was made: the reason
// on `err`, the verdict line (or JSON object) on `out`. Returns `status`.
int RefuseChipCommand(std::string_view operation, int status, const std::string& reason,
                      bool json, std::ostream& out, std::ostream& err);

}  // namespace inscribo::cli
