/*
 * Holds the option and command tables of inscribo-cli, the help printers built from them, and
 * RunCli, which checks a parsed line and starts a command. RunCli passes the words to ParseLine
 * with kOptions, then settles --version, a bare or help-only line, an unknown command and a
 * command's help, before checking options and argument count. Every name in kGlobalOptions and in
 * a command's option list must have an entry in kOptions, because both help printers dereference
 * FindOption's result. The table order of kCommands and kOptions is the order the help shows.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/chip_commands.h"
#include "cli/device_commands.h"
#include "cli/image_commands.h"
#include "cli/suggest.h"
#include "inscribo_version.h"

namespace inscribo::cli {
namespace {

// The one option table: ParseLine accepts only these long names and short letters, and the help
// prints each entry's value name and text. A short letter should appear once, since ParseLine
// takes the last entry carrying it; -h, --help and --version are handled by ParseLine itself and
// have no entry.
constexpr OptionSpec kOptions[] = {
    // Global options.
    {"--port", "PATH",
     "serial port of the box ('inscribo-cli ports' lists them), or 'sim' for a simulated "
     "box started for this run; default: $INSCRIBO_PORT",
     'p'},
    {"--device", "NAME",
     "chip model: a catalogue name as 'devices' lists it (case does not matter) or its row "
     "number; default: the settings file's",
     'd'},
    {"--model", "TAG", "programmer model: P3000, PQ1, PQ2, PQ3 or PY; default: the settings file's",
     'm'},
    {"--5v", "", "power the chip at 5 V (only chips that offer it)"},
    {"--3v3", "", "power the chip at 3.3 V (the window's default)"},
    {"--yes", "", "answer Yes to every question (Erase, Lock, trim pair, ...)", 'y'},
    {"--no", "", "answer No to every question"},
    {"--settings", "FILE", "read the window's settings from FILE (never changed)"},
    {"--quiet", "", "show errors only", 'q'},
    {"--verbose", "", "show every status-line text, one line per block", 'v'},
    {"--json", "", "end with one JSON object on standard output instead of the verdict line"},
    {"--progress", "STYLE",
     "bar (on standard error; the default on a terminal), lines ('progress N/1000' lines "
     "on standard output) or none"},
    {"--sim-device", "NAME", "--port sim: the simulated box's chip (default: the device)"},
    {"--sim-arg", "ARG",
     "--port sim: a pavlix-sim option for the box, repeatable (--sim-arg=--no-reply=3, "
     "--sim-arg --state --sim-arg FILE)"},
    // Options of some commands.
    {"--chip", "", "erase: Erase Chip, the flash and the information block"},
    {"--start", "HEX", "read: first address (default: the device's first)"},
    {"--end", "HEX", "read: the address after the last one read (default: the device's end)"},
    {"--format", "FORM", "read: hex (the default) or bin"},
    {"--verify", "", "write: verify the chip right after a write that passed"},
    {"--steps", "LIST",
     "auto: the steps of this run, from erase,blank,write,verify,lock,infoverify"},
    {"--expect-checksum", "HEX",
     "refuse an image whose checksum differs (exit 2, before the port is opened)"},
    {"--strict", "", "refuse an image the readers would take with warnings (exit 2)"},
    {"--format-check", "", "require byte 0 of an Intel HEX file to be 0x02 (the \"Format\" option)"},
    {"--rows", "N", "dump: print the first N rows only (default: every row)"},
};

// Options that Accepts lets through for every command; their order here is the order of the global
// section in both help texts, and every table entry not named here is listed under "Options of
// some commands".
constexpr std::string_view kGlobalOptions[] = {
    "--port",  "--device",  "--model",      "--5v",         "--3v3",
    "--yes",   "--no",      "--settings",   "--quiet",      "--verbose",
    "--json",  "--progress", "--sim-device", "--sim-arg"};

// The file options of checksum and resave; --expect-checksum here does not add the image notes to
// their help, because neither command operates the window.
constexpr std::string_view kImageFileOptions[] = {"--format-check", "--strict",
                                                  "--expect-checksum"};
// Dump has no --expect-checksum, so its help gets no image notes.
constexpr std::string_view kDumpOptions[] = {"--rows", "--format-check", "--strict"};
// Verify's own options; with --expect-checksum on a window command, its help also prints
// kImageNotes.
constexpr std::string_view kChipImageOptions[] = {"--expect-checksum", "--strict"};
// Write's own options; --verify is accepted only here.
constexpr std::string_view kWriteOptions[] = {"--verify", "--expect-checksum", "--strict"};
// Only erase accepts --chip.
constexpr std::string_view kEraseOptions[] = {"--chip"};
// Only read accepts the range and output-format options.
constexpr std::string_view kReadOptions[] = {"--start", "--end", "--format"};
// Auto's own options; --steps is accepted only here.
constexpr std::string_view kAutoOptions[] = {"--steps", "--expect-checksum", "--strict"};

// What every chip command's help says about the run.
constexpr std::string_view kRunNotes =
    "\nThe command operates the main window as a person would: it chooses the\n"
    "device, model, port and voltage given (the others as the settings file has\n"
    "them), presses the same buttons and answers the same questions, so it sends\n"
    "the same bytes and writes the same log line in PN_LOG/ below the current\n"
    "directory. It works on a private copy of the settings file: the settings\n"
    "and the recent-file list of the desktop stay as they were. The port must be\n"
    "named: --port, or $INSCRIBO_PORT.\n"
    "\nQuestions are answered by --yes or --no; without either they are asked on\n"
    "the terminal, where Enter answers No ([y/N]), and answered No when there is\n"
    "no terminal. Ctrl-C at a question answers it No; while the operation runs\n"
    "it presses Stop, and the run fails; a second Ctrl-C ends the program at once\n"
    "(exit 130). SIGTERM and SIGHUP do the same.\n"
    "\nStandard error names what the run uses (device, model and line rate, port,\n"
    "voltage, file and checksum), then one line per step with its result\n"
    "(--verbose: every status-line text; --quiet: errors only), the window's\n"
    "messages and the questions with their answers. The last line on standard\n"
    "output begins with the verdict, PASS exactly when the exit status is 0:\n"
    "  PASS write (Write) 001 sec\n"
    "  FAIL verify (FAIL) 002 sec\n"
    "  FAIL erase not started: the question was answered No\n"
    "With --json it is one JSON object instead, with the fields verdict (\"PASS\"\n"
    "or \"FAIL\"), operation, exitStatus, device, model, port, file (the image\n"
    "opened, or the file read into), checksum (\"0xE3C2\"), imageEnd (a number),\n"
    "elapsed (seconds, a number), result (the window's result text), logResult\n"
    "(the log line's \"pass\", \"fail\", \"true\" or \"false\"), messages (the\n"
    "window's message texts, in order) and reason (why it failed); a field that\n"
    "does not apply is null.\n"
    "\nExit status: 0 passed; 1 failed, stopped, refused (a question answered No)\n"
    "or interrupted; 2 usage error, or a file or device that cannot be used; 3\n"
    "the port could not be opened; 130 interrupted twice.\n";

// The image checks of write, verify and auto.
constexpr std::string_view kImageNotes =
    "Before the port is opened the file is looked at as the window would not:\n"
    "record checksums that do not match, characters that are not hex digits,\n"
    "extended-address records the reader ignores, data outside the device,\n"
    "records after the end, a missing end record and an image without data are\n"
    "each named as a warning on standard error (--strict refuses the file for\n"
    "them, exit 2); --expect-checksum HEX refuses an image whose checksum is\n"
    "another (exit 2), and fails the run if the file changes before it is used.\n";

// The command table, each entry as name, synopsis, summary, details, own options, operatesWindow,
// minimum and maximum argument count, run function. The order here is the order of the usage list
// and of the candidates for DidYouMean; a summary must not be empty, since PrintCommandHelp reads
// its first character.
constexpr Command kCommands[] = {
    {"devices", "", "list the 71 chip models of the catalogue, tab-separated",
     "Prints a header line with the field names, then one line per catalogue row\n"
     "in table order; numbers are decimal. The row number (first field) may stand\n"
     "for the name in --device.\n",
     {}, false, 0, 0, RunDevices},
    {"ports", "", "list the serial ports the window offers, with what is known of each",
     "USB serial ports in number order, then the ports of running pavlix-sim boxes,\n"
     "one a line, tab-separated: the path; the stable name under /dev/serial/by-id\n"
     "(the same box keeps it whatever its ttyUSB number), or '-'; the USB vendor and\n"
     "product ids ('0403:6001'), or '-'; the product text the device reports, or\n"
     "'simulated box (pavlix-sim pid N)'. With --json: one JSON array of objects\n"
     "with the fields path, byId, usbId, product, manufacturer and simulatorPid\n"
     "(null where unknown).\n",
     {}, false, 0, 0, RunPorts},
    {"checksum", "--device NAME FILE",
     "load FILE as Open would and print its checksum and imageEnd",
     "FILE is read as Intel HEX for a byte-organised device and as a .DM file\n"
     "for the word family, with the same checks and messages as Open. Prints\n"
     "'checksum 0xXXXX' and 'imageEnd 0xX'; warnings about the file go to\n"
     "standard error. A file that cannot be read or is refused exits with 2, as\n"
     "do warnings with --strict and another checksum with --expect-checksum.\n",
     kImageFileOptions, false, 1, 1, RunChecksum},
    {"resave", "--device NAME IN OUT",
     "load IN as Open would and write OUT as Save would",
     "OUT covers the whole device range in the format of the device (Intel HEX,\n"
     "or .DM for the word family) and is written exactly under the name given;\n"
     "an existing OUT is replaced only once the whole file has been written. A\n"
     "file that cannot be read, is refused, or cannot be written exits with 2.\n",
     kImageFileOptions, false, 2, 2, RunResave},
    {"dump", "[--device NAME] [--rows N] FILE",
     "load FILE as Open would and print it as the window's hex view shows it",
     "FILE is read as for checksum, with the same checks, messages and warnings.\n"
     "Each line is one row of the view: the address (8 hex digits), the row's 16\n"
     "bytes as hex digits, and the same bytes as characters (0x20 to 0x7E as\n"
     "themselves, every other byte as '.'):\n"
     "  00000000  02 49 4E 53 43 52 49 42 4F 20 54 45 53 54 20 50  .INSCRIBO TEST P\n"
     "The rows cover the device range from address 0; for the word family they\n"
     "show the words from 0x1000 on, two bytes a word, high byte first, and the\n"
     "addresses count words (8 a row). The device is --device, else the one the\n"
     "settings file names (the window's start-up choice). --rows N prints the\n"
     "first N rows only. A file that cannot be read or is refused exits with 2.\n",
     kDumpOptions, false, 1, 1, RunDump},
    {"blank", "[OPTIONS]", "blank-check the chip (B.check)", "Presses \"&B.check\".\n",
     {}, true, 0, 0, RunBlank},
    {"erase", "[OPTIONS]", "erase the chip (Erase, or Erase Chip with --chip)",
     "Presses \"&Erase\", or \"Erase &Chip\" with --chip, and answers its question;\n"
     "answered No, nothing is erased and the exit status is 1.\n",
     kEraseOptions, true, 0, 0, RunErase},
    {"lock", "[OPTIONS]", "lock the chip (Lock)",
     "Presses \"&Lock\" and answers its question; answered No, nothing is locked\n"
     "and the exit status is 1. Chips whose window offers no Lock exit with 2.\n",
     {}, true, 0, 0, RunLock},
    {"write", "[OPTIONS] FILE", "open FILE and write it to the chip (Write)",
     "Opens FILE with \"&Open\" (Intel HEX, or .DM for the word family; a file\n"
     "the reader refuses exits with 2), then presses \"&Write\", which loads it\n"
     "again. With --verify, presses \"&Verify\" after a write that passed; the\n"
     "verdict is PASS only when both passed (operation \"write+verify\").\n",
     kWriteOptions, true, 1, 1, RunWrite},
    {"verify", "[OPTIONS] FILE", "open FILE and verify the chip against it (Verify)",
     "Opens FILE with \"&Open\", then presses \"&Verify\"; a difference is shown\n"
     "as the window's message and exits with 1.\n",
     kChipImageOptions, true, 1, 1, RunVerify},
    {"read", "[OPTIONS] OUTFILE", "read the chip into OUTFILE (Read)",
     "Presses \"&Read\", fills its range dialog with --start and --end (the\n"
     "device's range where not given) and confirms it. A range outside the device,\n"
     "or --start not below --end, is a usage error before anything is sent, and so\n"
     "is an OUTFILE that cannot be written (exit 2). After a read that passed the\n"
     "image is written:\n"
     "  --format hex (default): as the window's Save writes it, the whole device\n"
     "    range in Intel HEX (.DM word S-records for the word family), to OUTFILE\n"
     "    with \".hex\" (\".DM\") added unless OUTFILE already ends with it, in any\n"
     "    case: 'chip' becomes 'chip.hex', 'chip.HEX' stays, 'chip.bin' becomes\n"
     "    'chip.bin.hex';\n"
     "  --format bin: the device range byte for byte (the word family: each word\n"
     "    high byte first, from word 0x1000), to OUTFILE exactly as named;\n"
     "  OUTFILE '-': to standard output, in either form; the verdict line (or\n"
     "    JSON object) and progress lines then go to standard error.\n"
     "A file is replaced only once the whole image has been written; a read that\n"
     "failed or was stopped leaves OUTFILE as it was and exits with 1.\n",
     kReadOptions, true, 1, 1, RunRead},
    {"auto", "[OPTIONS] FILE", "open FILE and run the Auto sequence",
     "Opens FILE with \"&Open\", then presses \"&Auto\". The steps are the window's\n"
     "options from the settings file; --steps erase,blank,write,verify sets them\n"
     "for this run only (a step not listed is off; nothing is stored).\n",
     kAutoOptions, true, 1, 1, RunAuto},
    {"run-target", "[OPTIONS]", "power the target and let it run (Run Target)",
     "Presses \"Run Target\"; the target stays powered after the program ends,\n"
     "until 'stop-target'. Success: the window shows the target running.\n",
     {}, true, 0, 0, RunRunTarget},
    {"stop-target", "[OPTIONS]", "switch the running target off (Stop Target)",
     "Presses \"Stop Target\", as the window offers it after Run Target.\n"
     "Success: the window shows \"stop target\" and the target stopped.\n",
     {}, true, 0, 0, RunStopTarget},
};

// Linear search by exact, case-sensitive name; nullptr for an unknown word, which RunCli turns
// into a usage error with a suggestion.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Matches the long name only, never a short letter; returns nullptr when the table has no such
// entry.
const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Exact membership test; an empty list, as most commands have, holds nothing.
bool Uses(std::span<const std::string_view> names, std::string_view option) {
  return std::find(names.begin(), names.end(), option) != names.end();
}

// Words of `text` laid out in lines of at most `width` characters, the
// first after `head` (padded to `indent`), the others indented by `indent`.
void PrintEntry(std::ostream& out, const std::string& head, std::string_view text) {
  // Column where every entry's text starts; the head plus two leading spaces may use up to 24 of
  // these columns.
  constexpr size_t kIndent = 26;
  // Wrapping limit that the whole line, indent included, stays within, except for a single word
  // that is longer by itself.
  constexpr size_t kWidth = 79;
  std::string line = "  " + head;
  // A head longer than 22 characters gets its own line: "  dump [--device NAME] [--rows N] FILE"
  // is too long, while "  --expect-checksum HEX" (23 characters, plus 2 makes 25) still fits
  // before column 26.
  if (line.size() + 2 > kIndent) {
    // A long head stands on a line of its own.
    out << line << '\n';
    line.clear();
  }
  // Pads to column 26; after a cleared head this is 26 spaces, and the subtraction cannot wrap
  // because the line is at most 24 long here.
  line += std::string(kIndent - line.size(), ' ');
  size_t lineStart = 0;
  bool first = true;
  while (!text.empty()) {
    // Words are split at single spaces only; the text's own line breaks are not treated specially.
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // lineStart stays 0, so this measures the whole line including its indent; the first word of a
    // line is never moved, so a long word simply overruns.
    if (!first && line.size() - lineStart + 1 + word.size() > kWidth) {
      out << line << '\n';
      // Continuation lines start at the same column as the first line's text.
      line = std::string(kIndent, ' ');
      lineStart = 0;
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
  }
  out << line << '\n';
}

void PrintOption(std::ostream& out, const OptionSpec& option) {
  std::string head;
  // Builds heads such as "-d, --device NAME" or "--5v"; the short form comes first when the entry
  // has a letter.
  if (option.shortName != 0) head = "-" + std::string(1, option.shortName) + ", ";
  head += std::string(option.name);
  if (option.takesValue()) head += " " + std::string(option.valueName);
  PrintEntry(out, head, option.help);
}

// Prints to whichever stream RunCli picks: standard output for --help, the error stream for a line
// without a command.
void PrintUsage(std::ostream& out) {
  out << "Usage: " << kProgram << " [OPTIONS] COMMAND [ARGUMENTS]\n\n"
      << "The command line of Inscribo, the programming tool of the Pavlix box: the\n"
      << "desktop window's operations for terminals and production scripts.\n"
      << "\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string head = std::string(command.name);
    if (!command.synopsis.empty()) head += " " + std::string(command.synopsis);
    PrintEntry(out, head, command.summary);
  }
  out << "\nOptions of every command (ignored where they mean nothing):\n";
  // Global options come in kGlobalOptions order, not table order.
  for (std::string_view name : kGlobalOptions) PrintOption(out, *FindOption(name));
  // These two entries are printed by hand because ParseLine handles help and version without a
  // table entry.
  PrintEntry(out, "-h, --help", "show this help, or a command's help");
  PrintEntry(out, "--version", "print the version and end");
  out << "\nOptions of some commands:\n";
  // The remaining table entries in table order, whichever commands use them.
  for (const OptionSpec& option : kOptions) {
    if (!Uses(kGlobalOptions, option.name)) PrintOption(out, option);
  }
  out << "\nOptions may stand anywhere on the line; short flags may be bundled (-qy).\n"
      << "'" << kProgram << " COMMAND --help' explains a command.\n"
      << "\nExit status:\n"
      << "  0    done; the operation passed\n"
      << "  1    the operation failed, was stopped or refused, or the run was interrupted\n"
      << "  2    usage error, or a file or device that cannot be used\n"
      << "  3    the port could not be opened\n"
      << "  130  interrupted twice\n"
      << "\nEnvironment:\n"
      << "  INSCRIBO_PORT      the port when --port is not given\n"
      << "  INSCRIBO_SETTINGS  the settings file, else\n"
      << "                     ${XDG_CONFIG_HOME:-~/.config}/PNLOG/Pavlix_Manager.ini\n"
      << "  TMPDIR             where a run keeps its private copy of the settings\n"
      << "\nThe operation log is PN_LOG/Pavlix_Manager_yymmdd.log below the current\n"
      << "directory.\n";
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
  out << "Usage: " << kProgram << ' ' << command.name;
  if (!command.synopsis.empty()) out << ' ' << command.synopsis;
  // Turns the summary into a sentence: "read the chip into OUTFILE (Read)" becomes "Read the chip
  // into OUTFILE (Read).".
  out << "\n\n" << char(std::toupper(command.summary[0])) << command.summary.substr(1) << ".\n\n"
      << command.details;
  // Only write, verify and auto get the image notes: checksum and resave list --expect-checksum
  // too, but do not operate the window.
  if (Uses(command.options, "--expect-checksum") && command.operatesWindow) {
    out << '\n' << kImageNotes;
  }
  // Every window-operating command gets the run notes.
  if (command.operatesWindow) out << kRunNotes;
  // Commands without options of their own skip this section.
  if (!command.options.empty()) {
    out << "\nOptions of " << command.name << ":\n";
    for (std::string_view name : command.options) PrintOption(out, *FindOption(name));
  }
  // Every command's help repeats the global options.
  out << "\nOptions of every command (ignored where they mean nothing):\n";
  for (std::string_view name : kGlobalOptions) PrintOption(out, *FindOption(name));
}

// An option is allowed for a command when it is global or in the command's own list.
bool Accepts(const Command& command, std::string_view option) {
  return Uses(kGlobalOptions, option) || Uses(command.options, option);
}

// Prints "inscribo-cli: message" through Fail, then a hint line, and always returns exit status 2.
int UsageError(std::ostream& err, const std::string& message) {
  Fail(err, message, kExitUsage);
  err << "Try '" << kProgram << " --help'.\n";
  return kExitUsage;
}

}  // namespace

// The accessors hand out spans over the static tables, valid for the whole run.
std::span<const OptionSpec> Options() { return kOptions; }
std::span<const Command> Commands() { return kCommands; }
std::span<const std::string_view> GlobalOptionNames() { return kGlobalOptions; }

// Returning the status lets callers write "return Fail(err, ..., kExitFailed);" in one step.
int Fail(std::ostream& err, std::string_view message, int status) {
  err << kProgram << ": " << message << '\n';
  return status;
}

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  // A line that breaks the option table fails here first, even when it also asks for help or the
  // version.
  const std::optional<ParsedLine> line = ParseLine(args, kOptions, error);
  if (!line) return UsageError(err, error);
  // --version wins over everything after a clean parse: "write --version" prints the version and
  // runs nothing.
  if (line->version) {
    out << kProgram << ' ' << kVersion << '\n';
    return kExitOk;
  }
  // No command word: help goes to standard output with status 0; a bare line prints the same usage
  // on the error stream with status 2.
  if (line->command.empty()) {
    if (line->help) {
      PrintUsage(out);
      return kExitOk;
    }
    PrintUsage(err);
    return kExitUsage;
  }
  const Command* command = FindCommand(line->command);
  // The lookup comes before the help check, so "frob --help" is a usage error rather than help.
  if (command == nullptr) {
    std::vector<std::string_view> names;
    for (const Command& known : kCommands) names.push_back(known.name);
    return UsageError(err, "unknown command '" + line->command + "'" +
                               DidYouMean(line->command, names));
  }
  // A command's help comes before the option and argument checks, so "write --help" without FILE,
  // or with another command's options, still prints help.
  if (line->help) {
    PrintCommandHelp(out, *command);
    return kExitOk;
  }
  // The options map is sorted by name, so with several misplaced options the alphabetically first
  // one is reported.
  for (const auto& [name, value] : line->options) {
    if (!Accepts(*command, name)) {
      return UsageError(err, "option '" + name + "' does not apply to '" +
                                 std::string(command->name) + "'");
    }
  }
  const int count = static_cast<int>(line->arguments.size());
  // For write (1 to 1 arguments) and no FILE, the message reads "write: missing arguments; usage:
  // inscribo-cli write [OPTIONS] FILE".
  if (count < command->minArguments || count > command->maxArguments) {
    std::string message = std::string(command->name) + ": ";
    message += count < command->minArguments ? "missing arguments" : "too many arguments";
    message += "; usage: " + std::string(kProgram) + " " + std::string(command->name);
    if (!command->synopsis.empty()) message += " " + std::string(command->synopsis);
    return UsageError(err, message);
  }
  // The Invocation holds references to the parsed line and the streams, which live only until this
  // call returns.
  return command->run(Invocation{*line, out, err});
}

}  // namespace inscribo::cli
