#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace inscribo::cli {
namespace {

struct LineRun {
  int status;
  std::string out;
  std::string err;
};

LineRun RunLine(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(RunCli, HelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
    std::string errStart;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: inscribo-cli [OPTIONS] COMMAND [ARGUMENTS]\n", ""},
      {{"checksum", "--help"}, 0, "Usage: inscribo-cli checksum --device NAME FILE\n", ""},
      {{}, 2, "", "Usage: inscribo-cli [OPTIONS] COMMAND"},
      {{"flash"}, 2, "", "inscribo-cli: unknown command 'flash'\nTry 'inscribo-cli --help'.\n"},
      {{"devices", "--device", "QZ3xxK"}, 2, "",
       "inscribo-cli: option '--device' does not apply to 'devices'\n"},
      {{"devices", "extra"}, 2, "",
       "inscribo-cli: devices: too many arguments; usage: inscribo-cli devices\n"},
      {{"checksum", "--device", "QZ3xxK"}, 2, "",
       "inscribo-cli: checksum: missing arguments; usage: inscribo-cli checksum --device "
       "NAME FILE\n"},
      {{"checksum", "a.hex"}, 2, "", "inscribo-cli: checksum needs --device NAME\n"},
      {{"checksum", "--device", "qz3xxk", "a.hex"}, 2, "",
       "inscribo-cli: unknown device \"qz3xxk\" (names are case-sensitive; 'inscribo-cli "
       "devices' lists them)\n"},
      {{"resave", "--bogus"}, 2, "", "inscribo-cli: unknown option '--bogus'\n"},
  };
  for (const Case& c : cases) {
    const LineRun run = RunLine(c.args);
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u);
  }
}

TEST(RunCli, EveryCommandHasItsOwnHelp) {
  for (const Command& command : Commands()) {
    const LineRun run = RunLine({std::string(command.name), "--help"});
    SCOPED_TRACE(command.name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: inscribo-cli " + std::string(command.name), 0), 0u);
    EXPECT_NE(run.out.find(std::string(command.summary) + ".\n"), std::string::npos);
    if (command.operatorOptions) {
      // The chip commands list the options of the run and its exit status.
      EXPECT_NE(run.out.find("\n  --port PATH"), std::string::npos);
      EXPECT_NE(run.out.find("\n  --yes"), std::string::npos);
      EXPECT_NE(run.out.find("3 the port could not be opened"), std::string::npos);
    }
  }
  EXPECT_NE(RunLine({"auto", "--help"}).out.find("\n  --steps LIST"), std::string::npos);
  EXPECT_NE(RunLine({"read", "--help"}).out.find("\n  --start HEX"), std::string::npos);
}

// Lines the chip commands refuse before any window is made.
TEST(RunCli, ChipCommandUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"erase", "--yes", "--no"}, "inscribo-cli: choose one of --yes and --no\n"},
      {{"blank", "--5v", "--3v3"}, "inscribo-cli: choose one of --5v and --3v3\n"},
      {{"blank", "--sim-arg=--noise"}, "inscribo-cli: --sim-device and --sim-arg are for --port sim\n"},
      {{"blank", "--progress", "dots"},
       "inscribo-cli: --progress takes bar, lines or none, not \"dots\"\n"},
      {{"auto", "--steps", "erase,flash", "a.hex"},
       "inscribo-cli: auto: unknown step \"flash\" (erase, blank, write, verify, lock, "
       "infoverify)\n"},
      {{"read", "--start", "0x12G", "out.hex"},
       "inscribo-cli: read: \"0x12G\" is not a hexadecimal address\n"},
      {{"blank", "--settings", "/nonexistent/Pavlix_Manager.ini"},
       "inscribo-cli: cannot read the settings file /nonexistent/Pavlix_Manager.ini\n"},
      {{"lock", "--chip"}, "inscribo-cli: option '--chip' does not apply to 'lock'\n"},
      {{"write", "--port", "sim"}, "inscribo-cli: write: missing arguments; usage: "
                                   "inscribo-cli write [OPTIONS] FILE\n"},
  };
  for (const Case& c : cases) {
    const LineRun run = RunLine(c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
}

TEST(RunCli, EveryCommandIsListedInTheHelp) {
  const LineRun run = RunLine({"--help"});
  for (const Command& command : Commands()) {
    EXPECT_NE(run.out.find("\n  " + std::string(command.name)), std::string::npos)
        << command.name;
  }
}

}  // namespace
}  // namespace inscribo::cli
