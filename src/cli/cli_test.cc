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
      {{"--help"}, 0, "Usage: inscribo-cli COMMAND [OPTIONS] [ARGUMENTS]\n", ""},
      {{"checksum", "--help"}, 0, "Usage: inscribo-cli checksum --device NAME FILE\n", ""},
      {{}, 2, "", "Usage: inscribo-cli COMMAND"},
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

TEST(RunCli, EveryCommandIsListedInTheHelp) {
  const LineRun run = RunLine({"--help"});
  for (const Command& command : Commands()) {
    EXPECT_NE(run.out.find("\n  " + std::string(command.name)), std::string::npos)
        << command.name;
  }
}

}  // namespace
}  // namespace inscribo::cli
