#include "cli/cli.h"

#include <algorithm>

#include "cli/chip_commands.h"
#include "cli/device_commands.h"
#include "cli/image_commands.h"

namespace inscribo::cli {
namespace {

constexpr OptionSpec kOptions[] = {
    {"--device", "NAME", "chip model by its catalogue name, as 'devices' lists it"},
    {"--format-check", "",
     "require byte 0 of an Intel HEX file to be 0x02 (the \"Format\" option)"},
    {"--port", "PATH", "serial port of the box, or 'sim' for a simulated box for this run"},
    {"--sim-device", "NAME", "the simulated box's chip (default: the device)"},
    {"--sim-arg", "ARG", "a pavlix-sim option for the simulated box (repeatable)"},
    {"--model", "TAG", "programmer model: P3000, PQ1, PQ2, PQ3 or PY"},
    {"--5v", "", "power the chip at 5 V (only for chips that offer it)"},
    {"--3v3", "", "power the chip at 3.3 V (the window's default)"},
    {"--yes", "", "answer Yes to every question (Erase, Lock, trim pair, ...)"},
    {"--no", "", "answer No to every question"},
    {"--settings", "FILE", "read the window's settings from FILE (never changed)"},
    {"--quiet", "", "show only errors and the result line"},
    {"--progress", "STYLE",
     "bar, lines ('progress N/1000' on standard output) or none"},
    {"--chip", "", "erase: Erase Chip (flash and information block)"},
    {"--start", "HEX", "read: first address (default: the window's)"},
    {"--end", "HEX", "read: end address (default: the window's)"},
    {"--steps", "LIST",
     "auto: steps for this run, from erase,blank,write,verify,lock,infoverify"},
};

constexpr std::string_view kImageOptions[] = {"--device", "--format-check"};
constexpr std::string_view kEraseOptions[] = {"--chip"};
constexpr std::string_view kReadOptions[] = {"--start", "--end"};
constexpr std::string_view kAutoOptions[] = {"--steps"};

// What every chip command's help says about the run.
constexpr std::string_view kRunNotes =
    "\nThe command operates the main window as a person would: it chooses the\n"
    "device, model, port and voltage given (the others as the settings file\n"
    "has them), presses the same buttons and answers the same questions, so it\n"
    "sends the same bytes and writes the same log line in PN_LOG below the\n"
    "current directory. It works on a private copy of the settings file: the\n"
    "settings and the recent-file list of the desktop stay as they were.\n"
    "Questions are answered by --yes or --no; without either they are asked on\n"
    "the terminal, and answered No when there is none.\n"
    "\nStatus-line and message texts go to standard error as they appear. The\n"
    "last line on standard output is the result display's final text and the\n"
    "elapsed time, e.g. \"PASS 002 sec\"; when no operation started there is\n"
    "none. Exit status: 0 success, 1 failure, 2 usage error or a file or\n"
    "device that cannot be used, 3 the port could not be opened.\n";

constexpr Command kCommands[] = {
    {"devices", "", "list the 71 chip models of the catalogue, tab-separated",
     "Prints a header line with the field names, then one line per catalogue row\n"
     "in table order; numbers are decimal.\n",
     {}, false, 0, 0, RunDevices},
    {"checksum", "--device NAME FILE",
     "load FILE as Open would and print its checksum and imageEnd",
     "FILE is read as Intel HEX for a byte-organised device and as a .DM file\n"
     "for the word family, with the same checks and messages as Open. Prints\n"
     "'checksum 0xXXXX' and 'imageEnd 0xX'. A refused file exits with 1.\n",
     kImageOptions, false, 1, 1, RunChecksum},
    {"resave", "--device NAME IN OUT",
     "load IN as Open would and write OUT as Save would",
     "OUT covers the whole device range in the format of the device (Intel HEX,\n"
     "or .DM for the word family) and is written exactly under the name given;\n"
     "an existing OUT is replaced only once the whole file has been written.\n",
     kImageOptions, false, 2, 2, RunResave},
    {"ports", "", "list the serial ports the window offers",
     "USB serial ports in number order, then the ports of running pavlix-sim\n"
     "boxes, one path a line.\n",
     {}, false, 0, 0, RunPorts},
    {"blank", "[OPTIONS]", "blank-check the chip (B.check)",
     "Presses \"&B.check\".\n", {}, true, 0, 0, RunBlank},
    {"erase", "[OPTIONS]", "erase the chip (Erase, or Erase Chip with --chip)",
     "Presses \"&Erase\", or \"Erase &Chip\" with --chip, and answers its question;\n"
     "answered No, nothing is erased and the exit status is 1.\n",
     kEraseOptions, true, 0, 0, RunErase},
    {"lock", "[OPTIONS]", "lock the chip (Lock)",
     "Presses \"&Lock\" and answers its question (No is its default).\n", {}, true, 0, 0, RunLock},
    {"write", "[OPTIONS] FILE", "open FILE and write it to the chip (Write)",
     "Opens FILE with \"&Open\" (Intel HEX, or .DM for the word family; a file\n"
     "the reader refuses exits with 2), then presses \"&Write\", which reloads it.\n", {}, true, 1, 1, RunWrite},
    {"verify", "[OPTIONS] FILE", "open FILE and verify the chip against it (Verify)",
     "Opens FILE with \"&Open\", then presses \"&Verify\"; a difference is shown\n"
     "as the window's message and exits with 1.\n",
     {}, true, 1, 1, RunVerify},
    {"read", "[OPTIONS] OUTFILE",
     "read the chip and save the image as Save would (Read)",
     "Presses \"&Read\", fills its range dialog with --start and --end (the\n"
     "window's range where not given) and confirms it; after a good read\n"
     "presses \"&Save\" and saves the image to OUTFILE (\".hex\", or \".DM\" for\n"
     "the word family, is added to a name without an extension). An OUTFILE\n"
     "that cannot be written exits with 2.\n",
     kReadOptions, true, 1, 1, RunRead},
    {"auto", "[OPTIONS] FILE", "open FILE and run the Auto sequence",
     "Opens FILE with \"&Open\", then presses \"&Auto\". The steps are the window's\n"
     "options from the settings file; --steps erase,blank,write,verify sets them\n"
     "for this run only (a step not listed is off; nothing is stored).\n", kAutoOptions, true, 1, 1, RunAuto},
    {"run-target", "[OPTIONS]", "power the target and let it run (Run Target)",
     "Presses \"Run Target\"; the target stays powered after the program ends,\n"
     "until 'stop-target'. Success: the window shows the target running.\n", {}, true, 0, 0, RunRunTarget},
    {"stop-target", "[OPTIONS]", "switch the running target off (Stop Target)",
     "Presses \"Stop Target\", as the window offers it after Run Target.\n"
     "Success: the window shows \"stop target\" and the target stopped.\n", {}, true, 0, 0, RunStopTarget},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// One option line of a help text.
void PrintOption(std::ostream& out, const OptionSpec& option) {
  std::string head = std::string(option.name);
  if (option.takesValue()) head += " " + std::string(option.valueName);
  out << "  " << head << std::string(head.size() < 30 ? 30 - head.size() : 1, ' ')
      << option.help << '\n';
}

void PrintUsage(std::ostream& out) {
  out << "Usage: " << kProgram << " [OPTIONS] COMMAND [ARGUMENTS]\n\n"
      << "The command line of Inscribo, the programming tool of the Pavlix box.\n"
      << "\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string head = std::string(command.name);
    if (!command.synopsis.empty()) head += " " + std::string(command.synopsis);
    out << "  " << head << std::string(head.size() < 30 ? 30 - head.size() : 1, ' ')
        << command.summary << '\n';
  }
  out << "\nOptions:\n";
  for (const OptionSpec& option : kOptions) PrintOption(out, option);
  out << "  -h, --help" << std::string(20, ' ') << "show this help, or a command's help\n"
      << "\nOptions may stand anywhere on the line; '" << kProgram
      << " COMMAND --help' tells which\n"
      << "a command takes. Exit status: 0 done, 1 refused or failed, 2 usage error\n"
      << "or a file or device that cannot be used, 3 the port could not be opened.\n";
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: " << kProgram << ' ' << command.name;
  if (!command.synopsis.empty()) out << ' ' << command.synopsis;
  out << "\n\n" << command.summary << ".\n" << command.details;
  if (command.operatorOptions) out << kRunNotes;
  if (!command.options.empty() || command.operatorOptions) {
    out << "\nOptions:\n";
    for (std::string_view name : command.options) PrintOption(out, *FindOption(name));
    if (command.operatorOptions) {
      for (std::string_view name : OperatorOptionNames()) PrintOption(out, *FindOption(name));
    }
  }
}

bool Accepts(const Command& command, std::string_view option) {
  const auto has = [option](std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), option) != names.end();
  };
  return has(command.options) || (command.operatorOptions && has(OperatorOptionNames()));
}

