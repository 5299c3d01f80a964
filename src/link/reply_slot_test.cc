/*
 * Drives ReplySlot the way the serial watcher does: it queues bytes in a ByteRingQueue and calls
 * AssembleFrom. Each test then checks the state, FrameText, the full 1000-byte Frame, the assembly
 * progress and how many bytes stay queued. Cases cover where a frame ends, frames split over
 * several receive events, noise before the '$', overlong partial frames, and AwaitReply ending on
 * timeout or on a frame completed by another thread.
 */
#include "link/reply_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/byte_ring_queue.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fatal assertion in a void helper returns only from the helper; a full queue still fails the
// test.
void Queue(ByteRingQueue& q, const std::string& bytes) {
  for (char c : bytes) ASSERT_TRUE(q.Put(static_cast<uint8_t>(c)));
}

// leftInQueue counts the bytes after a completed frame, which AssembleFrom leaves for the next
// receive event.
struct FrameCase {
  const char* name;
  std::string received;
  ReplyState state;
  std::string frame;       // FrameText() afterwards
  uint32_t leftInQueue;
};

TEST(ReplySlotTest, FrameEndsTwoCharactersAfterItsLastHash) {
  // In "$83#O#OK" the '#' at index 3 sets the end to 5, but the '#' stored at index 5 moves it to
  // 7 before the end test runs. In "ab#$K" the '$' at index 3 is not two before the end at 4, so
  // the frame starts at 0.
  const FrameCase cases[] = {
      {"plain reply", "$83#OK", ReplyState::Received, "$83#OK", 0},
      {"bytes after the end stay queued", "$83#OKtail", ReplyState::Received, "$83#OK", 4},
      {"second hash right after moves the end", "$83##OK", ReplyState::Received, "$83##OK", 0},
      {"second hash two later moves the end", "$83#O#OK", ReplyState::Received, "$83#O#OK", 0},
      {"hash as first character", "#OK", ReplyState::Received, "#OK", 0},
      {"end not reached yet", "$83#O", ReplyState::Waiting, "", 0},
      {"no hash at all", "$83OK", ReplyState::Waiting, "", 0},
      {"any byte value is assembled", std::string("\x00\xff#\x01\x02", 5),
       ReplyState::Received, std::string("\x00\xff#\x01\x02", 5), 0},
      {"noise before the reply is dropped", std::string("\x00\r\n\xff~$84:0A#OK", 14),
       ReplyState::Received, "$84:0A#OK", 0},
      {"the first '$' starts the reply", "x$8$4#OK", ReplyState::Received, "$8$4#OK", 0},
      {"a text reply without '$' is kept whole", "PAVLIX V1.00#OK", ReplyState::Received,
       "PAVLIX V1.00#OK", 0},
      {"a '$' after the closing '#' starts nothing", "ab#$K", ReplyState::Received, "ab#$K", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplySlot slot;
    ByteRingQueue q;
    Queue(q, c.received);
    EXPECT_EQ(slot.AssembleFrom(q), c.state == ReplyState::Received);
    EXPECT_EQ(slot.State(), c.state);
    EXPECT_EQ(slot.FrameText(), c.frame);
    EXPECT_EQ(q.Count(), c.leftInQueue);
  }
}

TEST(ReplySlotTest, FrameSplitOverReceiveEventsIsAssembledIntoOne) {
  ReplySlot slot;
  ByteRingQueue q;
  for (const char* piece : {"$8", "4:0A", "1B#", "O"}) {
    Queue(q, piece);
    EXPECT_FALSE(slot.AssembleFrom(q)) << piece;
    EXPECT_EQ(slot.State(), ReplyState::Waiting);
  }
  // The '#' at index 8 set endIndex to 10, and bytes 0 to 9 are stored, so writeIndex stands at
  // 10, waiting for the 'K'.
  const auto progress = slot.AssemblyProgress();
  EXPECT_TRUE(progress.hashSeen);
  EXPECT_EQ(progress.endIndex, 10u);
  EXPECT_EQ(progress.writeIndex, 10u);
  Queue(q, "K");
  EXPECT_TRUE(slot.AssembleFrom(q));
  EXPECT_EQ(slot.FrameText(), "$84:0A1B#OK");
  const auto after = slot.AssemblyProgress();
  EXPECT_FALSE(after.hashSeen);
  EXPECT_EQ(after.writeIndex, 0u);
}

TEST(ReplySlotTest, SecondFrameOfOneReadWaitsForTheNextReceiveEvent) {
  ReplySlot slot;
  ByteRingQueue q;
  // Both frames arrive in one read; AssembleFrom stops after the first, and the six bytes of
  // "$84#OK" stay queued.
  Queue(q, "$83#OK$84#OK");
  EXPECT_TRUE(slot.AssembleFrom(q));
  EXPECT_EQ(slot.FrameText(), "$83#OK");
  EXPECT_EQ(q.Count(), 6u);

  slot.Reset();
  // This extra byte stands for the next receive event; the call completes "$84#OK" from the queue
  // and leaves the '$' behind.
  Queue(q, "$");
  EXPECT_TRUE(slot.AssembleFrom(q));
  EXPECT_EQ(slot.FrameText(), "$84#OK");
  EXPECT_EQ(q.Count(), 1u);
}

TEST(ReplySlotTest, FrameCarriesAll1000BytesIncludingLeftoversOfALongerFrame) {
  ReplySlot slot;
  ByteRingQueue q;
  Queue(q, "$84:0102030405#OK");
  ASSERT_TRUE(slot.AssembleFrom(q));
  Queue(q, "$86#OK");
  ASSERT_TRUE(slot.AssembleFrom(q));
  const ReplySlot::FrameBytes frame = slot.Frame();
  // The first frame has no noise, so the whole assembly buffer is copied, and it still holds bytes
  // 6 to 16 of the longer first frame after "$86#OK".
  EXPECT_EQ(std::string(frame.data(), 17), "$86#OK02030405#OK");
  EXPECT_EQ(slot.FrameText(), "$86#OK");
}

// Noise before a reply leaves the frame as the decoders expect it: from its
// '$', with the bytes after it zero or left over as usual.
TEST(ReplySlotTest, NoiseBeforeTheReplyIsNotPartOfTheFrame) {
  ReplySlot slot;
  ByteRingQueue q;
  Queue(q, std::string("\r\n\xff~", 4) + "$84:0102#OK");
  ASSERT_TRUE(slot.AssembleFrom(q));
  const ReplySlot::FrameBytes frame = slot.Frame();
  EXPECT_EQ(std::string(frame.data(), 11), "$84:0102#OK");
  // The '$' is at index 4, so the shifted copy zero-fills the last 4 bytes, and the assembly
  // buffer was never written past index 14; every byte past the 11 frame bytes is therefore zero.
  for (size_t i = 11; i < frame.size(); ++i) ASSERT_EQ(frame[i], 0) << i;
  EXPECT_EQ(slot.FrameText(), "$84:0102#OK");
  // The next frame, without noise, is assembled from the start again.
  Queue(q, "$83#OK");
  ASSERT_TRUE(slot.AssembleFrom(q));
  // frameLength_ limits FrameText to the new frame, whatever Frame() still holds.
  EXPECT_EQ(slot.FrameText(), "$83#OK");
}

TEST(ReplySlotTest, ResetClearsStateIndicesAndBothBuffers) {
  ReplySlot slot;
  ByteRingQueue q;
  Queue(q, "$83#OK$84");
  ASSERT_TRUE(slot.AssembleFrom(q));
  // The second call consumes the "$84" left in the queue and starts a partial frame.
  ASSERT_FALSE(slot.AssembleFrom(q));  // "$84" is now being assembled
  slot.Reset();
  EXPECT_EQ(slot.State(), ReplyState::Waiting);
  EXPECT_EQ(slot.FrameText(), "");
  for (char c : slot.Frame()) ASSERT_EQ(c, 0);
  const auto p = slot.AssemblyProgress();
  EXPECT_FALSE(p.hashSeen);
  EXPECT_EQ(p.endIndex, 0u);
  EXPECT_EQ(p.writeIndex, 0u);
  // A '#' at index 0 ends the frame at index 2, which shows that Reset put writeIndex back to 0.
  Queue(q, "#OK");
  ASSERT_TRUE(slot.AssembleFrom(q));
  EXPECT_EQ(slot.FrameText(), "#OK");
}

TEST(ReplySlotTest, OverlongPartialFrameIsDiscardedWithoutOverrun) {
  struct Case {
    const char* name;
    std::string received;
    ReplyState state;
    std::string frame;
    uint32_t writeIndex;  // where assembly stands afterwards
  };
  const std::string x997(997, 'x'), x999(999, 'x'), x1000(1000, 'x'), x1500(1500, 'x');
  // x999+"#OK" puts the end at 1001: the 'O' arrives at writeIndex 1000, the partial frame is
  // dropped, and "OK" sits at 0 to 1. In x1500 the restart comes at byte 1001, so the '$' lands at
  // index 500 and the '#' at 503.
  const Case cases[] = {
      {"longest frame that fits", x997 + "#OK", ReplyState::Received, x997 + "#OK", 0},
      {"frame end falls past the buffer", x999 + "#OK", ReplyState::Waiting, "", 2},
      {"1000 characters without hash are kept", x1000, ReplyState::Waiting, "", 1000},
      {"the 1001st starts over", x1000 + "$83#OK", ReplyState::Received, "$83#OK", 0},
      {"noise then a reply", x1500 + "$83#OK", ReplyState::Received, "$83#OK", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplySlot slot;
    ByteRingQueue q;
    Queue(q, c.received);
    // The return value is not checked here; state, text and progress are.
    slot.AssembleFrom(q);
    EXPECT_EQ(slot.State(), c.state);
    EXPECT_EQ(slot.FrameText(), c.frame);
    EXPECT_EQ(slot.AssemblyProgress().writeIndex, c.writeIndex);
    EXPECT_EQ(q.Count(), 0u);
  }
}

TEST(ReplySlotTest, AwaitWithoutReplyEndsAtTheDeadlineAsTimedOut) {
  ReplySlot slot;
  const auto start = Clock::now();
  // No bytes arrive, so the wait runs out; the upper bound allows one second of scheduling slack.
  EXPECT_EQ(slot.AwaitReply(120ms), ReplyState::TimedOut);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 120ms);
  EXPECT_LT(took, 1120ms);
  EXPECT_EQ(slot.State(), ReplyState::TimedOut);
  // A state that is no longer Waiting ends the next wait at once.
  EXPECT_EQ(slot.AwaitReply(10s), ReplyState::TimedOut);
}

TEST(ReplySlotTest, CompletedFrameEndsTheWaitAtOnce) {
  // Repeated rounds vary whether the frame completes before or after the waiter starts waiting;
  // the predicate wait returns at once in the first case.
  for (int round = 0; round < 20; ++round) {
    ReplySlot slot;
    ReplyState outcome = ReplyState::Waiting;
    Clock::duration took{};
    std::thread waiter([&] {
      const auto start = Clock::now();
      outcome = slot.AwaitReply(20s);
      took = Clock::now() - start;
    });
    ByteRingQueue q;
    Queue(q, "$83#OK");
    slot.AssembleFrom(q);
    waiter.join();
    EXPECT_EQ(outcome, ReplyState::Received);
    // Far below the 20 s timeout, so the completed frame, not the deadline, ended the wait.
    EXPECT_LT(took, 5s);
    EXPECT_EQ(slot.FrameText(), "$83#OK");
  }
}

}  // namespace
}  // namespace inscribo
