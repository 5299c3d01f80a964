// The serial channel to the Pavlix box: opens and configures the port, runs
// the watcher thread that reads what the box sends into the receive queue and
// assembles reply frames into the reply slot, and writes bytes to the box.
//
// Ownership: the main window owns one channel for the whole run; the reply
// slot it assembles into (by default the process-wide one) must outlive it.
// Threads: `Open` and `Close` may be called from different threads (the
// window opens, the operation thread closes) but not from the watcher; they
// are serialised inside. `WriteBytes` is called by the one operation thread
// that runs at a time. The notice sink is called on the watcher thread.
// Failures: `Open` returns false and holds nothing afterwards; reads and
// writes report -1; a box that disappears (unplugged, hung up) ends the
// watcher, and the waiting caller then sees its reply time out.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "link/byte_ring_queue.h"
#include "link/reply_slot.h"

namespace inscribo {

class CSerialChannel {
 public:
  // Receives the channel's own warnings ("m_QueueRead FULL!"); called on the
  // watcher thread, so it must not block for long.
  using NoticeSink = std::function<void(std::string_view)>;

  // The largest read the watcher makes at a time.
  static constexpr size_t kReadChunk = 8000;

  explicit CSerialChannel(ReplySlot& slot = ProcessReplySlot());
  ~CSerialChannel();  // closes the port if open
  CSerialChannel(const CSerialChannel&) = delete;
  CSerialChannel& operator=(const CSerialChannel&) = delete;

  // Set before `Open`; not while the port is open. Whatever the sink uses
  // must stay alive until the port is closed.
  void SetNoticeSink(NoticeSink sink);

  // Opens `portName` (a device path, used exactly as given) for exclusive
  // use, sets raw 8N1 without flow control at exactly `lineRate` bit/s,
  // discards whatever the driver held and starts the watcher. A port that is
  // already open is closed first. False when any step fails; everything a
  // failed attempt acquired is released, and OpenFailure() says why.
  bool Open(std::string_view portName, uint32_t lineRate);

  // Why the last Open failed, in the operator's words (see
  // port_open_failure.h); empty after an Open that succeeded.
  std::string OpenFailure() const;

  // If open: stops and joins the watcher, purges and closes the port. Else
  // nothing.
  void Close();

  // Up to `maxCount` bytes the driver holds now, without waiting: the count,
  // 0 when it holds nothing, -1 when the read fails (the device is gone).
  int ReadBytes(void* buffer, size_t maxCount);

  // Writes `count` bytes, waiting at most a second for the driver to take
  // them: the count written, or -1 when the write fails or the port is
  // closed.
  int WriteBytes(const void* bytes, size_t count);

  // Takes the queued bytes into the reply slot until a frame completes.
  // Called by the watcher after each receive event; bytes that follow a
  // completed frame stay queued.
  void AssembleFrames();

  // Clears the reply slot and discards the bytes received but not yet
  // assembled (stray bytes the box sent after its last reply frame), as one
  // step that the watcher cannot interleave with: the next reply is
  // assembled from what arrives after this call only. Any thread; called
  // before every request is sent.
  void ResetReception();

  bool IsOpen() const { return m_IsOpen.load(); }
  // True while the watcher thread is running (false once it has ended, also
  // after a hang-up of the device while the channel is still open).
  bool IsWatching() const { return watching_.load(); }
  const std::string& PortName() const { return m_PortName; }

 private:
  void ThreadWatchComm();
  // Reads everything the driver holds into m_QueueRead; false when the
  // device failed.
  bool DrainPort();
  void CloseLocked();  // caller holds lifecycle_
  void ReleaseDescriptors();

  ReplySlot& slot_;
  NoticeSink notice_;
  // Records why Open failed (errno, or the reason itself) and returns false.
  bool FailOpen(int error);
  bool FailOpen(std::string reason);

  mutable std::mutex lifecycle_;  // serialises Open and Close; guards openFailure_
  std::string m_PortName;
  std::string openFailure_;
  std::atomic<int> m_PortHandle{-1};
  int wakeFd_ = -1;  // signalled by Close to end the watcher's wait
  std::atomic<bool> m_IsOpen{false};
  std::atomic<bool> watching_{false};
  std::thread m_WatchThread;
  // Guards m_QueueRead: the watcher fills and assembles it, the operation
  // thread discards it before a request (ResetReply). Taken before the reply
  // slot's own lock, never after it.
  std::mutex queueMutex_;
  ByteRingQueue m_QueueRead;
};

}  // namespace inscribo
