/*
 * Runs one chip command by driving the headless main window as an operator would. Run removes
 * leftovers of killed runs and calls Prepare, which makes a private settings copy holding the
 * chosen device and model, and a responder for message boxes. Steps then starts the window and
 * chooses the port and voltage. It opens and checks the image when the action uses one, presses
 * the operation's button, waits for its thread to end and judges the outcome, and for read it
 * saves the image. Finish prints the report. RunEvents counts handler returns and thread starts
 * and ends, and every wait polls it in kSlice steps so that interrupts and silence are noticed.
 */
#include "cli/operator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/elapsed_time.h"
#include "app/log_location.h"
#include "app/main_template.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "cli/cli.h"
#include "cli/interrupt_watch.h"
#include "cli/operated_window.h"
#include "cli/private_settings.h"
#include "cli/run_events.h"
#include "cli/run_report.h"
#include "device/device_catalogue.h"
#include "engine/log_kind.h"
#include "image/image_files.h"
#include "image/image_layout.h"
#include "image/image_warnings.h"
#include "image/replace_file.h"
#include "link/port_access.h"
#include "link/port_list.h"
#include "sim/box.h"
#include "sim/options.h"
#include "sim/port_registration.h"
#include "ui/backend.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"

namespace inscribo::cli {
namespace {

namespace hd = ui::headless;
using namespace main_id;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Limits for the waits below; the idle limit for an operation is computed per device in
// MakeChoices instead.
constexpr auto kStartDeadline = 10s;        // the window's start-up, closing
constexpr auto kHandlerDeadline = 30s;      // a button handler without questions
constexpr auto kThreadStartDeadline = 10s;  // a launched operation thread runs
constexpr auto kTerminalTimeout = 10min;    // an operator's answer on the terminal
constexpr auto kMarginAfterTimeout = 30s;   // beyond the longest reply time-out
constexpr auto kSlice = 200ms;              // how often a wait looks up
constexpr uint32_t kWordPacketTimeoutMs = 70000;
// Image files are text of a few hundred KiB; a larger one is not looked at.
constexpr std::uintmax_t kLargestCheckedImage = 64u << 20;

// Run Target and Stop Target map to the same button, because RunOperation puts the window in the
// state where that button acts as Stop Target. An action outside the switch falls back to Blank
// Check.
int ButtonOf(ChipAction action) {
  switch (action) {
    case ChipAction::kBlank: return kBlankCheck;
    case ChipAction::kErase: return kErase;
    case ChipAction::kEraseChip: return kEraseChip;
    case ChipAction::kLock: return kLock;
    case ChipAction::kWrite: return kWrite;
    case ChipAction::kVerify: return kVerify;
    case ChipAction::kRead: return kRead;
    case ChipAction::kAuto: return kAuto;
    case ChipAction::kRunTarget:
    case ChipAction::kStopTarget: return kRunTarget;
  }
  return kBlankCheck;
}

// The log kind the operation's end writes; -1 for the target commands.
int LogKindOf(ChipAction action) {
  switch (action) {
    case ChipAction::kBlank: return kLogBlank;
    case ChipAction::kErase:
    case ChipAction::kEraseChip: return kLogErase;
    case ChipAction::kLock: return kLogLock;
    case ChipAction::kWrite: return kLogWrite;
    case ChipAction::kVerify: return kLogVerify;
    case ChipAction::kRead: return kLogRead;
    case ChipAction::kAuto: return kLogAuto;
    case ChipAction::kRunTarget:
    case ChipAction::kStopTarget: return -1;
  }
  return -1;
}

bool OpensImageFirst(ChipAction action) {
  return action == ChipAction::kWrite || action == ChipAction::kVerify ||
         action == ChipAction::kAuto;
}

// When absolute() reports an error the path is returned unchanged; otherwise it is made absolute
// and normalised, so "./a/../b.hex" in /work becomes "/work/b.hex".
std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  // Zero-padded to `digits` hex digits: Hex(0x1F, 4) gives "0x001F". A longer value is not cut, so
  // Hex(0x12345, 4) gives "0x12345".
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The read range's edits were checked by the command (8 hex digits at most).
uint32_t ParseHexAddress(const std::string& text) { return ParseHexValue(text, 8).value_or(0); }

// Why an image file cannot be read; empty when it looks readable.
std::string WhyNotReadable(const std::string& path) {
  // Checked in order: existence, a regular file, then read permission. The text of the first
  // failure is returned.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // Drops a carriage return before the newline, so a CRLF message yields its text alone.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The ports the window offers: its usual list, plus the ones this run adds
// (a path given on the command line, the simulated box's port).
class PortOffer {
 public:
  void Add(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    extra_.push_back(path);
  }
  std::vector<std::string> List() const {
    // The usual list is taken outside the lock. Extras are appended in the order they were added,
    // and only when the list does not already hold them.
    std::vector<std::string> ports = ListPorts();
    std::lock_guard<std::mutex> lock(mu_);
    for (const std::string& path : extra_) {
      if (std::find(ports.begin(), ports.end(), path) == ports.end()) ports.push_back(path);
    }
    return ports;
  }

 private:
  mutable std::mutex mu_;  // guards extra_
  std::vector<std::string> extra_;
};

std::string ReportText(const RunReport& report, bool json) {
  return json ? ReportJson(report) : ReportLine(report);
}

class Operator {
 public:
  Operator(const OperatorChoices& choices, const ChipRequest& request, std::ostream& out,
           std::ostream& err)
      : choices_(choices),
        request_(request),
        output_(out, err, choices.progress, choices.verbosity),
        events_(std::make_shared<RunEvents>()) {
    report_.operation = request.operation;
  }

  int Run();

 private:
  int Steps();
  int Prepare();
  int StartWindow();
  int MakeChoices();
  int StartSimulatedBox();
  int CheckReadRequest();
  int OpenImage();
  int CheckImage();
  void Announce();
  int RunOperation(ChipAction action);
  int WaitForEnd(const RunEvents::State& before);
  int Judge(ChipAction action, size_t firstBox);
  int CheckChecksumAfter();
  int SaveReadImage();
  void CloseWindow();
  int Finish(int status);
  void OnInterrupt(int count);
  void PressStop(const std::string& why);

  // Sets the report's reason, shows it as an error unless the window has
  // shown it already, and returns `status`.
  int Fail(int status, const std::string& reason, bool show = true);
  // Presses `id` and waits until its handler has returned. False when the
  // button cannot be pressed (`pressed` false) or the handler did not end.
  bool PressAndWaitHandled(int id, bool* pressed = nullptr);
  // Why nothing started after a handler, from what it showed since `first`.
  int NotStarted(size_t first);
  std::string ButtonName(int id);
  std::vector<CliResponder::Box> BoxesSince(size_t first) const;
  uint16_t ImageChecksum();

  // Both references must outlive the Operator; OperateWindow keeps the Operator on its stack for
  // the call.
  const OperatorChoices& choices_;
  const ChipRequest& request_;
  RunOutput output_;
  RunReport report_;
  std::shared_ptr<RunEvents> events_;
  std::shared_ptr<CliResponder> responder_;
  std::unique_ptr<PrivateSettings> settings_;
  PortOffer ports_;
  std::unique_ptr<sim::Box> box_;
  std::unique_ptr<OperatedWindow> window_;
  std::unique_ptr<hd::ModalRun> run_;
  // There is no time-out for an operation as a whole: an operation that shows nothing for this
  // long is stopped.
  std::chrono::milliseconds idleLimit_{0};
  ReadTarget readTarget_;

  std::mutex interruptMutex_;  // guards `operating_` against the watch's thread
  bool operating_ = false;     // an operation thread runs: an interrupt presses Stop
  // Set by the watch's thread on the first interrupt, and read by every step and wait.
  std::atomic<bool> interrupted_{false};
  // Set by the first Stop press, after which later calls of PressStop do nothing.
  std::atomic<bool> stopPressed_{false};
};

int Operator::Run() {
  // Left behind by runs that were killed: removed before anything else.
  PrivateSettings::RemoveStale();
  sim::PortRegistration::RemoveStale(sim::PortRegistration::Directory());
  if (request_.outFile == "-") output_.ResultsToErrorStream();
  int status = Prepare();
  if (status == kExitOk) {
    // The watch covers only the steps and CloseWindow, so Prepare and Finish run with the signals'
    // usual effect.
    InterruptWatch watch([this](int count) { OnInterrupt(count); });
    status = Steps();
    CloseWindow();
  }
  return Finish(status);
}

int Operator::Steps() {
  const ChipAction action = request_.action;
  // Each step runs once the one before it went well and no interrupt came.
  int status = kExitOk;
  const auto next = [&](int (Operator::*step)()) {
    if (status != kExitOk) return;
    // An interrupt between steps fails the run before the next step starts. Once the status has
    // failed, every later step is skipped.
    if (interrupted_) {
      status = Fail(kExitFailed, "interrupted");
      return;
    }
    status = (this->*step)();
  };
  next(&Operator::StartWindow);
  next(&Operator::MakeChoices);
  if (action == ChipAction::kRead) next(&Operator::CheckReadRequest);
  if (OpensImageFirst(action)) {
    next(&Operator::OpenImage);
    next(&Operator::CheckImage);
  }
  if (status == kExitOk) Announce();
  // RunOperation takes an argument, so it cannot go through `next`; this lambda applies the same
  // rule to it.
  const auto operate = [&](ChipAction operation) {
    if (status != kExitOk) return;
    status = interrupted_ ? Fail(kExitFailed, "interrupted") : RunOperation(operation);
  };
  operate(action);
  // The verify after a write runs only when the write succeeded, and its time is added to
  // report_.elapsedSeconds.
  if (request_.verifyAfterWrite) {
    operate(ChipAction::kVerify);
    // The run's time is both operations'.
    report_.elapsedText = ElapsedText(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(report_.elapsedSeconds)));
  }
  if (OpensImageFirst(action)) next(&Operator::CheckChecksumAfter);
  if (action == ChipAction::kRead) next(&Operator::SaveReadImage);
  // An interrupt that came during the last step still fails a run whose steps all succeeded.
  if (status == kExitOk && interrupted_) status = Fail(kExitFailed, "interrupted");
  return status;
}

int Operator::Prepare() {
  // Without --settings, the user's own settings file is the source; the run's changes go only to
  // the copy at settings_->path().
  const std::string source = choices_.settingsFile.value_or(SettingsFilePath());
  std::string error;
  settings_ = PrivateSettings::Make(source, choices_.settingsFile.has_value(), error);
  if (!settings_) return Fail(kExitUsage, error);
  // The window starts with the run's device and model, as if the operator
  // had chosen them the last time.
  std::vector<std::pair<std::string, std::string>> keys = choices_.settingsKeys;
  if (choices_.device) keys.emplace_back(kKeyDeviceBox, *choices_.device);
  if (choices_.model) keys.emplace_back(kKeyBaudRate, *choices_.model);
  // The keys are written only when there are some, and a failed write refuses the run with
  // kExitUsage.
  if (!keys.empty() && !SettingsFile(settings_->path()).WriteStrings(keys)) {
    return Fail(kExitUsage, "cannot write the settings copy " + settings_->path());
  }
  // A port named on the command line is offered even when the usual list lacks it. "sim" is
  // replaced by the box's port in StartSimulatedBox.
  if (choices_.port != "sim") ports_.Add(choices_.port);

  TerminalQuestion terminal;
  // Questions are put to the terminal only when answers are to be asked and standard input is a
  // terminal; otherwise the responder gets an empty TerminalQuestion.
  if (choices_.answers == AnswerPolicy::kAsk && ::isatty(STDIN_FILENO) == 1) {
    terminal = StdinQuestion(output_, kTerminalTimeout);
  }
  responder_ = std::make_shared<CliResponder>(output_, choices_.answers, std::move(terminal));
  return kExitOk;
}

int Operator::StartWindow() {
  // The backend and its responder are set before the window is made, so that any box the window
  // shows goes to the responder.
  ui::UseHeadlessBackend();
  ui::CurrentBackend()->SetResponder(responder_);
  CInscriboDlg::Environment env;
  env.settingsPath = settings_->path();
  // PN_LOG below the current directory, or below $INSCRIBO_LOG_DIR.
  env.logDirectory = LogBaseDirectory(LogUser::kCommandLine);
  CreateLogBaseDirectory(env.logDirectory);
  env.listPorts = [this] { return ports_.List(); };
  env.observer = events_;
  window_ = std::make_unique<OperatedWindow>(std::move(env), output_);
  run_ = std::make_unique<hd::ModalRun>(*window_);
  // The modal run must open, and the window must finish its initialisation, each within
  // kStartDeadline.
  if (!run_->WaitOpen(kStartDeadline) ||
      !hd::WaitFor([this] { return window_->Initialised(); }, kStartDeadline)) {
    return Fail(kExitFailed, "the main window did not start");
  }
  hd::Sync();
  return kExitOk;
}

int Operator::MakeChoices() {
  const DeviceRecord& device = device::selected();
  // The device and model were written to the settings copy, so a window that shows other values
  // did not accept them.
  if (choices_.device && device.name != *choices_.device) {
    return Fail(kExitFailed, "the window did not take the device " + *choices_.device);
  }
  if (choices_.model && window_->Model().tag != *choices_.model) {
    return Fail(kExitFailed, "the window did not take the programmer model " + *choices_.model);
  }
  report_.device = device.name;
  report_.model = window_->Model().tag;
  if (choices_.port == "sim") {
    if (const int status = StartSimulatedBox(); status != kExitOk) return status;
  }
  const std::string path = box_ ? box_->portPath() : choices_.port;
  report_.port = path;
  if (!hd::Choose(*window_, kPortList, path)) {
    return Fail(kExitPort, "cannot choose the port " + path);
  }
  if (choices_.fiveVolt) {
    const int radio = *choices_.fiveVolt ? kVolt5 : kVolt33;
    if (!hd::Press(*window_, radio)) {
      return Fail(kExitUsage, std::string(device.name) +
                                  " is not offered 5 V (the \"5v\" choice is hidden for it)");
    }
  }
  hd::Sync();
  // A device whose erase time-out is 5000 ms gets max(5000, 70000) = 70000 ms plus 30 s, so Stop
  // is pressed after 100 s of silence.
  const uint32_t longest = std::max(device.eraseTimeoutMs, kWordPacketTimeoutMs);
  idleLimit_ = std::chrono::milliseconds(longest) + kMarginAfterTimeout;
  return kExitOk;
}

int Operator::StartSimulatedBox() {
  // The box defaults to the window's device and model; --sim-arg values come after these and are
  // parsed with them.
  std::vector<std::string> args = {
      "--device", choices_.simDevice.value_or(device::selected().name),
      "--model", window_->Model().tag};
  args.insert(args.end(), choices_.simArgs.begin(), choices_.simArgs.end());
  const sim::ParseResult parsed = sim::ParseOptions(args);
  if (!parsed.options) {
    return Fail(kExitUsage, parsed.help || parsed.version
                                ? "--sim-arg takes the simulated box's options; see pavlix-sim --help"
                                : "--sim-arg: " + parsed.error);
  }
  box_ = std::make_unique<sim::Box>(*parsed.options);
  std::string error;
  if (!box_->Start(&error)) {
    // A box that did not start is dropped, so CloseWindow does not stop it.
    box_.reset();
    // Its image or state file cannot be used, or there is no terminal.
    const bool fileTrouble = !parsed.options->loadFile.empty() ||
                             !parsed.options->stateFile.empty() ||
                             !parsed.options->traceFile.empty();
    return Fail(fileTrouble ? kExitUsage : kExitPort,
                "the simulated box could not be started: " + error);
  }
  ports_.Add(box_->portPath());
  output_.Remark("simulated box on " + box_->portPath());
  return kExitOk;
}

int Operator::CheckReadRequest() {
  const DeviceRecord& device = device::selected();
  const bool word = device::isWordFamily(device);
  // Word-family devices start at kFirstWordAddress and others at 0. The end is exclusive: --end
  // may equal it, but --start may not.
  const uint32_t first = word ? kFirstWordAddress : 0;
  const uint32_t end = device.deviceEnd();
  const uint32_t start = request_.readStart ? ParseHexAddress(*request_.readStart) : first;
  const uint32_t stop = request_.readEnd ? ParseHexAddress(*request_.readEnd) : end;
  const std::string range = std::string(device.name) + " (" + Hex(first, 4) + " up to " +
                            Hex(end, 4) + ")";
  // With first 0 and end 0x8000, --start 0x100 --end 0x8000 passes, while --end 0x8001 or --start
  // 0x8000 is refused.
  if (start < first || start >= end) {
    return Fail(kExitUsage, "read: --start " + Hex(start, 4) + " lies outside " + range);
  }
  if (stop > end) return Fail(kExitUsage, "read: --end " + Hex(stop, 4) + " lies beyond " + range);
  if (stop <= start) {
    return Fail(kExitUsage,
                "read: --start " + Hex(start, 4) + " is not below --end " + Hex(stop, 4));
  }
  // A file target is checked for writing now, before any chip is touched; standard output is not
  // checked.
  readTarget_ = ReadTargetFor(request_.outFile, request_.readFormat, word);
  if (!readTarget_.toStandardOutput) {
    if (const std::string why = WhyNotWritable(readTarget_.path); !why.empty()) {
      return Fail(kExitUsage, "cannot write " + readTarget_.path + ": " + why);
    }
  }
  return kExitOk;
}

int Operator::OpenImage() {
  const std::string path = FullPath(request_.imageFile);
  report_.file = path;
  const size_t first = responder_->BoxCount();
  // The responder answers the window's file question with this full path.
  responder_->AnswerNextFile(path);
  if (!PressAndWaitHandled(kOpen)) return Fail(kExitFailed, "the window did not open the file");
  // A handler that leaves no file path or no image window has also refused the file.
  bool refused = window_->FilePath().empty() || !window_->HasWindow();
  for (const CliResponder::Box& box : BoxesSince(first)) {
    // The format question answered No keeps the image; any other box is
    // the reader refusing the file.
    if (!box.question || box.yes) refused = true;
  }
  if (!refused) return kExitOk;
  std::string reason = "the image file " + request_.imageFile + " was not loaded";
  // The reason adds the system's cause when the file is missing, is not a regular file or cannot
  // be read.
  if (const std::string why = WhyNotReadable(path); !why.empty()) reason += ": " + why;
  return Fail(kExitUsage, reason);
}

uint16_t Operator::ImageChecksum() {
  uint16_t sum = 0;
  uint32_t end = 0;
  // The image belongs to the window thread, so it is read there, and the call waits until the
  // lambda has run.
  ui::RunOnWindowThreadAndWait([&] {
    sum = window_->Image().Checksum();
    end = window_->Image().imageEnd;
  });
  report_.checksum = ChecksumText(sum);
  report_.imageEnd = end;
  return sum;
}

int Operator::CheckImage() {
  const std::string& path = *report_.file;
  std::error_code ec;
  std::vector<std::string> warnings;
  // On an error file_size returns the largest uintmax_t value, so the size test fails and no
  // warnings are looked for.
  if (std::filesystem::file_size(path, ec) <= kLargestCheckedImage && !ec) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    warnings = ImageFileWarnings(text, device::selected());
  }
  for (const std::string& warning : warnings) output_.Warning(request_.imageFile + ": " + warning);
  // With --strict any warning refuses the file; without it the warnings are only shown.
  if (choices_.strict && !warnings.empty()) {
    return Fail(kExitUsage, "--strict: " + request_.imageFile + " is refused for the warnings above");
  }
  const uint16_t sum = ImageChecksum();
  // A checksum that differs from the expected one stops the run before any operation.
  if (choices_.expectedChecksum && sum != *choices_.expectedChecksum) {
    return Fail(kExitUsage, "the image's checksum is " + ChecksumText(sum) + ", not the expected " +
                                ChecksumText(*choices_.expectedChecksum) + "; nothing was sent");
  }
  return kExitOk;
}

void Operator::Announce() {
  const DeviceRecord& device = device::selected();
  const SelectedProgrammerModel model = window_->Model();
  std::string line = "using " + std::string(device.name) + " (row " +
                     std::to_string(device.deviceId) + "), " + model.tag + " at " +
                     std::to_string(model.lineRate) + " bit/s, port " + *report_.port +
                     (box_ ? " (simulated box)" : "") + ", " +
                     (window_->UseFiveVolt() ? "5 V" : "3.3 V");
  // Only actions that open the image first have the file and checksum in report_.
  if (OpensImageFirst(request_.action)) line += ", file " + *report_.file + " checksum " + *report_.checksum;
  output_.Remark(line);
}

int Operator::RunOperation(ChipAction action) {
  const int button = ButtonOf(action);
  // Hands the read range to the responder before Read is pressed.
  if (action == ChipAction::kRead) {
    responder_->SetReadRange(request_.readStart, request_.readEnd);
  }
  if (action == ChipAction::kStopTarget) {
    // A run starts with a fresh window, which does not know that an earlier
    // run left the target powered: it is put in the state the window is in
    // after its own Run Target, so that the button reads "Stop Target".
    ui::RunOnWindowThreadAndWait([this] {
      window_->Flags().targetRunning = 1;
      window_->EnableControls(false, kScopeRunTarget);
    });
  }
  // Forgotten before pressing, so only the log lines and status of this operation are judged.
  window_->ForgetRun(LogKindOf(action));
  // The box count and event state are taken before the press, so that later waits and NotStarted
  // look only at what this press caused.
  const size_t firstBox = responder_->BoxCount();
  const RunEvents::State before = events_->Now();
  bool pressed = false;
  if (!PressAndWaitHandled(button, &pressed)) {
    // A press that went through but whose handler did not return is a failure. A button that could
    // not be pressed means the device does not offer it.
    if (pressed) return Fail(kExitFailed, "the window did not finish handling \"" + ButtonName(button) + "\"");
    return Fail(kExitUsage,
                "\"" + ButtonName(button) + "\" is not available for " + device::selected().name);
  }
  // The handler returned without launching an operation thread, and the boxes it showed say why.
  if (!events_->Now().lastLaunched) return NotStarted(firstBox);
  // The operation counts as started once its thread runs.
  if (!events_->WaitUntil([&](const RunEvents::State& s) { return s.started > before.started; },
                          kThreadStartDeadline)) {
    return Fail(kExitFailed, "the operation thread did not start");
  }
  report_.started = true;
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    operating_ = true;
  }
  // An interrupt that came after the press but before operating_ was set found it false and
  // pressed nothing, so Stop is pressed here.
  if (interrupted_) PressStop("interrupted: pressing Stop (interrupt again to end at once)");
  const int status = WaitForEnd(before);
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    operating_ = false;
  }
  // The operation's last control calls are queued for the window thread.
  hd::Sync();
  output_.EndOfOperation();
  output_.EndProgress();
  const RunEvents::State after = events_->Now();
  // Added rather than set, so a verify after a write counts the time of both operations.
  report_.elapsedSeconds += std::chrono::duration<double>(after.endedAt - after.startedAt).count();
  // Taken from the window's own controls once its queued updates have run.
  report_.result = hd::TextOf(*window_, kResult);
  report_.elapsedText = hd::TextOf(*window_, kElapsed);
  if (status != kExitOk) return status;
  return Judge(action, firstBox);
}

