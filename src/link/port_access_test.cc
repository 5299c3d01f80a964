/*
 * Tests PortAccess against a pseudo-terminal pair whose far end plays the box. The fixture gives
 * the PortAccess its own reply slot and collects operator messages in a vector in place of a
 * message box. Each test follows the request order (ResetReply, SendText or WriteRaw, AwaitReply),
 * reads on the far end what was sent, and writes the box's reply there. The timing tests bound how
 * long AwaitReply waits, both when no reply comes and when one arrives early.
 */
#include "link/port_access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/pty_pair.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyPair;

class PortAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(box_.ok()); }

  PtyPair box_;
  ReplySlot slot_;
  std::vector<std::string> messages_;
  // Declared after slot_ and messages_ because members are built in declaration order: the
  // constructor takes slot_ by reference, and the lambda pushes into messages_ through `this`.
  PortAccess port_{[this](const std::string& text) { messages_.push_back(text); }, slot_};
};

TEST_F(PortAccessTest, NoChoiceAsksForAPort) {
  EXPECT_FALSE(port_.EnsurePortOpen("", 57600));
  EXPECT_EQ(messages_, std::vector<std::string>{"Please select a COM port"});
  EXPECT_EQ(port_.portOpen.load(), 0);
}

TEST_F(PortAccessTest, PortThatCannotBeOpenedIsReportedAndTheNextChoiceWorks) {
  // The path cannot be opened, so the message has the fixed text, then a second line with the path
  // and the reason.
  EXPECT_FALSE(port_.EnsurePortOpen("/nonexistent/ttyUSB3", 57600));
  // The fixed text, and the port with the reason on a second line.
  EXPECT_EQ(messages_, std::vector<std::string>{"The initialization of COM port was failed!!!\n"
                                                "/nonexistent/ttyUSB3: no such device"});
  EXPECT_EQ(port_.portOpen.load(), 0);

  EXPECT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 250000));
  EXPECT_EQ(port_.portOpen.load(), 1);
  // Already open: true at once, whatever the choice says now.
  EXPECT_TRUE(port_.EnsurePortOpen("", 57600));
  // The port name is still the slave path, which shows the empty choice did not reopen anything.
  EXPECT_EQ(port_.Channel().PortName(), box_.SlavePath());
  // Only the first, failed attempt produced a message.
  EXPECT_EQ(messages_.size(), 1u);

  port_.ReleasePort();
  EXPECT_EQ(port_.portOpen.load(), 0);
  EXPECT_FALSE(port_.Channel().IsOpen());
  // A second release on a closed port leaves the flag at 0.
  port_.ReleasePort();
  EXPECT_EQ(port_.portOpen.load(), 0);
}

TEST_F(PortAccessTest, RequestAndReplyRoundTrip) {
  ASSERT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 125000));
  port_.ResetReply();
  port_.SendText("$SD,0095#OK");
  // SendText writes one byte at a time, so the far end collects all 11 bytes of the request before
  // comparing.
  EXPECT_EQ(box_.Read(11, 2s), "$SD,0095#OK");
  ASSERT_TRUE(box_.Write("$95#OK"));
  // The reply is written before the wait starts, so AwaitReply should return Received without
  // using its 2000 ms.
  EXPECT_EQ(port_.AwaitReply(2000), ReplyState::Received);
  EXPECT_EQ(port_.Reply().FrameText(), "$95#OK");
  const auto frame = port_.Reply().Frame();
  EXPECT_EQ(std::string(frame.data(), 6), "$95#OK");

  // The next request starts from a clean slot.
  port_.ResetReply();
  // ResetReply puts the slot back to Waiting with empty frame text.
  EXPECT_EQ(port_.Reply().State(), ReplyState::Waiting);
  EXPECT_EQ(port_.Reply().FrameText(), "");
}

