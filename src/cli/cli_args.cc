/*
 * Splits a command line into command word, options and arguments, checked against an option table
 * passed in by the caller. ParseLine walks the words once: anything not shaped like an option is
 * collected as a word, short and long options are looked up in the table, and each value is stored
 * both as the option's last value and in the option's list of all values. The first collected word
 * becomes the command and the rest the arguments, wherever options stand between them.
 * ParseHexValue reads hex numbers for the commands, and UnknownOption builds the error text with a
 * suggestion.
 */
#include "cli/cli_args.h"

#include "cli/suggest.h"

namespace inscribo::cli {
namespace {

std::string UnknownOption(const std::string& name, std::span<const OptionSpec> options) {
  // --help and --version have no table entry, so they are added as candidates by hand; short
  // letters are never suggested.
  std::vector<std::string_view> names = {"--help", "--version"};
  for (const OptionSpec& option : options) names.push_back(option.name);
  return "unknown option '" + name + "'" + DidYouMean(name, names);
}

}  // namespace

std::optional<uint32_t> ParseHexValue(std::string_view text, size_t maxDigits) {
  // The prefix is removed only when something follows it, so a bare "0x" stays and is refused at
  // the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  // The digit limit counts after the prefix; refusing a limit above 8 means at most 8 hex digits,
  // so the uint32_t never overflows.
  if (text.empty() || text.size() > maxDigits || maxDigits > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Reads the most significant digit first: "0x1F" gives 1, then 1*16+15 = 31.
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// Returns the last value given, "" for a flag, and nothing when the option was absent.
std::optional<std::string> ParsedLine::Value(std::string_view option) const {
  const auto found = options.find(option);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

// An option never given yields an empty list, not an error.
std::vector<std::string> ParsedLine::Values(std::string_view option) const {
  const auto found = allValues.find(option);
  if (found == allValues.end()) return {};
  return found->second;
}

std::optional<ParsedLine> ParseLine(std::span<const std::string> args,
                                    std::span<const OptionSpec> options, std::string& error) {
  ParsedLine line;
  bool optionsEnded = false;
  std::vector<std::string> words;
  // The same value goes into both maps, so Has and Value report the last occurrence while Values
  // keeps every one.
  const auto set = [&line](const OptionSpec& spec, const std::string& value) {
    line.options[std::string(spec.name)] = value;
    line.allValues[std::string(spec.name)].push_back(value);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and every word after "--" are collected as words, whatever they look like.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    // The "--" marker itself is dropped and becomes neither command nor argument.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      line.help = true;
      continue;
    }
    if (arg == "--version") {
      line.version = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options: flags may be bundled; a value follows its letter in
      // the same word or comes as the next word.
      for (size_t k = 1; k < arg.size(); ++k) {
        const OptionSpec* spec = nullptr;
        // Scans the whole table, so the last entry with this letter wins.
        for (const OptionSpec& candidate : options) {
          if (candidate.shortName != 0 && candidate.shortName == arg[k]) spec = &candidate;
        }
        if (spec == nullptr) {
          // 'h' counts as help inside a bundle only when no table entry claims that letter: "-yh"
          // sets --yes and help.
          if (arg[k] == 'h') {
            line.help = true;
            continue;
          }
          error = UnknownOption("-" + std::string(1, arg[k]), options);
          return std::nullopt;
        }
        if (!spec->takesValue()) {
          set(*spec, "");
          continue;
        }
        // The rest of the word is the value: "-qdQZ3xxK" sets --quiet, then --device to "QZ3xxK".
        if (k + 1 < arg.size()) {
          set(*spec, arg.substr(k + 1));
        } else if (i + 1 < args.size()) {
          set(*spec, args[++i]);
        } else {
          error = "option '-" + std::string(1, arg[k]) + "' needs a value (" +
                  std::string(spec->valueName) + ")";
          return std::nullopt;
        }
        // The letters after a value-taking option were its value, so the bundle ends here.
        break;
      }
      continue;
    }
    // Splits at the first '=': "--device=KORIN1.0 B" gives the name "--device" and the value
    // "KORIN1.0 B".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : options) {
      if (candidate.name == name) spec = &candidate;
    }
    if (spec == nullptr) {
      error = UnknownOption(name, options);
      return std::nullopt;
    }
    if (!spec->takesValue()) {
      // A flag refuses any '=' part, even an empty one as in "--yes=".
      if (equals != std::string::npos) {
        error = "option '" + name + "' takes no value";
        return std::nullopt;
      }
      set(*spec, "");
    } else if (equals != std::string::npos) {
      set(*spec, arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      set(*spec, args[++i]);
    } else {
      error = "option '" + name + "' needs a value (" + std::string(spec->valueName) + ")";
      return std::nullopt;
    }
  }
  // The command is the first collected word, wherever it stood, possibly one that came after "--".
  if (!words.empty()) {
    line.command = words.front();
    line.arguments.assign(words.begin() + 1, words.end());
  }
  return line;
}

}  // namespace inscribo::cli
