// inscribo-cli: the command-line front end. RunCli takes the words of a
// command line, finds the command in the command table, checks its options
// and arguments, and runs it, writing results to `out` and messages to `err`.
//
// Exit status, the same for every command: 0 done (the operation passed);
// 1 refused or failed (the reason is on `err`); 2 a usage error (unknown
// command, option or device, missing or surplus arguments) or a file or
// device that cannot be used (a file that cannot be read or written, a
// refused image); 3 the port could not be opened; 130 a second interrupt
// ended the run at once.
//
// Options: the global ones (port, device, model, voltage, answers,
// settings, output) are accepted by every command and ignored where they
// mean nothing; a command's own options only by it.
//
// Adding a command: write its run function (a file per group of commands),
// list it in the command table in cli.cc and its options in the option table.
// One RunCli at a time per process (commands own the process's terminal and
// may start threads of their own).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli_args.h"

namespace inscribo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPort = 3;
inline constexpr int kExitInterrupted = 130;

inline constexpr std::string_view kProgram = "inscribo-cli";

// What a command's run function gets.
struct Invocation {
  const ParsedLine& line;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  std::string_view name;
  std::string_view synopsis;  // options and arguments, e.g. "[OPTIONS] FILE"
  std::string_view summary;   // one line for the command list
  std::string_view details;   // further lines of the command's own help
  std::span<const std::string_view> options;  // the command's own options
  bool operatesWindow;  // a chip command: the run notes and verdict apply
  int minArguments;
  int maxArguments;
  int (*run)(const Invocation&);
};

// The option and command tables, and the names of the global options.
std::span<const OptionSpec> Options();
std::span<const Command> Commands();
std::span<const std::string_view> GlobalOptionNames();

// Runs one command line (`args` without the program name).
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// Writes "inscribo-cli: " + message + a line end to `err` and returns `status`.
int Fail(std::ostream& err, std::string_view message, int status);

}  // namespace inscribo::cli
