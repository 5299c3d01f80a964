/*
 * Implements the chip commands of inscribo-cli. Each Run function builds a ChipRequest from its
 * command and arguments, and Operate turns the shared options into OperatorChoices before handing
 * both to OperateWindow. ChoicesFrom checks the port, device, model, simulator, voltage, answer,
 * verbosity, progress and checksum options, stopping at the first problem. A refusal from there,
 * or one found earlier by RunRead or RunAuto, goes to RefuseChipCommand with kExitUsage, and no
 * window is operated. RunAuto also turns --steps into settings keys that switch the window's Auto
 * steps.
 */
#include "cli/chip_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/settings_keys.h"
#include "cli/device_choice.h"
#include "cli/operator.h"
#include "link/programmer_model.h"

namespace inscribo::cli {
namespace {

// The Auto steps by their command-line names, and the option keys of the
// window that switch them.
struct Step {
  std::string_view name;
  std::string_view key;
};
// The order here is the order in which RunAuto emits the step keys.
constexpr Step kSteps[] = {
    {"erase", kKeyErase},   {"blank", kKeyBlank}, {"write", kKeyWrite},
    {"verify", kKeyVerify}, {"lock", kKeyLock},   {"infoverify", kKeyInfoVerify},
};

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Matches without regard to case and returns the catalogue's own spelling, so "pq3" gives "PQ3".
std::optional<std::string> ModelTag(const std::string& text, std::string& error) {
  for (const ProgrammerModel& model : kProgrammerModels) {
    if (Lower(text) == Lower(model.tag)) return std::string(model.tag);
  }
  error = "unknown programmer model \"" + text + "\" (P3000, PQ1, PQ2, PQ3 or PY)";
  return std::nullopt;
}

// The operator's choices from the options; the reason in `refusal` otherwise.
std::optional<OperatorChoices> ChoicesFrom(const ParsedLine& line, std::string& refusal) {
  const auto refuse = [&](std::string reason) -> std::optional<OperatorChoices> {
    refusal = std::move(reason);
    return std::nullopt;
  };
  OperatorChoices choices;
  // --port takes precedence over INSCRIBO_PORT, and an empty variable counts as unset; an explicit
  // empty --port is refused below.
  const char* environmentPort = std::getenv("INSCRIBO_PORT");
  const std::optional<std::string> port =
      line.Has("--port") ? line.Value("--port")
      : environmentPort != nullptr && *environmentPort != '\0'
          ? std::optional<std::string>(environmentPort)
          : std::nullopt;
  if (!port || port->empty()) {
    return refuse("no port given: name the box's port with --port PATH (or INSCRIBO_PORT), "
                  "or --port sim; 'inscribo-cli ports' lists the ports");
  }
  choices.port = *port;
  // Both device options are looked up in the catalogue and stored as the row's name rather than
  // the text typed.
  for (const auto& [option, target] :
       {std::pair{"--device", &choices.device}, std::pair{"--sim-device", &choices.simDevice}}) {
    if (const std::optional<std::string> text = line.Value(option)) {
      const DeviceLookup found = FindDevice(*text);
      if (!found.row) return refuse(found.error);
      *target = device::row(*found.row).name;
    }
  }
  if (const std::optional<std::string> model = line.Value("--model")) {
    std::string error;
    choices.model = ModelTag(*model, error);
    if (!choices.model) return refuse(error);
  }
  choices.simArgs = line.Values("--sim-arg");
  choices.settingsFile = line.Value("--settings");
  choices.json = line.Has("--json");
  choices.strict = line.Has("--strict");
  // Checked after both simulator options are read, so either one without --port sim is refused.
  if ((choices.simDevice || !choices.simArgs.empty()) && choices.port != "sim") {
    return refuse("--sim-device and --sim-arg are for --port sim");
  }
  // With neither flag, fiveVolt keeps the value OperatorChoices starts with.
  if (line.Has("--5v") && line.Has("--3v3")) return refuse("choose one of --5v and --3v3");
  if (line.Has("--5v")) choices.fiveVolt = true;
  if (line.Has("--3v3")) choices.fiveVolt = false;
  if (line.Has("--yes") && line.Has("--no")) return refuse("choose one of --yes and --no");
  if (line.Has("--yes")) choices.answers = AnswerPolicy::kYes;
  if (line.Has("--no")) choices.answers = AnswerPolicy::kNo;
  if (line.Has("--quiet") && line.Has("--verbose")) {
    return refuse("choose one of --quiet and --verbose");
  }
  if (line.Has("--quiet")) choices.verbosity = Verbosity::kQuiet;
  if (line.Has("--verbose")) choices.verbosity = Verbosity::kVerbose;
  if (const std::optional<std::string> style = line.Value("--progress")) {
    const std::optional<ProgressStyle> parsed = ParseProgressStyle(*style);
    if (!parsed) return refuse("--progress takes bar, lines or none, not \"" + *style + "\"");
    choices.progress = *parsed;
  } else {
    // Without --progress, a bar is drawn only when standard error is a terminal and output is not
    // quiet; piped runs get none.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    choices.progress = terminal && choices.verbosity != Verbosity::kQuiet ? ProgressStyle::kBar
                                                                          : ProgressStyle::kNone;
  }
  if (const std::optional<std::string> expected = line.Value("--expect-checksum")) {
    // A checksum is at most 4 hex digits, so the value fits the 16-bit field it is cast to.
    const std::optional<uint32_t> sum = ParseHexValue(*expected, 4);
    if (!sum) return refuse("--expect-checksum takes a checksum of up to 4 hex digits, not \"" +
                            *expected + "\"");
    choices.expectedChecksum = static_cast<uint16_t>(*sum);
  }
  return choices;
}

// A refusal passed in skips ChoicesFrom; otherwise ChoicesFrom may set one itself, and either way
// nothing is operated.
int Operate(const Invocation& call, ChipRequest request,
            std::vector<std::pair<std::string, std::string>> settingsKeys = {},
            std::string refusal = {}) {
  std::optional<OperatorChoices> choices;
  if (refusal.empty()) choices = ChoicesFrom(call.line, refusal);
  if (!refusal.empty()) {
    // With "read -" standard output is the image's: the verdict goes with
    // the messages.
    std::ostream& results = request.outFile == "-" ? call.err : call.out;
    // --json is read from the line directly, because no choices exist once a line is refused.
    return RefuseChipCommand(request.operation, kExitUsage, refusal, call.line.Has("--json"),
                             results, call.err);
  }
  // The Auto step keys are attached only after the options pass, for OperateWindow to use.
  choices->settingsKeys = std::move(settingsKeys);
  return OperateWindow(*choices, request, call.out, call.err);
}

ChipRequest Request(ChipAction action, std::string operation, std::string imageFile = {}) {
  ChipRequest request;
  request.action = action;
  request.operation = std::move(operation);
  request.imageFile = std::move(imageFile);
  return request;
}

}  // namespace

int RunBlank(const Invocation& call) { return Operate(call, Request(ChipAction::kBlank, "blank")); }

int RunErase(const Invocation& call) {
  // --chip turns the command into erase-chip, under that name in the verdict.
  const bool chip = call.line.Has("--chip");
  return Operate(call, Request(chip ? ChipAction::kEraseChip : ChipAction::kErase,
                               chip ? "erase-chip" : "erase"));
}

int RunLock(const Invocation& call) { return Operate(call, Request(ChipAction::kLock, "lock")); }

int RunWrite(const Invocation& call) {
  const bool verify = call.line.Has("--verify");
  ChipRequest request =
      Request(ChipAction::kWrite, verify ? "write+verify" : "write", call.line.arguments[0]);
  request.verifyAfterWrite = verify;
  return Operate(call, request);
}

int RunVerify(const Invocation& call) {
  return Operate(call, Request(ChipAction::kVerify, "verify", call.line.arguments[0]));
}

int RunRead(const Invocation& call) {
  ChipRequest request = Request(ChipAction::kRead, "read");
  request.outFile = call.line.arguments[0];
  request.readStart = call.line.Value("--start");
  request.readEnd = call.line.Value("--end");
  std::string refusal;
  // Both addresses must parse as up to 8 hex digits; each bad one replaces the previous refusal
  // text.
  for (const std::optional<std::string>* address : {&request.readStart, &request.readEnd}) {
    if (*address && !ParseHexValue(**address, 8)) {
      refusal = "read: \"" + **address + "\" is not a hexadecimal address";
    }
  }
  if (const std::optional<std::string> format = call.line.Value("--format")) {
    const std::optional<ReadFormat> parsed = ParseReadFormat(*format);
    if (!parsed) refusal = "read: --format takes hex or bin, not \"" + *format + "\"";
    if (parsed) request.readFormat = *parsed;
  }
  // Checked last, so an empty OUTFILE is the reason reported even when the address or format is
  // also wrong.
  if (request.outFile.empty()) refusal = "read: OUTFILE is empty";
  return Operate(call, request, {}, refusal);
}

int RunAuto(const Invocation& call) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string refusal;
  if (const std::optional<std::string> steps = call.line.Value("--steps")) {
    std::vector<std::string> chosen;
    size_t start = 0;
    // Splits at every comma: "erase,Write" gives erase and write, and "erase,,write" yields an
    // empty name that is refused as unknown.
    for (;;) {
      const size_t comma = steps->find(',', start);
      chosen.push_back(Lower(steps->substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    for (const std::string& name : chosen) {
      const bool known = std::any_of(std::begin(kSteps), std::end(kSteps),
                                     [&](const Step& step) { return step.name == name; });
      if (!known) {
        refusal = "auto: unknown step \"" + name +
                  "\" (erase, blank, write, verify, lock, infoverify)";
      }
    }
    // With --steps, all six keys are sent, unchosen steps as "0"; without it no keys are sent.
    for (const Step& step : kSteps) {
      const bool on = std::find(chosen.begin(), chosen.end(), step.name) != chosen.end();
      keys.emplace_back(std::string(step.key), on ? "1" : "0");
    }
  }
  return Operate(call, Request(ChipAction::kAuto, "auto", call.line.arguments[0]), std::move(keys),
                 refusal);
}

int RunRunTarget(const Invocation& call) {
  // Like stop-target, this takes neither an image nor step keys; only the shared options apply.
  return Operate(call, Request(ChipAction::kRunTarget, "run-target"));
}

int RunStopTarget(const Invocation& call) {
  return Operate(call, Request(ChipAction::kStopTarget, "stop-target"));
}

}  // namespace inscribo::cli