int UsageError(std::ostream& err, const std::string& message) {
  Fail(err, message, kExitUsage);
  err << "Try '" << kProgram << " --help'.\n";
  return kExitUsage;
}

}  // namespace

std::span<const OptionSpec> Options() { return kOptions; }
std::span<const Command> Commands() { return kCommands; }

int Fail(std::ostream& err, std::string_view message, int status) {
  err << kProgram << ": " << message << '\n';
  return status;
}

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<ParsedLine> line = ParseLine(args, kOptions, error);
  if (!line) return UsageError(err, error);
  if (line->command.empty()) {
    if (line->help) {
      PrintUsage(out);
      return kExitOk;
    }
    PrintUsage(err);
    return kExitUsage;
  }
  const Command* command = FindCommand(line->command);
  if (command == nullptr) return UsageError(err, "unknown command '" + line->command + "'");
  if (line->help) {
    PrintCommandHelp(out, *command);
    return kExitOk;
  }
  for (const auto& [name, value] : line->options) {
    if (!Accepts(*command, name)) {
      return UsageError(err, "option '" + name + "' does not apply to '" +
                                 std::string(command->name) + "'");
    }
  }
  const int count = static_cast<int>(line->arguments.size());
  if (count < command->minArguments || count > command->maxArguments) {
    std::string message = std::string(command->name) + ": ";
    message += count < command->minArguments ? "missing arguments" : "too many arguments";
    message += "; usage: " + std::string(kProgram) + " " + std::string(command->name);
    if (!command->synopsis.empty()) message += " " + std::string(command->synopsis);
    return UsageError(err, message);
  }
  return command->run(Invocation{*line, out, err});
}

}  // namespace inscribo::cli
