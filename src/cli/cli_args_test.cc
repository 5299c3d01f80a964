/*
 * Table-driven tests of ParseLine against a small four-entry option table. Accepted lines are
 * checked for command, last-value map, arguments and the help flag; a separate case checks
 * repeated values; rejected lines are checked for their exact error text, suggestions included; a
 * final case checks where --version is recognised.
 */
#include "cli/cli_args.h"

#include <gtest/gtest.h>

namespace inscribo::cli {
namespace {

// Three entries have short letters and --port has none; no entry uses 'h' or 'v', so "-h" falls
// back to help and "-v" is unknown.
constexpr OptionSpec kTable[] = {
    {"--device", "NAME", "chip", 'd'},
    {"--yes", "", "answer yes", 'y'},
    {"--quiet", "", "errors only", 'q'},
    {"--port", "PATH", "the box"},
};

TEST(ParseLine, AcceptedLines) {
  struct Case {
    std::vector<std::string> args;
    std::string command;
    std::map<std::string, std::string, std::less<>> options;
    std::vector<std::string> arguments;
    bool help;
  };
  // Among the cases: options before the command, a repeated option keeping its last value, a lone
  // "-" and everything after "--" kept as arguments, and "-h" inside a bundle.
  const Case cases[] = {
      {{}, "", {}, {}, false},
      {{"devices"}, "devices", {}, {}, false},
      {{"checksum", "--device", "QZ3xxK", "a.hex"}, "checksum", {{"--device", "QZ3xxK"}},
       {"a.hex"}, false},
      {{"--device=KORIN1.0 B", "checksum", "a.hex"}, "checksum",
       {{"--device", "KORIN1.0 B"}}, {"a.hex"}, false},
      {{"x", "--device", "A", "--device", "B"}, "x", {{"--device", "B"}}, {}, false},
      {{"x", "--yes", "-", "--", "--device", "-h"}, "x", {{"--yes", ""}},
       {"-", "--device", "-h"}, false},
      {{"x", "-h"}, "x", {}, {}, true},
      {{"--help"}, "", {}, {}, true},
      // Short forms: a value in the same word or the next; flags bundled.
      {{"x", "-d", "QZ3xxK", "-qy"}, "x", {{"--device", "QZ3xxK"}, {"--quiet", ""}, {"--yes", ""}},
       {}, false},
      {{"x", "-qdQZ3xxK", "-"}, "x", {{"--device", "QZ3xxK"}, {"--quiet", ""}}, {"-"}, false},
      {{"x", "-yh"}, "x", {{"--yes", ""}}, {}, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ParsedLine> line = ParseLine(c.args, kTable, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->command, c.command);
    // Comparing whole maps also proves that no unexpected option was recorded.
    EXPECT_EQ(line->options, c.options);
    EXPECT_EQ(line->arguments, c.arguments);
    EXPECT_EQ(line->help, c.help);
  }
}

TEST(ParseLine, RepeatedOptionsKeepEveryValueInOrder) {
  std::string error;
  // "--B" after "--device" is taken as the value, not parsed as an option; "y" is the only
  // argument.
  const std::vector<std::string> args = {"x", "--device=A", "--yes", "--device", "--B", "y"};
  const std::optional<ParsedLine> line = ParseLine(args, kTable, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->Values("--device"), (std::vector<std::string>{"A", "--B"}));
  EXPECT_EQ(line->Value("--device"), "--B");
  // A flag's value is recorded as an empty string, once per occurrence.
  EXPECT_EQ(line->Values("--yes"), std::vector<std::string>{""});
  EXPECT_TRUE(line->Values("--other").empty());
  EXPECT_EQ(line->arguments, std::vector<std::string>{"y"});
}

TEST(ParseLine, RejectedLines) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A suggestion appears only for a near miss: "--prot" gets "--port", while "--frobnicate" gets
  // none.
  const Case cases[] = {
      {{"x", "--prot", "sim"}, "unknown option '--prot' (did you mean '--port'?)"},
      {{"x", "--devcie=A"}, "unknown option '--devcie' (did you mean '--device'?)"},
      {{"x", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"x", "--device"}, "option '--device' needs a value (NAME)"},
      {{"x", "-d"}, "option '-d' needs a value (NAME)"},
      {{"x", "--yes=1"}, "option '--yes' takes no value"},
      {{"-v"}, "unknown option '-v'"},
      {{"x", "-qv"}, "unknown option '-v'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseLine(c.args, kTable, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseLine, VersionAnywhereBeforeTheEndOfOptions) {
  std::string error;
  std::vector<std::string> args = {"write", "--version"};
  EXPECT_TRUE(ParseLine(args, kTable, error)->version);
  // After "--" the word is not an option, so "--version" here becomes the command word instead.
  args = {"--", "--version"};
  EXPECT_FALSE(ParseLine(args, kTable, error)->version);
}

}  // namespace
}  // namespace inscribo::cli
