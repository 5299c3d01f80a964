/*
 * Checks ParseOptions on a full argument list in both spellings, on its defaults, and on a table
 * of bad arguments with their exact messages, plus the early returns of --help and --version.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

namespace inscribo::sim {
namespace {

// Every option appears, some twice, so a branch that failed to consume its value would shift the
// rest and break several checks.
TEST(OptionsTest, AcceptsEveryOptionInBothForms) {
  // Mixes separate and inline values; "--status=pf=fd" is split at its first '=' and the lowercase
  // hex "fd" becomes 0xFD.
  ParseResult r = ParseOptions({"--model", "PQ3", "--device=QZ3xxK", "--box-version", "BOX V2",
                                "--load", "a.hex", "--no-reply", "3", "--no-reply=7",
                                "--status", "SD=95", "--status=pf=fd", "--locked", "--split",
                                "--noise", "--hangup-after", "9", "--wire-time", "--trace",
                                "t.txt", "--info-blank", "--cal-fail", "2", "--state=s.bin",
                                "--lead-noise", "--short", "isp_read_flash=3", "--short=pf=0",
                                "--delay", "2=1500", "--delay=5=0"});
  ASSERT_TRUE(r.options) << r.error;
  const Options& o = *r.options;
  EXPECT_EQ(o.model, "PQ3");
  // QZ3xxK sits at catalogue row 59.
  EXPECT_EQ(o.deviceIndex, 59);
  EXPECT_EQ(o.version, "BOX V2");
  EXPECT_EQ(o.loadFile, "a.hex");
  // The two --no-reply spellings add to one set.
  EXPECT_EQ(o.faults.noReply, (std::set<uint64_t>{3, 7}));
  EXPECT_EQ(o.faults.status, (std::map<std::string, uint8_t>{{"SD", 0x95}, {"pf", 0xFD}}));
  EXPECT_TRUE(o.locked && o.faults.split && o.faults.noise && o.faults.wireTime && o.infoBlank);
  EXPECT_EQ(o.faults.hangupAfter, 9u);
  EXPECT_EQ(o.traceFile, "t.txt");
  EXPECT_EQ(o.faults.calibrationFailures, 2);
  EXPECT_EQ(o.stateFile, "s.bin");
  EXPECT_TRUE(o.faults.leadNoise);
  EXPECT_EQ(o.faults.shortReply, (std::map<std::string, size_t>{{"isp_read_flash", 3}, {"pf", 0}}));
  EXPECT_EQ(o.faults.delay, (std::map<uint64_t, uint32_t>{{2, 1500}, {5, 0}}));
}

// With no arguments every field keeps its default from Options.
TEST(OptionsTest, DefaultsAreTheFirstModelAndRow) {
  ParseResult r = ParseOptions({});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->model, "P3000");
  EXPECT_EQ(r.options->deviceIndex, 0);
  EXPECT_EQ(r.options->version, "PAVLIX-SIM V1.00");
  EXPECT_EQ(FindModel("PQ1")->lineRate, 500000u);
  EXPECT_EQ(FindModel("PQ3")->lineRate, 125000u);
  EXPECT_FALSE(FindModel("pq3")) << "tags are case-sensitive";
}

// Each case must leave options empty and give exactly its message; device names match
// case-sensitively, and "--version=1.0" is unknown because --version takes no value.
TEST(OptionsTest, RejectsBadArgumentsWithAMessage) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--model", "PQ9"}, "unknown model \"PQ9\" (P3000, PQ1, PQ2, PQ3, PY)"},
      {{"--model"}, "--model needs a model tag"},
      {{"--device", "qz3xxk"}, "unknown device \"qz3xxk\""},
      {{"--device", "71"}, "unknown device \"71\""},
      {{"--no-reply", "0"}, "--no-reply needs a request number from 1"},
      {{"--no-reply", "x"}, "--no-reply needs a request number from 1"},
      {{"--status", "SD"}, "--status needs CMD=HEX with a status from 00 to FF, not \"SD\""},
      {{"--status", "SD=100"}, "--status needs CMD=HEX with a status from 00 to FF, not \"SD=100\""},
      {{"--status", "=83"}, "--status needs CMD=HEX with a status from 00 to FF, not \"=83\""},
      {{"--box-version", "A#B"},
       "--box-version must be 1 to 200 printable characters without '#'"},
      {{"--version=1.0"}, "unknown option \"--version=1.0\""},
      {{"--state"}, "--state needs a file name"},
      {{"--locked=1"}, "--locked takes no value"},
      {{"--short", "pf"}, "--short needs CMD=N with N from 0 to 1000, not \"pf\""},
      {{"--short", "=3"}, "--short needs CMD=N with N from 0 to 1000, not \"=3\""},
      {{"--short", "pf=x"}, "--short needs CMD=N with N from 0 to 1000, not \"pf=x\""},
      {{"--delay", "0=10"},
       "--delay needs N=MS with a request number from 1 and at most 600000 ms, not \"0=10\""},
      {{"--delay", "3"},
       "--delay needs N=MS with a request number from 1 and at most 600000 ms, not \"3\""},
      {{"--lead-noise=1"}, "--lead-noise takes no value"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
  };
  for (const auto& c : cases) {
    ParseResult r = ParseOptions(c.args);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  // --version still wins after other valid options have been parsed.
  EXPECT_TRUE(ParseOptions({"--device", "QZ3xxK", "--version"}).version);
  // Row 70 is accepted while 71 is refused above, so the catalogue has 71 rows.
  EXPECT_TRUE(ParseOptions({"--device", "70"}).options);
}

}  // namespace
}  // namespace inscribo::sim
