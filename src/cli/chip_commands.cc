#include "cli/chip_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "app/settings_keys.h"
#include "cli/operator.h"
#include "link/port_list.h"

namespace inscribo::cli {
namespace {

constexpr std::string_view kOperatorOptions[] = {
    "--port", "--sim-device", "--sim-arg", "--model", "--device", "--5v",
    "--3v3",  "--yes",        "--no",      "--settings", "--quiet", "--progress"};

// The Auto steps by their command-line names, and the option keys of the
// window that switch them.
struct Step {
  std::string_view name;
  std::string_view key;
};
constexpr Step kSteps[] = {
    {"erase", kKeyErase},   {"blank", kKeyBlank}, {"write", kKeyWrite},
    {"verify", kKeyVerify}, {"lock", kKeyLock},   {"infoverify", kKeyInfoVerify},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An address as the Read range dialog takes it: hexadecimal, "0x" allowed.
bool IsHexAddress(const std::string& text) {
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
  }
  return !digits.empty() && digits.size() <= 8 &&
         std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The operator's choices from the options; a usage error reported and its
// status in `status` otherwise.
std::optional<OperatorChoices> ChoicesFrom(const Invocation& call, int& status) {
  const ParsedLine& line = call.line;
  auto usage = [&](const std::string& message) -> std::optional<OperatorChoices> {
    status = Fail(call.err, message, kExitUsage);
    return std::nullopt;
  };
  OperatorChoices choices;
  choices.port = line.Value("--port");
  choices.simDevice = line.Value("--sim-device");
  choices.simArgs = line.Values("--sim-arg");
  choices.model = line.Value("--model");
  choices.device = line.Value("--device");
  choices.settingsFile = line.Value("--settings");
  choices.quiet = line.Has("--quiet");
  if ((choices.simDevice || !choices.simArgs.empty()) && choices.port != "sim") {
    return usage("--sim-device and --sim-arg are for --port sim");
  }
  if (line.Has("--5v") && line.Has("--3v3")) return usage("choose one of --5v and --3v3");
  if (line.Has("--5v")) choices.fiveVolt = true;
  if (line.Has("--3v3")) choices.fiveVolt = false;
  if (line.Has("--yes") && line.Has("--no")) return usage("choose one of --yes and --no");
  if (line.Has("--yes")) choices.answers = AnswerPolicy::kYes;
  if (line.Has("--no")) choices.answers = AnswerPolicy::kNo;
  if (const std::optional<std::string> style = line.Value("--progress")) {
    const std::optional<ProgressStyle> parsed = ParseProgressStyle(*style);
    if (!parsed) return usage("--progress takes bar, lines or none, not \"" + *style + "\"");
    choices.progress = *parsed;
  } else if (choices.quiet) {
    choices.progress = ProgressStyle::kNone;
  } else {
    choices.progress = ::isatty(STDERR_FILENO) == 1 ? ProgressStyle::kBar : ProgressStyle::kLines;
  }
  return choices;
}

int Operate(const Invocation& call, ChipRequest request,
            std::vector<std::pair<std::string, std::string>> settingsKeys = {}) {
  int status = kExitOk;
  std::optional<OperatorChoices> choices = ChoicesFrom(call, status);
  if (!choices) return status;
  choices->settingsKeys = std::move(settingsKeys);
  return OperateWindow(*choices, request, call.out, call.err);
}

ChipRequest Request(ChipAction action, std::string imageFile = {}) {
  ChipRequest request;
  request.action = action;
  request.imageFile = std::move(imageFile);
  return request;
}

}  // namespace

std::span<const std::string_view> OperatorOptionNames() { return kOperatorOptions; }

int RunBlank(const Invocation& call) { return Operate(call, Request(ChipAction::kBlank)); }

int RunErase(const Invocation& call) {
  return Operate(call,
                 Request(call.line.Has("--chip") ? ChipAction::kEraseChip : ChipAction::kErase));
}

int RunLock(const Invocation& call) { return Operate(call, Request(ChipAction::kLock)); }

int RunWrite(const Invocation& call) {
  return Operate(call, Request(ChipAction::kWrite, call.line.arguments[0]));
}

int RunVerify(const Invocation& call) {
  return Operate(call, Request(ChipAction::kVerify, call.line.arguments[0]));
}

int RunRead(const Invocation& call) {
  ChipRequest request = Request(ChipAction::kRead);
  request.outFile = call.line.arguments[0];
  request.readStart = call.line.Value("--start");
  request.readEnd = call.line.Value("--end");
  for (const std::optional<std::string>* address : {&request.readStart, &request.readEnd}) {
    if (*address && !IsHexAddress(**address)) {
      return Fail(call.err, "read: \"" + **address + "\" is not a hexadecimal address",
                  kExitUsage);
    }
  }
  return Operate(call, request);
}

int RunAuto(const Invocation& call) {
  std::vector<std::pair<std::string, std::string>> keys;
  if (const std::optional<std::string> steps = call.line.Value("--steps")) {
    std::vector<std::string> chosen;
    size_t start = 0;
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
        return Fail(call.err,
                    "auto: unknown step \"" + name +
                        "\" (erase, blank, write, verify, lock, infoverify)",
                    kExitUsage);
      }
    }
    for (const Step& step : kSteps) {
      const bool on = std::find(chosen.begin(), chosen.end(), step.name) != chosen.end();
      keys.emplace_back(std::string(step.key), on ? "1" : "0");
    }
  }
  return Operate(call, Request(ChipAction::kAuto, call.line.arguments[0]), std::move(keys));
}

int RunRunTarget(const Invocation& call) { return Operate(call, Request(ChipAction::kRunTarget)); }

int RunStopTarget(const Invocation& call) {
  return Operate(call, Request(ChipAction::kStopTarget));
}

int RunPorts(const Invocation& call) {
  for (const std::string& port : ListPorts()) call.out << port << '\n';
  return call.out ? kExitOk : kExitFailed;
}

}  // namespace inscribo::cli
