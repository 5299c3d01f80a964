// The reply slot: where the box's reply frames are assembled and where the
// operation that sent a request waits for its reply.
//
// One slot serves the whole program (`ProcessReplySlot()`); tests may build
// their own and hand it to the channel. Every member function is safe to call
// from any thread: one mutex guards every field, and a condition variable
// wakes `AwaitReply` when a frame completes. The usual callers are the serial
// watcher (`AssembleFrom`, which completes frames) and the one operation
// thread that runs at a time (`Reset`, `AwaitReply`, `Frame`).
//
// A frame ends two characters after its last '#', normally the "#OK" that
// closes every reply, and starts at its first '$': bytes before it (line
// noise that arrived after the request went out) are dropped when the frame
// completes, so they cannot shift the positions the decoders read. A frame
// without any '$' (a text reply) is kept whole. `Received` becomes visible
// only together with the whole completed frame. A partial frame that grows past the 1000-byte assembly
// buffer without ending is discarded and assembly starts over, so a noisy or
// runaway line can never write past the buffer.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace inscribo {

class ByteRingQueue;

enum class ReplyState : uint8_t { Waiting = 0, Received = 1, TimedOut = 2 };

class ReplySlot {
 public:
  static constexpr uint32_t kFrameSize = 1000;
  using FrameBytes = std::array<char, kFrameSize>;

  // The assembler's position in the frame being assembled.
  struct Progress {
    bool hashSeen;
    uint32_t endIndex;
    uint32_t writeIndex;
  };

  ReplySlot();
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  // ResetReply: state Waiting, hashSeen 0, both indices 0, assembly and frame
  // zero-filled. Called before every request is sent.
  void Reset();

  // Takes the bytes queued in `queue` now, one at a time, into the frame being
  // assembled. When a frame completes it is published (frame copied, state
  // Received, waiters woken) and the function returns true at once: bytes
  // still queued stay there for the next receive event. Returns false when no
  // frame completed.
  bool AssembleFrom(ByteRingQueue& queue);

  // Waits until the state leaves Waiting or `timeout` has passed, whichever
  // comes first; on expiry with no frame the state becomes TimedOut. Returns
  // the state the wait ended with. Costs no processor time while waiting.
  ReplyState AwaitReply(std::chrono::milliseconds timeout);

  ReplyState State() const;

  // A copy of the last completed frame from its first character: all 1000
  // bytes, as the decoders read them by position. Bytes after the frame's own
  // end may be left over from an earlier, longer frame; all zero after Reset.
  FrameBytes Frame() const;
  // The completed frame's own characters only (from the first character up to
  // and including the two after its last '#'); empty when none completed
  // since the last Reset.
  std::string FrameText() const;

  Progress AssemblyProgress() const;

 private:
  bool FeedLocked(char byte);

  mutable std::mutex mutex_;  // guards every field below
  std::condition_variable completed_;
  ReplyState state_ = ReplyState::Waiting;
  bool hashSeen_ = false;
  uint32_t endIndex_ = 0;
  uint32_t writeIndex_ = 0;
  uint32_t frameLength_ = 0;
  uint32_t dollarIndex_ = kFrameSize;  // first '$' of the frame being assembled
  FrameBytes assembly_{};
  FrameBytes frame_{};
};

// The reply slot shared by every use of the port and every operation.
ReplySlot& ProcessReplySlot();

}  // namespace inscribo
