/*
 * Drives CSerialChannel against a pseudo-terminal pair: each test writes on the master side as the
 * box would and watches the fixture's reply slot, which the channel's watcher thread fills. The
 * fixture builds the channel on its own slot_, so AwaitReply, FrameText and AssemblyProgress show
 * what the watcher assembled. The tests cover line settings, failed and refused opens, I/O on a
 * closed port, how frames are cut from split, combined or noisy input, queue overflow notices,
 * hang-up, descriptor and thread leaks, and dropping old bytes on reopen.
 */
#include "link/serial_channel.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/line_settings.h"
#include "link/pty_pair.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyPair;

// Waits until `condition` holds, checking every millisecond, at most `limit`.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  // The deadline is fixed once and the condition is tested before it, so a condition that already
  // holds returns true even with a zero limit.
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts every entry, "." and ".." included, and 0 when the directory cannot be opened. Callers
// only compare counts taken the same way, so these constant extras cancel out.
size_t EntriesOf(const char* dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

class SerialChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box_.ok());
    // Each test starts from a cleared slot, whatever an earlier test left in it.
    slot_.Reset();
  }
  bool OpenPort(uint32_t rate = 57600) { return channel_.Open(box_.SlavePath(), rate); }

  // Notices from the watcher; declared before the channel so that they
  // outlive it.
  std::mutex noticeMutex_;
  std::condition_variable noticeArrived_;
  std::vector<std::string> notices_;

  PtyPair box_;
  ReplySlot slot_;
  // Declared after box_ and slot_, so it is destroyed first: its destructor closes the port and
  // joins the watcher while the slot it assembles into and the pty still exist.
  CSerialChannel channel_{slot_};
};

TEST_F(SerialChannelTest, SetsEachModelLineRateExactlyAsRaw8N1WithoutFlowControl) {
  // Open and Close run once per rate, so each rate is set on a freshly opened port; the settings
  // are read back from the master side.
  for (uint32_t rate : {57600u, 125000u, 250000u, 500000u}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(OpenPort(rate));
    const auto s = ReadLineSettings(box_.MasterFd());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->outputRate, rate);
    EXPECT_EQ(s->inputRate, rate);
    EXPECT_EQ(s->dataBits, 8);
    EXPECT_FALSE(s->parity);
    EXPECT_EQ(s->stopBits, 1);
    EXPECT_FALSE(s->hardwareFlow);
    EXPECT_FALSE(s->softwareFlow);
    EXPECT_TRUE(s->receiverOn);
    EXPECT_TRUE(s->raw);
    EXPECT_EQ(s->xonChar, 0x11);
    EXPECT_EQ(s->xoffChar, 0x13);
    channel_.Close();
  }
}

TEST_F(SerialChannelTest, FailedOpenHoldsNothingAndTheNextOpenWorks) {
  const auto path = std::filesystem::temp_directory_path() / "inscribo-not-a-port";
  std::ofstream(path) << "x";
  // The slave path followed by a NUL and more bytes: the prefix before the NUL names a real port,
  // so the open must fail because the name is used exactly as given.
  const std::string truncated = box_.SlavePath() + std::string("\0x", 2);
  for (const std::string& bad : {std::string("/nonexistent/ttyUSB0"), std::string(""),
                                 path.string(), truncated}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(channel_.Open(bad, 57600));
    EXPECT_FALSE(channel_.IsOpen());
    EXPECT_FALSE(channel_.IsWatching());
  }
  std::filesystem::remove(path);
  // A port name that would open, with a rate that fails; the next Open at 57600 then shows that
  // the failed attempt released the port.
  EXPECT_FALSE(OpenPort(0));  // a rate no port takes
  EXPECT_TRUE(OpenPort());
  EXPECT_TRUE(channel_.IsOpen());
  EXPECT_TRUE(channel_.IsWatching());
}

TEST_F(SerialChannelTest, PortIsRefusedToASecondUserUntilReleased) {
  ASSERT_TRUE(OpenPort());
  // A second channel on the same slot is refused while channel_ holds the port and succeeds once
  // it is closed. It is destroyed at the end of the test, which closes its port.
  CSerialChannel other(slot_);
  EXPECT_FALSE(other.Open(box_.SlavePath(), 57600));
  channel_.Close();
  EXPECT_TRUE(other.Open(box_.SlavePath(), 57600));
}