int Operator::WaitForEnd(const RunEvents::State& before) {
  bool stoppedForSilence = false;
  // Silence counts from the window's last report, not from the press.
  Clock::time_point quietSince = window_->LastActivity();
  const auto ended = [&](const RunEvents::State& s) { return s.ended > before.ended; };
  while (!events_->WaitUntil(ended, kSlice)) {
    if (interrupted_) PressStop("interrupted: pressing Stop (interrupt again to end at once)");
    const Clock::time_point now = Clock::now();
    // A question waiting for the operator is not the operation's silence.
    if (responder_->Asking()) quietSince = now;
    // Any report from the operation thread restarts the silence count.
    quietSince = std::max(quietSince, window_->LastActivity());
    if (now - quietSince < idleLimit_) continue;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idleLimit_).count();
    // A second silence after Stop ends the process at once. The report is printed and the settings
    // copy removed, because _Exit skips destructors and the thread join.
    if (stoppedForSilence) {
      // The operation thread cannot be joined: the system closes the port.
      Fail(kExitFailed, "the operation did not end after Stop; giving up");
      output_.EndProgress();
      Finish(kExitFailed);
      settings_->Remove();
      std::_Exit(kExitFailed);
    }
    PressStop("the operation has shown nothing for " + std::to_string(seconds) +
              " s; pressing Stop");
    // The operation gets one more full idle limit to end after Stop.
    stoppedForSilence = true;
    quietSince = now;
  }
  return kExitOk;
}

