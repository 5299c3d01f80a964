// The command line of inscribo-cli taken apart: the command word, the options
// (each known by a table entry: "--name VALUE" or "--name=VALUE", and its
// short form "-n VALUE" or "-nVALUE", flags bundled as "-qy"; anywhere on
// the line; "--" ends them; a lone "-" is an argument) and the remaining
// arguments. The parser knows no command; it only checks the line against
// the option table, so that new commands and options are added by adding
// table entries.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace inscribo::cli {

struct OptionSpec {
  std::string_view name;       // "--device"
  std::string_view valueName;  // "NAME", or empty for a flag
  std::string_view help;
  char shortName = 0;          // 'd' for "-d", or 0 for none
  bool takesValue() const { return !valueName.empty(); }
};

struct ParsedLine {
  std::string command;  // empty when the line has none
  // Option name ("--device", also when given as "-d") to its value ("" for
  // a flag). A repeated option keeps its last value here; `Values` gives
  // every value in line order.
  std::map<std::string, std::string, std::less<>> options;
  std::map<std::string, std::vector<std::string>, std::less<>> allValues;
  std::vector<std::string> arguments;
  bool help = false;     // -h or --help anywhere before "--"
  bool version = false;  // --version anywhere before "--"

  bool Has(std::string_view option) const { return options.find(option) != options.end(); }
  std::optional<std::string> Value(std::string_view option) const;
  // Every value given to `option`, in line order (for repeatable options).
  std::vector<std::string> Values(std::string_view option) const;
};

// A number given in hexadecimal, "0x" allowed (addresses, checksums): its
// value when `text` holds 1 to `maxDigits` hex digits and nothing else.
std::optional<uint32_t> ParseHexValue(std::string_view text, size_t maxDigits);

// Parses `args` (without the program name). On a line that breaks the
// option table, returns nothing and sets `error` to a one-line reason (with
// the nearest option's name for a mistyped one).
std::optional<ParsedLine> ParseLine(std::span<const std::string> args,
                                    std::span<const OptionSpec> options, std::string& error);

}  // namespace inscribo::cli
