/*
 * Checks the 8191-byte limit, first-in-first-out order, and order across the wrap of both indices.
 */
#include "link/byte_ring_queue.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

TEST(ByteRingQueueTest, HoldsAtMost8191Bytes) {
  ByteRingQueue q;
  for (uint32_t i = 0; i < 8191; ++i) ASSERT_TRUE(q.Put(static_cast<uint8_t>(i))) << i;
  EXPECT_TRUE(q.Full());
  EXPECT_EQ(q.Count(), 8191u);
  EXPECT_EQ(q.Free(), 0u);
  EXPECT_FALSE(q.Put(0xAA));
  EXPECT_EQ(q.Count(), 8191u);

  uint8_t b = 0;
  for (uint32_t i = 0; i < 8191; ++i) {
    ASSERT_TRUE(q.Take(b));
    ASSERT_EQ(b, static_cast<uint8_t>(i)) << i;
  }
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.Take(b));
}

TEST(ByteRingQueueTest, KeepsOrderAcrossTheWrap) {
  ByteRingQueue q;
  uint8_t next = 0, expect = 0, b = 0;
  // Move the indices past the end of the array several times with a
  // changing fill level.
  for (int round = 0; round < 4; ++round) {
    // Each round adds 1000 bytes net; over four rounds 20000 puts carry `put_` past the array's
    // end twice and 16000 takes carry `take_` past it once, leaving 4000 queued.
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(q.Put(next++));
    for (int i = 0; i < 4000; ++i) {
      ASSERT_TRUE(q.Take(b));
      ASSERT_EQ(b, expect++);
    }
  }
  EXPECT_EQ(q.Count(), 4000u);
  q.Clear();
  EXPECT_TRUE(q.Empty());
  // After Clear, Free is 8191 and not 8192, because one slot stays unused.
  EXPECT_EQ(q.Free(), 8191u);
  EXPECT_FALSE(q.Take(b));
}

}  // namespace
}  // namespace inscribo