int Operator::Judge(ChipAction action, size_t firstBox) {
  // A stopped operation fails whatever it logged.
  if (stopPressed_) {
    return Fail(kExitFailed, interrupted_ ? "interrupted: the operation was stopped"
                                          : "the operation was stopped");
  }
  const int kind = LogKindOf(action);
  if (kind >= 0) {
    const std::optional<std::string> result = window_->LoggedResult();
    report_.logResult = result;
    if (!result) return Fail(kExitFailed, "the operation ended without its log line");
    // Only "pass" and "true" as logged results count as success.
    if (*result == "pass" || *result == "true") return kExitOk;
    // The window's own message tells why; the reason names it.
    std::string reason = "the operation failed (log: " + *result + ")";
    const std::vector<CliResponder::Box> boxes = BoxesSince(firstBox);
    // The newest box that is not a question gives the reason, by its first line. The window has
    // shown it already, so Fail does not print it again.
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
      if (!box->question) {
        reason = FirstLine(box->text);
        break;
      }
    }
    return Fail(kExitFailed, reason, false);
  }
  // Target commands write no log line and are judged by the window's running flag.
  const bool running = window_->Flags().targetRunning.load() != 0;
  if (action == ChipAction::kRunTarget) {
    return running ? kExitOk : Fail(kExitFailed, "the target is not running", false);
  }
  // Stop Target succeeds only when the flag is clear and the window showed the "stop target"
  // status during this run.
  return !running && window_->StopTargetShown()
             ? kExitOk
             : Fail(kExitFailed, "the target was not switched off", false);
}