TEST_F(SerialChannelTest, CloseOnAClosedChannelDoesNothing) {
  channel_.Close();
  EXPECT_FALSE(channel_.IsOpen());
  ASSERT_TRUE(OpenPort());
  channel_.Close();
  channel_.Close();
  EXPECT_FALSE(channel_.IsOpen());
  EXPECT_EQ(channel_.WriteBytes("x", 1), -1);
  char buffer[4];
  EXPECT_EQ(channel_.ReadBytes(buffer, sizeof buffer), -1);
}

TEST_F(SerialChannelTest, WritesReachTheBoxUnchanged) {
  ASSERT_TRUE(OpenPort());
  // Explicit length, because the literal holds a NUL; the 14 bytes also include '#', LF, CR and a
  // "#OK" in the middle. Raw mode must pass each one unchanged.
  const std::string packet("+$pf\x12\x40\x00\x03#\n\r#OK", 14);
  EXPECT_EQ(channel_.WriteBytes(packet.data(), packet.size()), 14);
  EXPECT_EQ(box_.Read(packet.size(), 2s), packet);
}

TEST_F(SerialChannelTest, FrameSplitOverSeveralWritesIsAssembledIntoOne) {
  ASSERT_TRUE(OpenPort());
  ASSERT_TRUE(box_.Write("$8"));
  // Two bytes in progress after "$8"; after "9:5A#O" the count is 2 + 6 = 8.
  ASSERT_TRUE(WaitUntil([&] { return slot_.AssemblyProgress().writeIndex == 2; }));
  ASSERT_TRUE(box_.Write("9:5A#O"));
  ASSERT_TRUE(WaitUntil([&] { return slot_.AssemblyProgress().writeIndex == 8; }));
  // Only one character follows the last '#', so the frame is still open; "K" completes it.
  EXPECT_EQ(slot_.State(), ReplyState::Waiting);
  ASSERT_TRUE(box_.Write("K"));
  EXPECT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  EXPECT_EQ(slot_.FrameText(), "$89:5A#OK");
}

