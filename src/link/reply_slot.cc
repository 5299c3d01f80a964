#include "link/reply_slot.h"

#include <algorithm>

#include "link/byte_ring_queue.h"

namespace inscribo {

ReplySlot::ReplySlot() { Reset(); }

void ReplySlot::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = ReplyState::Waiting;
  hashSeen_ = false;
  endIndex_ = 0;
  writeIndex_ = 0;
  frameLength_ = 0;
  dollarIndex_ = kFrameSize;
  assembly_.fill(0);
  frame_.fill(0);
}

// One byte into the assembly; true when it completed a frame (which is then
// published). Caller holds mutex_.
bool ReplySlot::FeedLocked(char byte) {
  if (writeIndex_ >= kFrameSize) {
    // The partial frame has filled the buffer without ending: a reply is
    // never this long, so what was gathered is line noise or a lost frame
    // end. Drop it and let this byte begin a new frame.
    hashSeen_ = false;
    endIndex_ = 0;
    writeIndex_ = 0;
    dollarIndex_ = kFrameSize;
  }
  if (byte == '#') {
    endIndex_ = writeIndex_ + 2;
    hashSeen_ = true;
  } else if (byte == '$' && dollarIndex_ == kFrameSize) {
    dollarIndex_ = writeIndex_;
  }
  assembly_[writeIndex_] = byte;
  if (hashSeen_ && writeIndex_ == endIndex_) {
    // The reply starts at its '$' (one before the closing '#'); what came
    // before it is noise.
    const uint32_t start = dollarIndex_ + 2 < endIndex_ ? dollarIndex_ : 0;
    if (start == 0) {
      frame_ = assembly_;
    } else {
      const auto from = assembly_.begin() + start;
      const auto end = std::copy(from, assembly_.end(), frame_.begin());
      std::fill(end, frame_.end(), 0);
    }
    frameLength_ = endIndex_ + 1 - start;
    state_ = ReplyState::Received;
    hashSeen_ = false;
    endIndex_ = 0;
    writeIndex_ = 0;
    dollarIndex_ = kFrameSize;
    return true;
  }
  ++writeIndex_;
  return false;
}

bool ReplySlot::AssembleFrom(ByteRingQueue& queue) {
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t queued = queue.Count();
    for (uint32_t i = 0; i < queued && !done; ++i) {
      uint8_t byte = 0;
      if (!queue.Take(byte)) break;
      done = FeedLocked(static_cast<char>(byte));
    }
  }
  if (done) completed_.notify_all();
  return done;
}

ReplyState ReplySlot::AwaitReply(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  const bool ended = completed_.wait_until(
      lock, deadline, [this] { return state_ != ReplyState::Waiting; });
  if (!ended) state_ = ReplyState::TimedOut;
  return state_;
}

ReplyState ReplySlot::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

ReplySlot::FrameBytes ReplySlot::Frame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frame_;
}

std::string ReplySlot::FrameText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::string(frame_.data(), frameLength_);
}

ReplySlot::Progress ReplySlot::AssemblyProgress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Progress{hashSeen_, endIndex_, writeIndex_};
}

ReplySlot& ProcessReplySlot() {
  static ReplySlot slot;
  return slot;
}

}  // namespace inscribo