int Operator::CheckChecksumAfter() {
  // Without an expected checksum there is nothing to compare.
  if (!choices_.expectedChecksum) return kExitOk;
  // Write and Auto load the file again: what they used must still be the
  // image that was checked.
  const uint16_t sum = ImageChecksum();
  if (sum == *choices_.expectedChecksum) return kExitOk;
  return Fail(kExitFailed, "the image file changed during the run: its checksum is now " +
                               ChecksumText(sum) + ", not " +
                               ChecksumText(*choices_.expectedChecksum));
}

int Operator::SaveReadImage() {
  std::string bytes;
  SaveResult saved;
  // Hex to a file is written as the window's Save writes it. Any other format, or standard output,
  // is turned into bytes on the window thread and written here.
  const bool asSaveWrites = !readTarget_.toStandardOutput && readTarget_.format == ReadFormat::kHex;
  ui::RunOnWindowThreadAndWait([&] {
    if (asSaveWrites) {
      saved = WriteImageFile(window_->Image(), readTarget_.path);
    } else {
      bytes = ImageBytes(window_->Image(), readTarget_.format);
    }
  });
  if (readTarget_.toStandardOutput) {
    if (!output_.Data(bytes)) return Fail(kExitUsage, "cannot write the image to standard output");
    report_.file = "-";
    return kExitOk;
  }
  std::string error;
  // A failure to write refuses the run with kExitUsage, giving Save's message or the replacement's
  // error.
  if (asSaveWrites ? !saved.saved : !ReplaceFileContents(readTarget_.path, bytes, error)) {
    return Fail(kExitUsage, asSaveWrites ? saved.message
                                         : "cannot write " + readTarget_.path + ": " + error);
  }
  report_.file = FullPath(readTarget_.path);
  output_.Remark("image saved to " + readTarget_.path);
  return kExitOk;
}

