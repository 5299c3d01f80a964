// The scripted operator of inscribo-cli: one chip command carried out on the
// main window (CInscriboDlg on the headless backend) as a person at the
// window would. It
//   1. copies the settings file into a private directory and runs the
//      window against the copy (see private_settings.h), with the command
//      line's settings keys (the Auto steps) written into the copy first;
//   2. chooses the device in list 1083, the model in 1006, the port in 1005
//      (a given path is offered in the list even when the port list would
//      not show it; "sim" starts a simulated box in this process for the
//      run and offers its port), and the voltage radio;
//   3. opens the image file through the Open button, its dialog answered
//      with the file's full path;
//   4. presses the operation's button, answers its questions (CliResponder),
//      and waits for the operation's end; the wait has a deadline: an
//      operation that reports nothing for longer than the longest time-out
//      it can need (the device's erase time-out, 70 s per word packet) plus
//      a margin is asked to stop;
//   5. for Read, saves the image read through the Save button, its dialog
//      answered with the output file (Save adds ".hex", or ".DM" for the
//      word family, to a name without an extension);
//   6. judges the run by what the window showed and logged: the log line's
//      result ("pass"/"true" success, "fail"/"false" failure), and for Run
//      and Stop Target the target state; prints the result display's final
//      text and the elapsed time as the last line on standard output, when
//      an operation ran.
//
// Exit status: kExitOk, kExitFailed, kExitUsage (an unknown device or model,
// a refused image file, a button the device does not offer, an output file
// that cannot be written), kExitPort (no port chosen, or it cannot be
// opened; the simulated box cannot be started).
//
// One run per process: it chooses the headless backend and installs its
// responder. SIGINT, SIGTERM and SIGHUP press Stop once; a second one
// removes the settings copy and ends the program at once.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_responder.h"
#include "cli/run_output.h"

namespace inscribo::cli {

struct OperatorChoices {
  std::optional<std::string> port;       // a device path, or "sim"
  std::optional<std::string> simDevice;  // the simulated chip; default: the device
  std::vector<std::string> simArgs;      // pavlix-sim options for the box
  std::optional<std::string> model;      // programmer model tag
  std::optional<std::string> device;     // catalogue name
  std::optional<bool> fiveVolt;          // the voltage radio; nothing: as the window has it
  AnswerPolicy answers = AnswerPolicy::kAsk;
  std::optional<std::string> settingsFile;  // --settings; default SettingsFilePath()
  bool quiet = false;
  ProgressStyle progress = ProgressStyle::kNone;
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
  std::string imageFile;  // write, verify, auto: the file opened first
  std::string outFile;    // read: where the image read is saved
  std::optional<std::string> readStart;  // read: the range dialog's edits
  std::optional<std::string> readEnd;
};

// Carries out `request` and returns the exit status.
int OperateWindow(const OperatorChoices& choices, const ChipRequest& request,
                  std::ostream& out, std::ostream& err);

}  // namespace inscribo::cli
