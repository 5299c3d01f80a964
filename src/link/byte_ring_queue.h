// A fixed byte ring of 8192 slots between the port reader and the frame
// assembler (the channel's `m_QueueRead`).
//
// One slot always stays free, so the queue holds at most 8191 bytes: a put
// into a full queue is refused and a take from an empty one yields nothing.
// Not synchronised: the serial channel guards its queue with a mutex of its
// own (the watcher fills and assembles it; a new request discards it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace inscribo {

class ByteRingQueue {
 public:
  static constexpr uint32_t kSlots = 8192;
  static constexpr uint32_t kCapacity = kSlots - 1;

  ByteRingQueue() { Clear(); }

  // Both indices to 0 and every slot zero.
  void Clear();

  // Bytes queued now: (put - take + 8192) mod 8192.
  uint32_t Count() const { return (put_ - take_ + kSlots) % kSlots; }
  uint32_t Free() const { return kCapacity - Count(); }
  bool Full() const { return Count() == kCapacity; }
  bool Empty() const { return put_ == take_; }

  // Appends one byte; false (and nothing stored) when the queue is full.
  bool Put(uint8_t byte);
  // Removes the oldest byte into `byte`; false when the queue is empty.
  bool Take(uint8_t& byte);

 private:
  std::array<uint8_t, kSlots> slots_;
  uint32_t put_ = 0;
  uint32_t take_ = 0;
};

}  // namespace inscribo
