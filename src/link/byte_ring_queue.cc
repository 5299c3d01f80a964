/*
 * Index arithmetic of the ring: put and take advance modulo 8192 and are refused when the queue is
 * full or empty, so one slot always stays unused and equal indices mean empty.
 */
#include "link/byte_ring_queue.h"

namespace inscribo {

void ByteRingQueue::Clear() {
  slots_.fill(0);
  put_ = 0;
  take_ = 0;
}

bool ByteRingQueue::Put(uint8_t byte) {
  if (Full()) return false;
  slots_[put_] = byte;
  put_ = (put_ + 1) % kSlots;
  return true;
}

bool ByteRingQueue::Take(uint8_t& byte) {
  if (Empty()) return false;
  byte = slots_[take_];
  take_ = (take_ + 1) % kSlots;
  return true;
}

}  // namespace inscribo