TEST_F(SerialChannelTest, FrameEndsTwoCharactersAfterTheLastHash) {
  ASSERT_TRUE(OpenPort());
  // Two characters after the first '#' are "O#", but that second '#' moves the end, so the frame
  // is all 8 bytes and not "$83#O#".
  ASSERT_TRUE(box_.Write("$83#O#OK"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  EXPECT_EQ(slot_.FrameText(), "$83#O#OK");
}

TEST_F(SerialChannelTest, SecondFrameOfOneWriteWaitsForTheNextReceiveEvent) {
  ASSERT_TRUE(OpenPort());
  ASSERT_TRUE(box_.Write("$83#OK$84#OK"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  // The first receive event completes only "$83#OK"; "$84#OK" stays queued.
  EXPECT_EQ(slot_.FrameText(), "$83#OK");

  slot_.Reset();
  // Queued bytes alone produce no reply: without a new receive event the wait times out.
  EXPECT_EQ(slot_.AwaitReply(150ms), ReplyState::TimedOut);
  slot_.Reset();
  // This single '$' causes a receive event; assembly takes the queued "$84#OK" first, and the new
  // '$' stays queued behind it.
  ASSERT_TRUE(box_.Write("$"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  EXPECT_EQ(slot_.FrameText(), "$84#OK");
}

TEST_F(SerialChannelTest, LongNoiseWithoutHashIsDiscardedWithoutOverrun) {
  ASSERT_TRUE(OpenPort());
  // 2700 bytes with no '$' or '#' before the reply; they must not end up in the frame or fill the
  // slot.
  ASSERT_TRUE(box_.Write(std::string(2700, 'x') + "$83#OK"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  EXPECT_EQ(slot_.FrameText(), "$83#OK") << "the reply starts at its '$'";
}

TEST_F(SerialChannelTest, NoReplyTimesOutAtTheDeadline) {
  ASSERT_TRUE(OpenPort());
  const auto start = Clock::now();
  EXPECT_EQ(slot_.AwaitReply(200ms), ReplyState::TimedOut);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 200ms);
  // The lower bound checks the full deadline; the upper bound leaves a second for scheduling.
  EXPECT_LT(took, 1200ms);
}

TEST_F(SerialChannelTest, HangUpMidWaitEndsInTimeOutAndStopsTheWatcher) {
  ASSERT_TRUE(OpenPort());
  ASSERT_TRUE(box_.Write("$8"));  // the box dies in the middle of its reply
  ASSERT_TRUE(WaitUntil([&] { return slot_.AssemblyProgress().writeIndex == 2; }));
  ReplyState outcome = ReplyState::Waiting;
  Clock::duration took{};
  std::thread waiter([&] {
    const auto start = Clock::now();
    // Waits 700 ms on another thread so that the hang-up happens while a reply is half assembled.
    outcome = slot_.AwaitReply(700ms);
    took = Clock::now() - start;
  });
  box_.CloseMaster();
  EXPECT_TRUE(WaitUntil([&] { return !channel_.IsWatching(); }));
  waiter.join();
  // A vanished box gives the same outcome as no reply, within 700 ms plus a second of slack.
  EXPECT_EQ(outcome, ReplyState::TimedOut);
  EXPECT_LT(took, 1700ms);
  // Only Close clears IsOpen; the channel stays open after the watcher ends, but writes now fail.
  EXPECT_TRUE(channel_.IsOpen());
  EXPECT_EQ(channel_.WriteBytes("$SD,0095#OK", 11), -1);
  channel_.Close();
  EXPECT_FALSE(channel_.IsOpen());
}

TEST_F(SerialChannelTest, ReadsThatDoNotFitTheQueueAreDroppedAndReported) {
  // Set before Open, as the channel requires; the sink uses fixture members that are declared
  // before channel_ and so outlive it.
  channel_.SetNoticeSink([this](std::string_view text) {
    std::lock_guard<std::mutex> lock(noticeMutex_);
    notices_.emplace_back(text);
    noticeArrived_.notify_all();
  });
  ASSERT_TRUE(OpenPort());
  // Each receive event completes one frame only, so a flood of frames fills
  // the queue.
  std::string flood;
  while (flood.size() < 12000) flood += "$83#OK";
  ASSERT_TRUE(box_.Write(flood));
  std::unique_lock<std::mutex> lock(noticeMutex_);
  ASSERT_TRUE(noticeArrived_.wait_for(lock, 5s, [&] { return !notices_.empty(); }));
  EXPECT_EQ(notices_.front(), "m_QueueRead FULL!");
}

TEST_F(SerialChannelTest, OpenAndCloseLeaveNoDescriptorOrThread) {
  const size_t fdsBefore = EntriesOf("/proc/self/fd");
  const size_t threadsBefore = EntriesOf("/proc/self/task");
  // Each round opens at alternating rates, gets one reply, closes, and makes two failing opens, so
  // any leak would add up over ten rounds.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(OpenPort(i % 2 == 0 ? 57600 : 500000));
    // A joined watcher can stay listed for a moment while the kernel reaps
    // it; what must hold is that exactly one watcher remains.
    EXPECT_TRUE(WaitUntil([&] { return EntriesOf("/proc/self/task") == threadsBefore + 1; }))
        << EntriesOf("/proc/self/task") << " threads, " << threadsBefore + 1 << " expected";
    ASSERT_TRUE(box_.Write("$83#OK"));
    ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
    slot_.Reset();
    channel_.Close();
    EXPECT_FALSE(channel_.Open("/nonexistent/ttyACM0", 57600));
    EXPECT_FALSE(OpenPort(0));
  }
  ASSERT_TRUE(OpenPort());
  // A watcher that ended on its own after a hang-up must still be joined and its descriptors
  // released by Close.
  box_.CloseMaster();
  ASSERT_TRUE(WaitUntil([&] { return !channel_.IsWatching(); }));
  channel_.Close();
  // One fewer than at the start, because CloseMaster also closed the pty master that the fixture
  // had open before fdsBefore was counted.
  EXPECT_EQ(EntriesOf("/proc/self/fd"), fdsBefore - 1);  // the box's side is gone too
  EXPECT_TRUE(WaitUntil([&] { return EntriesOf("/proc/self/task") == threadsBefore; }))
      << EntriesOf("/proc/self/task") << " threads, " << threadsBefore << " expected";
}

TEST_F(SerialChannelTest, ReopenDropsBytesOfTheEarlierConnection) {
  ASSERT_TRUE(OpenPort());
  // "$99" is left queued after the first frame; the reopen must discard it, or the next reply
  // would be assembled from it as well.
  ASSERT_TRUE(box_.Write("$83#OK$99"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  channel_.Close();
  slot_.Reset();
  ASSERT_TRUE(OpenPort());
  ASSERT_TRUE(box_.Write("$84#OK"));
  ASSERT_EQ(slot_.AwaitReply(5s), ReplyState::Received);
  EXPECT_EQ(slot_.FrameText(), "$84#OK");
}

}  // namespace
}  // namespace inscribo