TEST_F(PortAccessTest, StrayBytesAfterAReplyDoNotShiftTheNextReply) {
  ASSERT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 125000));
  port_.ResetReply();
  port_.SendText("$SD,00a0#OK");
  ASSERT_EQ(box_.Read(11, 2s), "$SD,00a0#OK");
  // The reply and line noise arrive in one write, so they are received
  // together and the noise is still queued when the frame completes.
  ASSERT_TRUE(box_.Write(std::string("$A0:#OK\xff\x00zz", 11)));
  // Only the first 7 bytes form the frame; the other 4 of the 11 stay queued in the channel.
  ASSERT_EQ(port_.AwaitReply(2000), ReplyState::Received);
  EXPECT_EQ(port_.Reply().FrameText(), "$A0:#OK");

  // This reset discards the 4 queued noise bytes; without it they would come before "$95#OK" and
  // shift the status the next check reads.
  port_.ResetReply();
  port_.SendText("$get_status#OK");
  ASSERT_EQ(box_.Read(14, 2s), "$get_status#OK");
  ASSERT_TRUE(box_.Write("$95#OK"));
  ASSERT_EQ(port_.AwaitReply(2000), ReplyState::Received);
  EXPECT_EQ(port_.Reply().FrameText(), "$95#OK");
  // The status the decoders read by position.
  const auto frame = port_.Reply().Frame();
  // The decoders read the status from the two bytes after '$'.
  EXPECT_EQ(std::string(frame.data() + 1, 2), "95");
}

TEST_F(PortAccessTest, FramedPacketGoesOutAsTextRawBytesText) {
  ASSERT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 500000));
  // The raw packet is 7 bytes, so the far end expects 4 + 7 + 3 = 14 bytes in exactly this order.
  const std::string raw("\x12\x40\x00\x03#\x00\xff", 7);
  port_.SendText("+$pf");
  port_.WriteRaw(raw.data(), raw.size());
  port_.SendText("#OK");
  EXPECT_EQ(box_.Read(14, 2s), "+$pf" + raw + "#OK");
}

TEST_F(PortAccessTest, NothingIsSentWhileThePortIsClosed) {
  // Both writes come while the port is closed and are dropped, with no message.
  port_.SendText("$get_status#OK");
  port_.WriteRaw("R\x12\x40#", 4);
  ASSERT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 57600));
  port_.SendText("E");
  // ReadUntilQuiet returns everything that arrived, so "E" alone shows nothing from before the
  // open was queued.
  EXPECT_EQ(box_.ReadUntilQuiet(100ms), "E");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PortAccessTest, MissingReplyTimesOutWithinTheScaledDeadline) {
  ReplySlot slot;
  // With divisor 50, a 5000 ms time-out becomes 5000 / 50 = 100 ms, which the bounds below check
  // from both sides.
  PortAccess fast([](const std::string&) {}, slot, /*timeoutDivisor=*/50);
  ASSERT_TRUE(fast.EnsurePortOpen(box_.SlavePath(), 57600));
  fast.ResetReply();
  fast.SendText("$isp_read_flash,0000,0010#OK");
  const auto start = Clock::now();
  EXPECT_EQ(fast.AwaitReply(5000), ReplyState::TimedOut);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 1100ms);
  // The slot records the time-out too, not only the return value.
  EXPECT_EQ(slot.State(), ReplyState::TimedOut);
}

TEST_F(PortAccessTest, ReplyEndsALongWaitAtOnce) {
  ASSERT_TRUE(port_.EnsurePortOpen(box_.SlavePath(), 57600));
  port_.ResetReply();
  port_.SendText("$isp_all_erase#OK");
  // The answer comes from another thread while the main thread is already blocked in AwaitReply.
  std::thread answer([&] {
    // The box answers once it has read the whole command.
    if (box_.Read(17, 5s).size() == 17) box_.Write("$8A#OK");
  });
  const auto start = Clock::now();
  // A 70000 ms time-out should end as soon as the frame completes, well inside the 10 s bound.
  EXPECT_EQ(port_.AwaitReply(70000), ReplyState::Received);
  EXPECT_LT(Clock::now() - start, 10s);
  answer.join();
  EXPECT_EQ(port_.Reply().FrameText(), "$8A#OK");
}

// With no slot argument, the default ProcessReplySlot() is used.
TEST(PortAccessDefaultsTest, UsesTheProcessWideReplySlot) {
  PortAccess port([](const std::string&) {});
  EXPECT_EQ(&port.Reply(), &ProcessReplySlot());
  EXPECT_EQ(port.portOpen.load(), 0);
}

}  // namespace
}  // namespace inscribo
