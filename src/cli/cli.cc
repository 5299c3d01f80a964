#include "cli/cli.h"

#include <algorithm>

#include "cli/device_commands.h"
#include "cli/image_commands.h"

namespace inscribo::cli {
namespace {

constexpr OptionSpec kOptions[] = {
    {"--device", "NAME", "chip model by its catalogue name, as 'devices' lists it"},
    {"--format-check", "",
     "require byte 0 of an Intel HEX file to be 0x02 (the \"Format\" option)"},
};

constexpr std::string_view kImageOptions[] = {"--device", "--format-check"};

constexpr Command kCommands[] = {
    {"devices", "", "list the 71 chip models of the catalogue, tab-separated",
     "Prints a header line with the field names, then one line per catalogue row\n"
     "in table order; numbers are decimal.\n",
     {}, 0, 0, RunDevices},
    {"checksum", "--device NAME FILE",
     "load FILE as Open would and print its checksum and imageEnd",
     "FILE is read as Intel HEX for a byte-organised device and as a .DM file\n"
     "for the word family, with the same checks and messages as Open. Prints\n"
     "'checksum 0xXXXX' and 'imageEnd 0xX'. A refused file exits with 1.\n",
     kImageOptions, 1, 1, RunChecksum},
    {"resave", "--device NAME IN OUT",
     "load IN as Open would and write OUT as Save would",
     "OUT covers the whole device range in the format of the device (Intel HEX,\n"
     "or .DM for the word family) and is written exactly under the name given;\n"
     "an existing OUT is replaced only once the whole file has been written.\n",
     kImageOptions, 2, 2, RunResave},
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

void PrintUsage(std::ostream& out) {
  out << "Usage: " << kProgram << " COMMAND [OPTIONS] [ARGUMENTS]\n\n"
      << "The command line of Inscribo, the programming tool of the Pavlix box.\n"
      << "\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string head = std::string(command.name);
    if (!command.synopsis.empty()) head += " " + std::string(command.synopsis);
    out << "  " << head << std::string(head.size() < 30 ? 30 - head.size() : 1, ' ')
        << command.summary << '\n';
  }
  out << "\nOptions:\n";
  for (const OptionSpec& option : kOptions) {
    std::string head = std::string(option.name);
    if (option.takesValue()) head += " " + std::string(option.valueName);
    out << "  " << head << std::string(head.size() < 30 ? 30 - head.size() : 1, ' ')
        << option.help << '\n';
  }
  out << "  -h, --help" << std::string(20, ' ') << "show this help, or a command's help\n"
      << "\nExit status: 0 done, 1 refused or failed, 2 usage error.\n";
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: " << kProgram << ' ' << command.name;
  if (!command.synopsis.empty()) out << ' ' << command.synopsis;
  out << "\n\n" << command.summary << ".\n" << command.details;
  if (!command.options.empty()) {
    out << "\nOptions:\n";
    for (std::string_view name : command.options) {
      const OptionSpec* option = FindOption(name);
      std::string head = std::string(option->name);
      if (option->takesValue()) head += " " + std::string(option->valueName);
      out << "  " << head << std::string(head.size() < 30 ? 30 - head.size() : 1, ' ')
          << option->help << '\n';
    }
  }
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
    const bool accepted = std::find(command->options.begin(), command->options.end(),
                                    name) != command->options.end();
    if (!accepted) {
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
