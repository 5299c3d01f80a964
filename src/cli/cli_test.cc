/*
 * Tests the command-line front end end to end. Each test gives RunCli an argument vector and
 * checks its exit status and the text on standard output and standard error. The cases cover help
 * and version output, usage errors and their did-you-mean suggestions, global options accepted by
 * every command, each command's own help, the refusals of chip commands before a window is made,
 * and the device lookup and name-suggestion helpers. Status 0 marks success and 2 marks a usage
 * error throughout.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "cli/device_choice.h"
#include "cli/suggest.h"
#include "device/device_catalogue.h"
#include "inscribo_version.h"

namespace inscribo::cli {
namespace {

struct LineRun {
  int status;
  std::string out;
  std::string err;
};

// Runs one command line with captured streams and returns the status together with both texts.
LineRun RunLine(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(RunCli, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
    std::string errStart;
  };
  // outStart and errStart are prefixes, so long help and error texts need only their first line to
  // match.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: inscribo-cli [OPTIONS] COMMAND [ARGUMENTS]\n", ""},
      {{"--version"}, 0, "inscribo-cli " + std::string(kVersion) + "\n", ""},
      {{"write", "--version"}, 0, "inscribo-cli ", ""},
      {{"checksum", "--help"}, 0, "Usage: inscribo-cli checksum --device NAME FILE\n", ""},
      {{}, 2, "", "Usage: inscribo-cli [OPTIONS] COMMAND"},
      {{"flash"}, 2, "", "inscribo-cli: unknown command 'flash'\nTry 'inscribo-cli --help'.\n"},
      {{"wirte", "a.hex"}, 2, "",
       "inscribo-cli: unknown command 'wirte' (did you mean 'write'?)\n"},
      {{"write", "--prot", "sim", "a.hex"}, 2, "",
       "inscribo-cli: unknown option '--prot' (did you mean '--port'?)\n"},
      {{"devices", "--chip"}, 2, "", "inscribo-cli: option '--chip' does not apply to 'devices'\n"},
      {{"devices", "extra"}, 2, "",
       "inscribo-cli: devices: too many arguments; usage: inscribo-cli devices\n"},
      {{"checksum", "--device", "QZ3xxK"}, 2, "",
       "inscribo-cli: checksum: missing arguments; usage: inscribo-cli checksum --device "
       "NAME FILE\n"},
      {{"checksum", "a.hex"}, 2, "", "inscribo-cli: checksum needs --device NAME\n"},
      {{"checksum", "--device", "QZ3xxJ", "a.hex"}, 2, "",
       "inscribo-cli: unknown device \"QZ3xxJ\" (did you mean 'QZ3xxK'?); 'inscribo-cli "
       "devices' lists them\n"},
      {{"resave", "--bogus"}, 2, "", "inscribo-cli: unknown option '--bogus'\n"},
  };
  for (const Case& c : cases) {
    const LineRun run = RunLine(c.args);
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, c.status);
    // rfind(x, 0) == 0 is a starts-with test; an empty prefix always passes, which is how "no
    // check" is written here.
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u);
  }
}

// Global options are taken by every command and ignored where they mean
// nothing; short forms stand for the long ones.
TEST(RunCli, GlobalOptionsAreAcceptedEverywhere) {
  // The listing command must take every global option, short and combined forms and a missing
  // settings file included, and still succeed with nothing on standard error.
  const LineRun run = RunLine({"devices", "-p", "/dev/ttyUSB0", "-d", "QZ3xxK", "-qv", "--json",
                               "--settings", "/nonexistent", "-y", "-m", "PQ3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("rowNumber\t", 0), 0u);
}

TEST(RunCli, EveryCommandHasItsOwnCompleteHelp) {
  const LineRun all = RunLine({"--help"});
  for (const Command& command : Commands()) {
    const LineRun run = RunLine({std::string(command.name), "--help"});
    SCOPED_TRACE(command.name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: inscribo-cli " + std::string(command.name), 0), 0u);
    // Each command must appear on its own indented line in the global help.
    EXPECT_NE(all.out.find("\n  " + std::string(command.name)), std::string::npos);
    for (std::string_view option : command.options) {
      EXPECT_NE(run.out.find("  " + std::string(option)), std::string::npos) << option;
    }
    for (std::string_view option : GlobalOptionNames()) {
      EXPECT_NE(run.out.find(std::string(option)), std::string::npos) << option;
    }
    // Commands that drive the window must document the run line, the JSON fields, the exit
    // statuses and the [y/N] prompt.
    if (command.operatesWindow) {
      // The run, its verdict, its JSON fields and its exit statuses.
      for (const char* text : {"PASS write (Write) 001 sec", "the fields verdict", "logResult",
                               "3\nthe port could not be opened", "[y/N]"}) {
        // Newlines are turned into spaces in both texts, so a phrase matches however the help
        // wraps it: "3\nthe port could not be opened" is found as "3 the port could not be
        // opened".
        std::string flat = run.out;
        for (char& c : flat) c = c == '\n' ? ' ' : c;
        std::string wanted = text;
        for (char& c : wanted) c = c == '\n' ? ' ' : c;
        EXPECT_NE(flat.find(wanted), std::string::npos) << text;
      }
    }
    // No line wider than a terminal.
    std::istringstream lines(run.out);
    // Every help line must fit in 80 columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  // The global help must name each global option in its short and long forms, the environment
  // variable and the listed status.
  for (const char* option : {"-p, --port PATH", "-d, --device NAME", "-m, --model TAG",
                             "-y, --yes", "-q, --quiet", "-v, --verbose", "--version", "--json",
                             "INSCRIBO_PORT", "130"}) {
    EXPECT_NE(all.out.find(option), std::string::npos) << option;
  }
}

// Lines the chip commands refuse before any window is made: the reason on
// standard error, the verdict on standard output.
TEST(RunCli, ChipCommandUsageErrors) {
  ::unsetenv("INSCRIBO_PORT");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"blank"},
       "inscribo-cli: no port given: name the box's port with --port PATH (or INSCRIBO_PORT), "
       "or --port sim; 'inscribo-cli ports' lists the ports\n"},
      {{"erase", "-p", "sim", "--yes", "--no"}, "inscribo-cli: choose one of --yes and --no\n"},
      {{"blank", "-p", "sim", "--5v", "--3v3"}, "inscribo-cli: choose one of --5v and --3v3\n"},
      {{"blank", "-p", "sim", "-q", "-v"}, "inscribo-cli: choose one of --quiet and --verbose\n"},
      {{"blank", "-p", "/dev/ttyUSB0", "--sim-arg=--noise"},
       "inscribo-cli: --sim-device and --sim-arg are for --port sim\n"},
      {{"blank", "-p", "sim", "--progress", "dots"},
       "inscribo-cli: --progress takes bar, lines or none, not \"dots\"\n"},
      {{"blank", "-p", "sim", "-d", "NoSuchChip"},
       "inscribo-cli: unknown device \"NoSuchChip\"; 'inscribo-cli devices' lists them\n"},
      {{"blank", "-p", "sim", "--model", "PQ9"},
       "inscribo-cli: unknown programmer model \"PQ9\" (P3000, PQ1, PQ2, PQ3 or PY)\n"},
      {{"auto", "-p", "sim", "--steps", "erase,flash", "a.hex"},
       "inscribo-cli: auto: unknown step \"flash\" (erase, blank, write, verify, lock, "
       "infoverify)\n"},
      {{"read", "-p", "sim", "--start", "0x12G", "out.hex"},
       "inscribo-cli: read: \"0x12G\" is not a hexadecimal address\n"},
      {{"read", "-p", "sim", "--format", "srec", "out"},
       "inscribo-cli: read: --format takes hex or bin, not \"srec\"\n"},
      {{"write", "-p", "sim", "--expect-checksum", "12345", "a.hex"},
       "inscribo-cli: --expect-checksum takes a checksum of up to 4 hex digits, not \"12345\"\n"},
      {{"lock", "--chip"}, "inscribo-cli: option '--chip' does not apply to 'lock'\n"},
  };
  for (const Case& c : cases) {
    const LineRun run = RunLine(c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    if (c.args[0] != "lock") {
      // substr(14, size - 15) drops the 14-character "inscribo-cli: " and the final newline. So
      // "inscribo-cli: choose one of --yes and --no\n" must give the verdict "FAIL erase not
      // started: choose one of --yes and --no".
      EXPECT_EQ(run.out, "FAIL " + c.args[0] + " not started: " +
                             c.err.substr(14, c.err.size() - 15) + "\n");
    }
  }
  // With --json the verdict is a JSON object.
  const LineRun json = RunLine({"blank", "--json"});
  // With --json, the same refusal (no port here) becomes a JSON verdict object carrying exit
  // status 2.
  EXPECT_EQ(json.out.rfind("{\"verdict\":\"FAIL\",\"operation\":\"blank\",\"exitStatus\":2,", 0), 0u)
      << json.out;
}

TEST(FindDevice, NamesCaseFreeNamesAndRowNumbers) {
  const int qz = *device::findByName("QZ3xxK");
  EXPECT_EQ(FindDevice("QZ3xxK").row, qz);
  EXPECT_EQ(FindDevice("qz3XXk").row, qz);
  EXPECT_EQ(FindDevice(std::to_string(qz)).row, qz);
  EXPECT_EQ(FindDevice("KORIN1.0 B").row, 0);
  EXPECT_EQ(FindDevice("0").row, 0);
  // Row 70 is still taken while "71" is refused, so the row range ends at 70.
  EXPECT_EQ(FindDevice("70").row, 70);
  // A row past the end, a sign, an empty text, a near-name and a hex number are all refused.
  for (const char* bad : {"71", "-1", "", "QZ3xxKK9", "0x10"}) {
    EXPECT_FALSE(FindDevice(bad).row) << bad;
  }
  EXPECT_EQ(FindDevice("Velmaris40").error,
            "unknown device \"Velmaris40\" (did you mean 'Velmaris400'?); 'inscribo-cli devices' "
            "lists them");
}

TEST(Suggest, NearestNameWithinATypo) {
  constexpr std::string_view names[] = {"write", "verify", "read", "erase", "ports"};
  // Matching ignores case and allows a swap of two letters, a missing letter or an extra one;
  // "flash" and "x" are too far from every name to be suggested.
  EXPECT_EQ(NearestName("wirte", names), "write");
  EXPECT_EQ(NearestName("WRITE", names), "write");
  EXPECT_EQ(NearestName("eras", names), "erase");
  EXPECT_EQ(NearestName("port", names), "ports");
  EXPECT_EQ(NearestName("flash", names), std::nullopt);
  EXPECT_EQ(NearestName("x", names), std::nullopt);
  EXPECT_EQ(EditDistance("ab", "ba"), 1u);
  EXPECT_EQ(DidYouMean("redd", names), " (did you mean 'read'?)");
}

}  // namespace
}  // namespace inscribo::cli
