#include "cli/cli_args.h"

namespace inscribo::cli {

std::optional<std::string> ParsedLine::Value(std::string_view option) const {
  const auto found = options.find(option);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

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
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      line.help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& candidate : options) {
      if (candidate.name == name) spec = &candidate;
    }
    if (spec == nullptr) {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    if (!spec->takesValue()) {
      if (equals != std::string::npos) {
        error = "option '" + name + "' takes no value";
        return std::nullopt;
      }
      line.options[name] = "";
    } else if (equals != std::string::npos) {
      line.options[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      line.options[name] = args[++i];
    } else {
      error = "option '" + name + "' needs a value (" + std::string(spec->valueName) + ")";
      return std::nullopt;
    }
    line.allValues[name].push_back(line.options[name]);
  }
  if (!words.empty()) {
    line.command = words.front();
    line.arguments.assign(words.begin() + 1, words.end());
  }
  return line;
}

}  // namespace inscribo::cli
