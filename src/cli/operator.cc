#include "cli/operator.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/file_type_check.h"
#include "app/log_location.h"
#include "app/main_template.h"
#include "app/settings_file.h"
#include "cli/cli.h"
#include "cli/interrupt_watch.h"
#include "cli/operated_window.h"
#include "cli/private_settings.h"
#include "device/device_catalogue.h"
#include "engine/log_kind.h"
#include "link/port_list.h"
#include "link/programmer_model.h"
#include "sim/box.h"
#include "sim/options.h"
#include "ui/backend.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"

namespace inscribo::cli {
namespace {

namespace hd = ui::headless;
using namespace main_id;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = 10s;        // the window's start-up, closing
constexpr auto kHandlerDeadline = 30s;      // a button handler without questions
constexpr auto kTerminalTimeout = 10min;    // an operator's answer on the terminal
constexpr auto kMarginAfterTimeout = 30s;   // beyond the longest reply time-out
constexpr uint32_t kWordPacketTimeoutMs = 70000;

constexpr const char kSelectPortMessage[] = "Please select a COM port";
constexpr const char kPortFailedMessage[] = "The initialization of COM port was failed!!!";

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

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

std::string UnknownDevice(const std::string& name) {
  return "unknown device \"" + name +
         "\" (names are case-sensitive; 'inscribo-cli devices' lists them)";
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

class Operator {
 public:
  Operator(const OperatorChoices& choices, const ChipRequest& request, std::ostream& out,
           std::ostream& err)
      : choices_(choices), request_(request), output_(out, err, choices.progress, choices.quiet) {}

  int Run();

 private:
  int Check();
  int Prepare();
  int StartWindow();
  int MakeChoices();
  int StartSimulatedBox();
  int OpenImage();
  int PressOperation();
  int WaitForEnd();
  int Judge();
  int SaveReadImage();
  void CloseWindow();
  void OnInterrupt(int count);

  // Presses `id` and waits until its handler has returned. False when the
  // button cannot be pressed (disabled, hidden) or the handler did not end.
  bool PressAndWait(int id, bool* pressed = nullptr);
  std::string ButtonName(int id);
  std::vector<CliResponder::Box> BoxesSince(size_t first) const;
  // Why nothing started after a handler, from what it showed since `first`.
  int NotStarted(size_t first);

  const OperatorChoices& choices_;
  const ChipRequest& request_;
  RunOutput output_;
  std::shared_ptr<CliResponder> responder_;
  std::unique_ptr<PrivateSettings> settings_;
  PortOffer ports_;
  std::unique_ptr<sim::Box> box_;
  std::unique_ptr<OperatedWindow> window_;
  std::unique_ptr<hd::ModalRun> run_;
  std::chrono::milliseconds idleLimit_{0};
  size_t logBefore_ = 0;
  size_t statusBefore_ = 0;

  std::mutex interruptMutex_;  // guards `operating_` against the watch's thread
  bool operating_ = false;     // the window is up and may be operated
  std::atomic<bool> interrupted_{false};
};

int Operator::Run() {
  if (const int status = Check(); status != kExitOk) return status;
  if (const int status = Prepare(); status != kExitOk) return status;
  InterruptWatch watch([this](int count) { OnInterrupt(count); });
  // Each step runs once the one before it went well and no interrupt came.
  auto next = [this](int status, int (Operator::*step)()) {
    if (status != kExitOk) return status;
    if (interrupted_) {
      output_.Error("interrupted");
      return kExitFailed;
    }
    return (this->*step)();
  };
  int status = next(kExitOk, &Operator::StartWindow);
  status = next(status, &Operator::MakeChoices);
  if (OpensImageFirst(request_.action)) status = next(status, &Operator::OpenImage);
  status = next(status, &Operator::PressOperation);
  // Once an operation runs, it is waited for and judged even after an
  // interrupt: the interrupt pressed Stop and the operation ends itself.
  if (status == kExitOk) status = WaitForEnd();
  if (status == kExitOk) status = Judge();
  CloseWindow();
  return status;
}

// What can be told from the command line alone.
int Operator::Check() {
  if (choices_.device && !device::findByName(*choices_.device)) {
    output_.Error(UnknownDevice(*choices_.device));
    return kExitUsage;
  }
  if (choices_.simDevice && !device::findByName(*choices_.simDevice)) {
    output_.Error(UnknownDevice(*choices_.simDevice));
    return kExitUsage;
  }
  if (choices_.model) {
    SelectedProgrammerModel model;
    if (!model.SelectByTag(*choices_.model)) {
      output_.Error("unknown programmer model \"" + *choices_.model +
                    "\" (P3000, PQ1, PQ2, PQ3 or PY)");
      return kExitUsage;
    }
  }
  if (choices_.port && choices_.port->empty()) {
    output_.Error("--port needs a port path, or sim");
    return kExitUsage;
  }
  return kExitOk;
}

int Operator::Prepare() {
  const std::string source =
      choices_.settingsFile ? *choices_.settingsFile : SettingsFilePath();
  std::string error;
  settings_ = PrivateSettings::Make(source, choices_.settingsFile.has_value(), error);
  if (!settings_) {
    output_.Error(error);
    return kExitUsage;
  }
  if (!choices_.settingsKeys.empty()) {
    SettingsFile copy(settings_->path());
    if (!copy.WriteStrings(choices_.settingsKeys)) {
      output_.Error("cannot write the settings copy " + settings_->path());
      return kExitUsage;
    }
  }
  if (choices_.port && *choices_.port != "sim") ports_.Add(*choices_.port);

  TerminalQuestion terminal;
  if (choices_.answers == AnswerPolicy::kAsk && ::isatty(STDIN_FILENO) == 1) {
    terminal = StdinQuestion(output_, kTerminalTimeout);
  }
  responder_ = std::make_shared<CliResponder>(output_, choices_.answers, std::move(terminal));
  return kExitOk;
}

int Operator::StartWindow() {
  ui::UseHeadlessBackend();
  ui::CurrentBackend()->SetResponder(responder_);
  CInscriboDlg::Environment env;
  env.settingsPath = settings_->path();
  // PN_LOG below the current directory, or below $INSCRIBO_LOG_DIR.
  env.logDirectory = LogBaseDirectory(LogUser::kCommandLine);
  CreateLogBaseDirectory(env.logDirectory);
  env.listPorts = [this] { return ports_.List(); };
  window_ = std::make_unique<OperatedWindow>(std::move(env), output_);
  run_ = std::make_unique<hd::ModalRun>(*window_);
  if (!run_->WaitOpen(kStartDeadline) ||
      !hd::WaitFor([this] { return window_->Initialised(); }, kStartDeadline)) {
    output_.Error("the main window did not start");
    return kExitFailed;
  }
  hd::Sync();
  std::lock_guard<std::mutex> lock(interruptMutex_);
  operating_ = true;
  return kExitOk;
}

int Operator::MakeChoices() {
  const std::string device = choices_.device.value_or("");
  if (choices_.device) {
    if (!hd::Choose(*window_, kDeviceList, device)) {
      output_.Error("cannot choose the device " + device);
      return kExitUsage;
    }
    hd::Sync();
  }
  if (choices_.model && !hd::Choose(*window_, kModelList, *choices_.model)) {
    output_.Error("cannot choose the programmer model " + *choices_.model);
    return kExitUsage;
  }
  hd::Sync();
  if (choices_.port && *choices_.port == "sim") {
    if (const int status = StartSimulatedBox(); status != kExitOk) return status;
  }
  if (choices_.port) {
    const std::string path = box_ ? box_->portPath() : *choices_.port;
    if (!hd::Choose(*window_, kPortList, path)) {
      output_.Error("cannot choose the port " + path);
      return kExitPort;
    }
  }
  if (choices_.fiveVolt) {
    const int radio = *choices_.fiveVolt ? kVolt5 : kVolt33;
    if (!hd::Press(*window_, radio)) {
      output_.Error(std::string(device::selected().name) +
                    " is not offered 5 V (the \"5v\" choice is hidden for it)");
      return kExitUsage;
    }
  }
  hd::Sync();
  const DeviceRecord& chosen = device::selected();
  const uint32_t longest = std::max(chosen.eraseTimeoutMs, kWordPacketTimeoutMs);
  idleLimit_ = std::chrono::milliseconds(longest) + kMarginAfterTimeout;
  return kExitOk;
}

int Operator::StartSimulatedBox() {
  std::vector<std::string> args = {
      "--device", choices_.simDevice.value_or(device::selected().name),
      "--model", window_->Model().tag};
  args.insert(args.end(), choices_.simArgs.begin(), choices_.simArgs.end());
  const sim::ParseResult parsed = sim::ParseOptions(args);
  if (!parsed.options) {
    output_.Error(parsed.help ? "--sim-arg --help: see pavlix-sim --help"
                              : "--sim-arg: " + parsed.error);
    return kExitUsage;
  }
  box_ = std::make_unique<sim::Box>(*parsed.options);
  std::string error;
  if (!box_->Start(&error)) {
    output_.Error("the simulated box could not be started: " + error);
    box_.reset();
    return kExitPort;
  }
  ports_.Add(box_->portPath());
  output_.Remark("simulated box on " + box_->portPath());
  return kExitOk;
}

int Operator::OpenImage() {
  const size_t first = responder_->BoxCount();
  responder_->AnswerNextFile(FullPath(request_.imageFile));
  if (!PressAndWait(kOpen)) return kExitFailed;
  bool refused = window_->FilePath().empty() || !window_->HasWindow();
  for (const CliResponder::Box& box : BoxesSince(first)) {
    // The format question answered No keeps the image; any other box is
    // the reader refusing the file.
    if (!box.question || box.yes) refused = true;
  }
  if (refused) {
    output_.Error("the image file " + request_.imageFile + " was not loaded");
    return kExitUsage;
  }
  return kExitOk;
}

int Operator::PressOperation() {
  const int button = ButtonOf(request_.action);
  if (request_.action == ChipAction::kRead) {
    responder_->SetReadRange(request_.readStart, request_.readEnd);
  }
  if (request_.action == ChipAction::kStopTarget) {
    // A run starts with a fresh window, which does not know that an earlier
    // run left the target powered: it is put in the state the window is in
    // after its own Run Target, so that the button reads "Stop Target".
    ui::RunOnWindowThreadAndWait([this] {
      window_->Flags().targetRunning = 1;
      window_->EnableControls(false, kScopeRunTarget);
    });
  }
  logBefore_ = window_->LogEntries().size();
  statusBefore_ = window_->StatusTexts().size();
  const size_t first = responder_->BoxCount();
  const uint64_t workerCalls = window_->WorkerCalls();
  bool pressed = false;
  if (!PressAndWait(button, &pressed)) {
    if (pressed) return kExitFailed;
    output_.Error("\"" + ButtonName(button) + "\" is not available for " +
                  device::selected().name);
    return kExitUsage;
  }
  const bool started = window_->Flash().Running() || window_->WorkerCalls() != workerCalls ||
                       window_->LogEntries().size() != logBefore_;
  if (!started) return NotStarted(first);
  return kExitOk;
}

int Operator::NotStarted(size_t first) {
  int status = kExitFailed;
  std::string reason = "nothing was started";
  for (const CliResponder::Box& box : BoxesSince(first)) {
    if (box.text == kSelectPortMessage || box.text == kPortFailedMessage) {
      return kExitPort;
    }
    if (box.question && !box.yes) {
      reason = "nothing was started: the question was answered No";
    } else if (!box.question) {
      // A refused or missing image file (the reader's message, "Please
      // select a binary file.", "Error: data is null ...").
      status = kExitUsage;
      reason.clear();
    }
  }
  if (!reason.empty()) output_.Error(reason);
  return status;
}

int Operator::WaitForEnd() {
  CFlashThread& flash = window_->Flash();
  bool stopPressed = false;
  Clock::time_point quietSince = window_->LastActivity();
  for (;;) {
    if (flash.WaitIdle(200ms)) break;
    const Clock::time_point now = Clock::now();
    // A question waiting for the operator is not the operation's silence.
    if (responder_->Asking()) quietSince = now;
    quietSince = std::max(quietSince, window_->LastActivity());
    if (now - quietSince < idleLimit_) continue;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idleLimit_).count();
    if (stopPressed) {
      output_.Error("the operation did not end after Stop; giving up");
      output_.EndProgress();
      settings_->Remove();
      // The operation thread cannot be joined; the system closes the port.
      std::_Exit(kExitFailed);
    }
    output_.Error("the operation has shown nothing for " + std::to_string(seconds) +
                  " s; pressing Stop");
    hd::Press(*window_, kStop);
    stopPressed = true;
    quietSince = now;
  }
  // The operation's last control calls are queued for the window thread.
  hd::Sync();
  output_.EndProgress();
  return kExitOk;
}

int Operator::Judge() {
  bool ok = false;
  const int kind = LogKindOf(request_.action);
  if (kind >= 0) {
    const std::vector<OperatedWindow::LogEntry> log = window_->LogEntries();
    std::optional<std::string> result;
    for (size_t i = logBefore_; i < log.size(); ++i) {
      if (log[i].kind == kind) result = log[i].result;
    }
    if (!result) output_.Error("the operation ended without its log line");
    ok = result && (*result == "pass" || *result == "true");
  } else {
    const bool running = window_->Flags().targetRunning.load() != 0;
    if (request_.action == ChipAction::kRunTarget) {
      ok = running;
    } else {
      const std::vector<std::string> texts = window_->StatusTexts();
      ok = !running && std::find(texts.begin() + static_cast<std::ptrdiff_t>(statusBefore_),
                                 texts.end(), "stop target") != texts.end();
    }
  }
  int status = ok ? kExitOk : kExitFailed;
  if (ok && request_.action == ChipAction::kRead) status = SaveReadImage();
  std::string line = hd::TextOf(*window_, kResult);
  const std::string elapsed = hd::TextOf(*window_, kElapsed);
  if (!line.empty() && !elapsed.empty()) line += ' ';
  output_.Result(line + elapsed);
  return status;
}

int Operator::SaveReadImage() {
  const size_t first = responder_->BoxCount();
  responder_->AnswerNextFile(FullPath(request_.outFile));
  if (!PressAndWait(kSave)) {
    output_.Error("cannot save the image read");
    return kExitFailed;
  }
  for (const CliResponder::Box& box : BoxesSince(first)) {
    if (box.text != kInappropriateFileMessage) {
      output_.Error("the image read was not saved to " + request_.outFile);
      return kExitUsage;
    }
  }
  output_.Remark("image saved to " + window_->FilePath());
  return kExitOk;
}

void Operator::CloseWindow() {
  {
    std::lock_guard<std::mutex> lock(interruptMutex_);
    operating_ = false;
  }
  if (run_) {
    window_->EndDialog(ui::kIdCancel);
    if (!run_->Wait(kStartDeadline)) output_.Error("the main window did not close");
  }
  run_.reset();
  window_.reset();
  ui::CurrentBackend()->SetResponder(nullptr);
  if (box_) box_->Stop();
}

void Operator::OnInterrupt(int count) {
  if (count > 1) {
    output_.EndProgress();
    output_.Error("interrupted again; ending now");
    if (settings_) settings_->Remove();
    std::_Exit(128 + 2);
  }
  interrupted_ = true;
  std::lock_guard<std::mutex> lock(interruptMutex_);
  if (!operating_) return;
  output_.Error("interrupted: pressing Stop (interrupt again to end at once)");
  hd::Press(*window_, kStop);
}

bool Operator::PressAndWait(int id, bool* pressed) {
  const uint64_t before = window_->HandlersDone();
  if (!hd::Press(*window_, id)) return false;
  if (pressed != nullptr) *pressed = true;
  Clock::time_point deadline = Clock::now() + kHandlerDeadline;
  for (;;) {
    if (hd::WaitFor([&] { return window_->HandlersDone() != before; }, 200ms)) return true;
    if (responder_->Asking()) deadline = Clock::now() + kHandlerDeadline;
    if (Clock::now() >= deadline) {
      output_.Error("the window did not finish handling \"" + ButtonName(id) + "\"");
      return false;
    }
  }
}

std::string Operator::ButtonName(int id) {
  std::string name = hd::TextOf(*window_, id);
  name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
  return name;
}

std::vector<CliResponder::Box> Operator::BoxesSince(size_t first) const {
  std::vector<CliResponder::Box> boxes = responder_->Boxes();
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

}  // namespace inscribo::cli
