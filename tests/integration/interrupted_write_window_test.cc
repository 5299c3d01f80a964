// A write through the main window that does not run to its end: the
// operator presses Stop, the box hangs up, or the window is closed while
// the packets go out. Each ends the write cleanly: no further packet, the
// port released, the window usable (or closed), one log line.
#include <gtest/gtest.h>

#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

constexpr uint64_t kSetUpRequests = 2;  // set-device, ISP entry
constexpr size_t kFullImagePackets = 0x4000 / 64;

class InterruptedWriteWindowTest : public WindowBoxTest {
 protected:
  // A QZ3xxK box and a file filling the whole chip: 256 packets of 64
  // bytes. With `wireTime` each packet takes its time on the 57600 bit/s
  // line, so the write lasts seconds.
  void StartWriting(const sim::Faults& faults, int button = kWrite,
                    const std::string& settings = "") {
    image = PatternBytes(0x4000, 17);
    StartWithBox("QZ3xxK", settings, faults, MakeImageFile("full.hex", image));
    logLinesBefore = LogLines().size();
    ASSERT_TRUE(hd::Press(*window, button));
  }

  // Waits until the box has answered the set-up and `packets` packets.
  void WaitForPackets(uint64_t packets) {
    ASSERT_TRUE(box->WaitForRequests(kSetUpRequests + packets, 30s));
    ASSERT_TRUE(window->OperationRunning());
  }

  // The box's requests end with the one power-off, so no packet followed
  // it, and the write stopped mid-way, right after the interruption.
  void ExpectPoweredOffWithNoFurtherPacket(size_t packetsBeforeStop) {
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "> $set_status,0006#OK") << "the target is switched off";
    const size_t packets = CountPrefix(requests, "> +$pf");
    // The packet on the line when the stop came may still complete.
    EXPECT_GE(packets, packetsBeforeStop);
    EXPECT_LE(packets, packetsBeforeStop + 1);
    EXPECT_LT(packets, kFullImagePackets) << "stopped mid-way";
    EXPECT_EQ(CountPrefix(requests, "> $set_status,0006#OK"), 1u);
  }

  std::vector<uint8_t> image;
  size_t logLinesBefore = 0;
};

// Stop pressed while the packets go out, from the Write button or from
// Auto with only its Write step on.
struct StopCase {
  const char* name;
  int button;
  const char* settings;
  const char* logEvent;
  const char* result;  // Write leaves the name its handler showed
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopWindowTest : public InterruptedWriteWindowTest,
                       public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWindowTest, PowersTheTargetOffAndEndsTheWriteAsFailed) {
  const StopCase& c = GetParam();
  sim::Faults slow;
  slow.wireTime = true;
  StartWriting(slow, c.button, c.settings);
  WaitForPackets(6);
  EXPECT_TRUE(Enabled(kStop)) << "Stop stays usable while the write runs";
  EXPECT_FALSE(Enabled(kWrite));
  EXPECT_FALSE(hd::Press(*window, kVerify)) << "no second operation";
  ASSERT_TRUE(hd::Press(*window, kStop));
  hd::Sync();  // the Stop handler has run
  const size_t packetsAtStop = CountPrefix(Requests(), "> +$pf");
  ASSERT_TRUE(WaitOperationEnded(logLinesBefore + 1));

  ExpectPoweredOffWithNoFurtherPacket(packetsAtStop);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], LogLine("STOP")) << "the Stop line comes first";
  EXPECT_EQ(lines.back(), LogLine(c.logEvent));
  EXPECT_EQ(Text(kStatusLine).rfind("Target Power Off Success. [end time] - ", 0), 0u)
      << Text(kStatusLine);
  EXPECT_EQ(Text(kResult), c.result);
  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  ExpectWindowAtRest();
  Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, StopWindowTest,
    ::testing::Values(StopCase{"Write", kWrite, "", "WRITE:false", "Write"},
                      StopCase{"Auto", kAuto,
                               "Erase=0\nWrite=1\nVerify=1\nBlank=0\nLock=0\nmHexAutoReload=1\n",
                               "AUTO :fail", "FAIL"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(InterruptedWriteWindowTest, ABoxThatHangsUpMidWriteEndsItWithTheTimeOutMessage) {
  const auto started = std::chrono::steady_clock::now();
  sim::Faults hangUp;
  hangUp.hangupAfter = kSetUpRequests + 3;  // answers the third packet, then goes
  StartWriting(hangUp);
  ASSERT_TRUE(WaitOperationEnded(logLinesBefore, 30s)) << "the write does not hang";

  EXPECT_TRUE(box->hungUp());
  EXPECT_EQ(CountPrefix(Requests(), "> +$pf"), 3u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"cannot receive data!#1"});
  EXPECT_EQ(LastLogLine(), LogLine("WRITE:false"));
  ExpectWindowAtRest();

  // The box is gone: the next operation says so and does not start.
  ASSERT_TRUE(hd::Press(*window, kVerify));
  ASSERT_TRUE(responder->WaitForBoxes(2, 10s));
  hd::Sync();
  EXPECT_EQ(BoxTexts().back(), "The initialization of COM port was failed!!!\n" +
                                   box->portPath() + ": no such device");
  ExpectWindowAtRest();
  Finish();
  // The packet's reply time-out is 5 s; the rest is the box's own pace.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(InterruptedWriteWindowTest, ClosingTheWindowStopsTheWriteAndThenCloses) {
  sim::Faults slow;
  slow.wireTime = true;
  StartWriting(slow);
  WaitForPackets(6);
  ASSERT_TRUE(hd::Close(*window));
  hd::Sync();
  const size_t packetsAtClose = CountPrefix(Requests(), "> +$pf");

  const std::optional<int> closed = run->Wait(30s);
  ASSERT_TRUE(closed.has_value()) << "the window closes once the write has ended";
  EXPECT_EQ(*closed, ui::kIdCancel);
  EXPECT_FALSE(window->OperationRunning());
  EXPECT_EQ(window->Flags().busy.load(), 0);
  EXPECT_EQ(window->Port().portOpen.load(), 0) << "the port is released";
  EXPECT_FALSE(window->Port().Channel().IsOpen());
  ExpectPoweredOffWithNoFurtherPacket(packetsAtClose);
  EXPECT_EQ(LastLogLine(), LogLine("WRITE:false"));
}

// The close comes while the write still reads the information block, before
// its first packet: the write must not go on to program the chip.
TEST_F(InterruptedWriteWindowTest, ClosingTheWindowBeforeThePacketsStopsTheWriteToo) {
  sim::Faults slow;
  slow.wireTime = true;
  StartWriting(slow, kWrite, "InfoVerify=1\nStrInfoVerify=3\n");
  ASSERT_TRUE(box->WaitForRequests(kSetUpRequests + 16, 30s)) << "the first reading";
  ASSERT_TRUE(hd::Close(*window));
  hd::Sync();
  ASSERT_EQ(CountPrefix(Requests(), "> +$pf"), 0u);

  const std::optional<int> closed = run->Wait(30s);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, ui::kIdCancel);
  EXPECT_LE(CountPrefix(Requests(), "> +$pf"), 1u) << "the chip was not programmed after the close";
  EXPECT_EQ(Requests().back(), "> $set_status,0006#OK");
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_EQ(LastLogLine(), LogLine("WRITE:false"));
}

}  // namespace
}  // namespace inscribo::testing
