// The main window's access to the box: the only entry points the operations
// use to open and release the port, send a request and wait for its reply.
//
// Ownership: embedded in the main window for the whole run; it owns the
// serial channel and uses a reply slot that must outlive it (by default the
// process-wide one). Threads: `EnsurePortOpen` runs on the window thread
// before an operation starts (and the window releases an idle port); the one
// operation thread that runs at a time sends, waits and calls `ReleasePort`.
// Opening and releasing are serialised with each other, so that `portOpen`
// always tells whether the channel is open, however the two threads
// interleave; `portOpen` is atomic so both see it. The message sink is
// called on the thread that called `EnsurePortOpen`, outside that
// serialisation; the notice sink on the serial watcher thread.
//
// Every request follows one order: `ResetReply`, `SendText` (and for framed
// packets `WriteRaw`), `AwaitReply` with the request's time-out, then test
// the returned state and decode `Reply().Frame()`.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "link/reply_slot.h"
#include "link/serial_channel.h"

namespace inscribo {

inline constexpr char kSelectPortMessage[] = "Please select a COM port";
inline constexpr char kPortFailedMessage[] = "The initialization of COM port was failed!!!";

class PortAccess {
 public:
  // Shows an operator message (the main window's message box).
  using MessageSink = std::function<void(const std::string&)>;

  // `timeoutDivisor` scales every reply time-out down; it exists for tests of
  // missing replies only and is 1 in the program.
  explicit PortAccess(MessageSink showMessage, ReplySlot& slot = ProcessReplySlot(),
                      uint32_t timeoutDivisor = 1);
  PortAccess(const PortAccess&) = delete;
  PortAccess& operator=(const PortAccess&) = delete;

  // Where the channel's own warnings go (see CSerialChannel::NoticeSink).
  void SetNoticeSink(CSerialChannel::NoticeSink sink);

  // True at once when the port is open. Otherwise opens `portChoice` (the
  // chosen entry of the port list, empty when nothing is chosen) at
  // `lineRate`: with no choice shows kSelectPortMessage; when the port
  // cannot be opened shows kPortFailedMessage with a second line naming the
  // port and the reason ("/dev/ttyUSB0: no such device", see
  // port_open_failure.h). False in both cases, and the port stays closed.
  bool EnsurePortOpen(std::string_view portChoice, uint32_t lineRate);

  // Closes the port (if open) and clears `portOpen`.
  void ReleasePort();

  // Writes the characters of `text` in order, one write of one byte each,
  // nothing appended. Sends nothing, silently, when the port is not open.
  void SendText(std::string_view text);

  // Writes raw packet bytes in one write. Nothing when the port is not open.
  void WriteRaw(const void* bytes, size_t count);

  // ResetReply: clears the reply slot for the next request and discards
  // bytes received but not yet assembled, such as noise the box sent right
  // after its previous reply, so that they cannot shift the next reply.
  void ResetReply();

  // Waits for the reply frame at most `timeoutMs` (divided by the test
  // divisor); a completed frame ends the wait at once. Returns Received, or
  // TimedOut when no frame completed in time (the slot's state then is
  // TimedOut too).
  ReplyState AwaitReply(uint32_t timeoutMs);

  ReplySlot& Reply() { return slot_; }
  CSerialChannel& Channel() { return channel_; }

  // 1 while the port is open for an operation.
  std::atomic<int> portOpen{0};

 private:
  MessageSink showMessage_;
  std::mutex openMutex_;  // serialises EnsurePortOpen and ReleasePort
  ReplySlot& slot_;
  uint32_t timeoutDivisor_;
  CSerialChannel channel_;
};

}  // namespace inscribo