void Operator::CloseWindow() {
  if (run_) {
    // Cancel ends the modal run. A window that does not close within kStartDeadline is reported,
    // but the cleanup goes on.
    window_->EndDialog(ui::kIdCancel);
    if (!run_->Wait(kStartDeadline)) output_.Error("the main window did not close");
  }
  // Every box text of the run goes into the report's messages.
  if (responder_) {
    for (const CliResponder::Box& box : responder_->Boxes()) report_.messages.push_back(box.text);
  }
  run_.reset();
  window_.reset();
  if (ui::CurrentBackend() != nullptr) ui::CurrentBackend()->SetResponder(nullptr);
  // The box is stopped after the window is gone, and its state error, if any, is shown.
  if (box_) {
    box_->Stop();
    if (const std::string error = box_->stateError(); !error.empty()) output_.Error(error);
  }
}

int Operator::Finish(int status) {
  report_.exitStatus = status;
  // Success clears any reason recorded earlier.
  if (status == kExitOk) report_.reason.clear();
  output_.Result(ReportText(report_, choices_.json));
  return status;
}

int Operator::Fail(int status, const std::string& reason, bool show) {
  // Only the first reason is kept, so the report names the earliest failure; later failures are
  // still printed when `show` is true.
  if (report_.reason.empty()) report_.reason = reason;
  if (show) output_.Error(reason);
  return status;
}

