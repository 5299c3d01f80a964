/*
 * Tests of the set-up steps (set-device, status modes) and of Run/Stop Target, each against a
 * SimHost whose simulated box records every request it receives. Faults passed through
 * sim::Options, or installed later with setFaults, make the box reply with a chosen status or not
 * at all. After each operation the tests check the box's requests and the host's records: status
 * lines, messages, log lines, flags and whether the port is still open.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/log_kind.h"
#include "engine/testing/sim_host.h"

namespace inscribo {
namespace {

using testing::SimHost;
using testing::HookedHost;
using testing::LogEntry;
using testing::Requests;

// EnterIsp sends exactly two requests: set-device, then status mode 2. The last status line is
// matched only on its start, because it ends in the time of the reply.
TEST(SetUp, SetDeviceAndIspEntryAtThreeVolts) {
  SimHost host("QZ3xxK");
  ASSERT_TRUE(host.OpenPort());
  EXPECT_TRUE(host.flash().EnterIsp());
  EXPECT_EQ(Requests(host.box()),
            (std::vector<std::string>{"$SD,00a0#OK", "$set_status,0002#OK"}));
  std::vector<std::string> lines = host.statusLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Send Protocol(SetDevice) to Pavlix... ==> SetDevice Success!");
  EXPECT_EQ(lines.back().rfind("ISP Mode 3.3V Enter Success. [end time] - ", 0), 0u);
  host.Port().ReleasePort();
}

// The "5v" choice reaches the box only for a row that may be powered at 5 V.
TEST(SetUp, FiveVoltOnlyForFiveVoltRows) {
  struct Case {
    const char* device;
    unsigned isp, run;
  };
  // The 5 V choice is on for both rows, yet only the first gets the 5 V modes (9 to enter ISP, 8
  // to run). The second falls back to 3.3 V modes 2 and 7, so its row does not allow 5 V.
  for (const Case& c : {Case{"KORIN1.0 B", 9, 8}, Case{"QZ3xxK", 2, 7}}) {
    SimHost host(c.device);
    host.fiveVolt() = true;
    EXPECT_EQ(host.flash().IspEntryMode(), c.isp) << c.device;
    EXPECT_EQ(host.flash().RunMode(), c.run) << c.device;
  }
}

// Each mode's success line ends in the local time of the reply, hour,
// minute and second without leading zeros.
TEST(SetUp, EachModeShowsItsSuccessLine) {
  struct Case {
    unsigned mode;
    const char* prefix;
  };
  // Hour 0 to 23 and minute and second 0 to 59, each without a leading zero: "9:5:30" matches and
  // "09:05:30" does not.
  const std::regex time("([0-9]|1[0-9]|2[0-3]):([0-9]|[1-5][0-9]):([0-9]|[1-5][0-9])");
  SimHost host("KORIN1.0 B");
  ASSERT_TRUE(host.OpenPort());
  for (const Case& c : {Case{2, "ISP Mode 3.3V Enter Success. [end time] - "},
                        Case{6, "Target Power Off Success. [end time] - "},
                        Case{7, "Target Power On 3.3V Success. [end time] - "},
                        Case{8, "Target Power On 5.0V Success. [end time] - "},
                        Case{9, "ISP Mode 5.0V Enter Success. [end time] - "}}) {
    ASSERT_TRUE(host.flash().SetStatus(c.mode)) << c.mode;
    const std::string line = host.statusLines().back();
    const std::string prefix = c.prefix;
    ASSERT_EQ(line.substr(0, prefix.size()), prefix) << c.mode;
    EXPECT_TRUE(std::regex_match(line.substr(prefix.size()), time)) << line;
    // Modes here are single digits, so "000" plus the mode gives the four digits of the request,
    // e.g. "$set_status,0009#OK".
    EXPECT_EQ(Requests(host.box()).back(), "$set_status,000" + std::to_string(c.mode) + "#OK");
  }
  host.Port().ReleasePort();
}

TEST(SetUp, WrongFamilyStatusFailsSetDevice) {
  sim::Options options;
  // The set-device reply carries status 0x91, which the failure line shows in hexadecimal as
  // "[91]".
  options.faults.status["SD"] = 0x91;
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.OpenPort());
  EXPECT_FALSE(host.flash().SetDevice());
  EXPECT_EQ(host.statusLines().back(), "set device fail[91]");
  host.Port().ReleasePort();
}

TEST(SetUp, NoReplyToSetDeviceAsksToCheckTheBox) {
  sim::Options options;
  // The first request the box receives, the set-device, gets no reply.
  options.faults.noReply = {1};
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.OpenPort());
  EXPECT_FALSE(host.flash().SetDevice());
  EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"ERROR : Check the Pavlix"});
  host.Port().ReleasePort();
}

TEST(SetUp, RefusedModeEntryPowersOffAndReleasesThePort) {
  sim::Options options;
  options.faults.status["set_status"] = 0x00;
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.OpenPort());
  // busy is raised by hand so that the test can see the failed SetStatus clear it.
  host.Flags().busy = 1;
  EXPECT_FALSE(host.flash().SetStatus(2));
  EXPECT_EQ(host.statusLines().back(), "ISP mode enter FAIL");
  EXPECT_EQ(host.resultDisplay(), "FAIL");
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
  std::vector<std::string> requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 2u);
  // The second request is the power-off (mode 6) that follows the refused ISP entry.
  EXPECT_EQ(requests[1], "$set_status,0006#OK");
}

TEST(SetUp, NoReplyToSetStatusIsInitFail) {
  sim::Options options;
  // SetStatus is called without a set-device first, so the unanswered first request is the
  // set_status itself.
  options.faults.noReply = {1};
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.OpenPort());
  EXPECT_FALSE(host.flash().SetStatus(2));
  EXPECT_EQ(host.statusLines().back(), "Init. FAIL");
  EXPECT_EQ(host.Port().portOpen.load(), 0);
}

TEST(TargetControl, RunThenStopTarget) {
  SimHost host("QZ3xxK");
  ASSERT_TRUE(host.Run(Operation::RunTarget));
  EXPECT_EQ(host.Flags().targetRunning.load(), 1);
  EXPECT_EQ(host.statusLines().back(), "run target");
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  ASSERT_TRUE(host.Run(Operation::StopTarget));
  EXPECT_EQ(host.Flags().targetRunning.load(), 0);
  EXPECT_EQ(host.statusLines().back(), "stop target");
  // Each operation opens with its own set-device; Run Target powers on with mode 7 and Stop Target
  // powers off with mode 6.
  EXPECT_EQ(Requests(host.box()),
            (std::vector<std::string>{"$SD,00a0#OK", "$set_status,0007#OK", "$SD,00a0#OK",
                                      "$set_status,0006#OK"}));
  EXPECT_EQ(host.Flags().busy.load(), 0);
}

// A Stop pressed while the set-device request is out is honoured by every
// operation: the set-up goes no further, the power-off is the only request
// after it, and the operation ends as failed. Nothing in the engine clears
// the request: the window does, once, before it starts an operation.
TEST(Stop, DuringTheSetUpEndsEveryOperationBeforeItsFirstStep) {
  struct Case {
    Operation op;
    int kind;  // log kind; -1: not logged
    const char* result;
  };
  // Write is the only operation here that logs "false" where the others log "fail". Run Target
  // writes no log line, so its kind is -1.
  const Case cases[] = {
      {Operation::Blank, kLogBlank, "fail"},   {Operation::Erase, kLogErase, "fail"},
      {Operation::Lock, kLogLock, "fail"},     {Operation::Write, kLogWrite, "false"},
      {Operation::Verify, kLogVerify, "fail"}, {Operation::Read, kLogRead, "fail"},
      {Operation::Auto, kLogAuto, "fail"},     {Operation::RunTarget, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    HookedHost host("QZ3xxK");
    // The hook fires right after the set-device success line is written, so the Stop falls between
    // the set-device request and the next one.
    host.onStatus = [&host](const std::string& text) {
      if (text.find("==> SetDevice Success!") != std::string::npos) host.Flags().stopRequest = 1;
    };
    ASSERT_TRUE(host.Run(c.op));
    EXPECT_EQ(Requests(host.box()),
              (std::vector<std::string>{"$SD,00a0#OK", "$set_status,0006#OK"}));
    EXPECT_TRUE(host.messageTexts().empty());
    if (c.kind >= 0) {
      EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{c.kind, c.result}}));
    }
    EXPECT_EQ(host.Flags().stopRequest.load(), 1) << "the request holds";
    EXPECT_EQ(host.Flags().targetRunning.load(), 0);
    EXPECT_EQ(host.Port().portOpen.load(), 0);
    EXPECT_EQ(host.Flags().busy.load(), 0);
  }
}

// Stop Target says it stopped the target only when the box confirmed the
// power-off; otherwise the target may still run, and so says the flag.
TEST(TargetControl, AnUnconfirmedPowerOffLeavesTheTargetRunning) {
  struct Case {
    std::set<uint64_t> noReply;
    std::map<std::string, uint8_t> status;
    const char* statusLine;
  };
  // Request numbers count on from the Run Target before it, because the faults are installed only
  // after that run has succeeded. So {4} leaves the power-off unanswered, {3} leaves Stop Target's
  // set-device unanswered, and status 0x00 refuses the power-off.
  const Case cases[] = {
      {{4}, {}, "Init. FAIL"},  // run target: 1, 2; stop target: 3, 4
      {{}, {{"set_status", 0x00}}, "ISP mode enter FAIL"},
      {{3}, {}, "Send Protocol(SetDevice) to Pavlix..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusLine);
    SimHost host("QZ3xxK");
    ASSERT_TRUE(host.Run(Operation::RunTarget));
    ASSERT_EQ(host.Flags().targetRunning.load(), 1);
    sim::Faults faults;
    faults.noReply = c.noReply;
    faults.status = c.status;
    host.box().setFaults(faults);
    ASSERT_TRUE(host.Run(Operation::StopTarget));
    EXPECT_EQ(host.Flags().targetRunning.load(), 1);
    EXPECT_EQ(host.statusLines().back(), c.statusLine);
    // In none of the three cases may the "stop target" line appear at any point.
    for (const std::string& line : host.statusLines()) EXPECT_NE(line, "stop target");
    EXPECT_EQ(host.Port().portOpen.load(), 0);
    EXPECT_EQ(host.Flags().busy.load(), 0);
  }
}

}  // namespace
}  // namespace inscribo