void Operator::OnInterrupt(int count) {
  // A second interrupt prints a short report, removes the settings copy and exits at once with
  // kExitInterrupted, without closing the window or joining any thread.
  if (count > 1) {
    output_.EndProgress();
    output_.Error("interrupted again; ending now");
    RunReport report;
    report.operation = request_.operation;
    report.exitStatus = kExitInterrupted;
    report.reason = "interrupted twice";
    output_.Result(choices_.json ? ReportJson(report) : "FAIL " + request_.operation + " interrupted");
    if (settings_) settings_->Remove();
    std::_Exit(kExitInterrupted);
  }
  interrupted_ = true;
  // A question on the terminal, and any later one, is answered No.
  if (responder_) responder_->Interrupt();
  // The events are poked so that a waiting loop can notice the interrupt.
  events_->Poke();
  // The lock is held while pressing, so Stop is pressed only while RunOperation still counts the
  // operation as running.
  std::lock_guard<std::mutex> lock(interruptMutex_);
  if (operating_) PressStop("interrupted: pressing Stop (interrupt again to end at once)");
}

void Operator::PressStop(const std::string& why) {
  // The exchange makes this happen once only, even when the watch's thread and the waiting loop
  // call it together.
  if (stopPressed_.exchange(true)) return;
  output_.Error(why);
  hd::Press(*window_, kStop);
}

bool Operator::PressAndWaitHandled(int id, bool* pressed) {
  // This is the handled count before the press; the wait ends when it rises.
  const uint64_t before = events_->Now().handled;
  if (!hd::Press(*window_, id)) return false;
  if (pressed != nullptr) *pressed = true;
  Clock::time_point deadline = Clock::now() + kHandlerDeadline;
  const auto handled = [&](const RunEvents::State& s) { return s.handled > before; };
  while (!events_->WaitUntil(handled, kSlice)) {
    // An open question restarts the deadline, so a handler waiting for the operator is not timed
    // out.
    if (responder_->Asking()) deadline = Clock::now() + kHandlerDeadline;
    if (Clock::now() >= deadline) return false;
  }
  return true;
}

int Operator::NotStarted(size_t first) {
  int status = kExitFailed;
  std::string reason = "nothing was started";
  bool shown = false;
  for (const CliResponder::Box& box : BoxesSince(first)) {
    // A port failure or a missing port returns at once with kExitPort. The reason is the text
    // after the message's first line, or that line itself when there is only one.
    if (box.text.rfind(kPortFailedMessage, 0) == 0 || box.text == kSelectPortMessage) {
      const size_t secondLine = box.text.find('\n');
      return Fail(kExitPort,
                  secondLine == std::string::npos ? FirstLine(box.text) : box.text.substr(secondLine + 1),
                  false);
    }
    // Later boxes override earlier ones. A No answer fails with kExitFailed; a plain message fails
    // with kExitUsage and its first line, and as the window has shown it already, it is not
    // printed again.
    if (box.question && !box.yes) {
      reason = interrupted_ ? "interrupted: the question was answered No"
                            : "the question was answered No";
      status = kExitFailed;
    } else if (!box.question) {
      // A refused or missing image file (the reader's message, "Please
      // select a binary file.", "Error: data is null ...").
      status = kExitUsage;
      reason = FirstLine(box.text);
      shown = true;
    }
  }
  return Fail(status, reason, !shown);
}

std::string Operator::ButtonName(int id) {
  std::string name = hd::TextOf(*window_, id);
  // Drops the '&' markers, so "&Erase" reads "Erase".
  name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
  return name;
}

std::vector<CliResponder::Box> Operator::BoxesSince(size_t first) const {
  std::vector<CliResponder::Box> boxes = responder_->Boxes();
  // `first` is clamped to the list's size, so a count past the end gives an empty list.
  boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(first, boxes.size())));
  return boxes;
}

}  // namespace

int OperateWindow(const OperatorChoices& choices, const ChipRequest& request,
                  std::ostream& out, std::ostream& err) {
  Operator op(choices, request, out, err);
  return op.Run();
}

// Prints the reason on the error stream and the report on `out`, in the same form a run's report
// takes.
int RefuseChipCommand(std::string_view operation, int status, const std::string& reason,
                      bool json, std::ostream& out, std::ostream& err) {
  RunReport report;
  report.operation = std::string(operation);
  report.exitStatus = status;
  report.reason = reason;
  err << kProgram << ": " << reason << '\n';
  out << ReportText(report, json) << '\n' << std::flush;
  return status;
}

}  // namespace inscribo::cli
