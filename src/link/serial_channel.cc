#include "link/serial_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <system_error>
#include <utility>

#include "link/line_settings.h"
#include "link/port_open_failure.h"

namespace inscribo {
namespace {

constexpr char kQueueFullNotice[] = "m_QueueRead FULL!";

// The watcher is woken by data, a hang-up or Close; this slice only bounds
// how long it could miss a Close whose wake-up signal failed.
constexpr int kWatchSliceMs = 500;

// How long a write waits for the driver to take the bytes.
constexpr std::chrono::milliseconds kWriteDeadline{1000};

}  // namespace

CSerialChannel::CSerialChannel(ReplySlot& slot) : slot_(slot) {}

CSerialChannel::~CSerialChannel() { Close(); }

void CSerialChannel::SetNoticeSink(NoticeSink sink) { notice_ = std::move(sink); }

bool CSerialChannel::Open(std::string_view portName, uint32_t lineRate) {
  std::lock_guard<std::mutex> lock(lifecycle_);
  CloseLocked();

  openFailure_.clear();
  // Device paths are used as they are: a port is named by its full path
  // (/dev/ttyUSB0, /dev/pts/7), with no prefix to add for longer names.
  m_PortName.assign(portName);
  // A name with a NUL in it would open a different, shorter path.
  if (m_PortName.find('\0') != std::string::npos) return FailOpen(kNoSuchDeviceReason);
  const int fd = open(m_PortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FailOpen(errno);
  m_PortHandle.store(fd);

  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return FailOpen(ENOTTY);
  // One program at a time talks to the box. The lock goes with the
  // descriptor, also when the program ends without closing the port.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return FailOpen(errno);
  if (!ReadLineSettings(fd)) return FailOpen(ENOTTY);
  if (!ConfigureLine(fd, lineRate)) {
    return FailOpen("the port does not take " + std::to_string(lineRate) + " bit/s, 8N1");
  }
  if (!PurgeLine(fd)) return FailOpen(errno);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return FailOpen(errno);

  // Bytes left from an earlier connection belong to no request of this one.
  {
    std::lock_guard<std::mutex> queueLock(queueMutex_);
    m_QueueRead.Clear();
  }
  m_IsOpen.store(true);
  watching_.store(true);
  try {
    m_WatchThread = std::thread(&CSerialChannel::ThreadWatchComm, this);
  } catch (const std::system_error& e) {
    m_IsOpen.store(false);
    watching_.store(false);
    return FailOpen(e.code().message());
  }
  return true;
}

bool CSerialChannel::FailOpen(int error) {
  // The reason is found while the descriptor is still held: a port held by
  // another program is told apart by the lock table, not by our own lock.
  std::string reason = PortFailureReason(error, m_PortName);
  return FailOpen(std::move(reason));
}

bool CSerialChannel::FailOpen(std::string reason) {
  ReleaseDescriptors();
  openFailure_ = std::move(reason);
  return false;
}

std::string CSerialChannel::OpenFailure() const {
  std::lock_guard<std::mutex> lock(lifecycle_);
  return openFailure_;
}

void CSerialChannel::Close() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  CloseLocked();
}

void CSerialChannel::CloseLocked() {
  if (!m_IsOpen.load()) return;
  m_IsOpen.store(false);
  const uint64_t one = 1;
  // A failed signal only delays the watcher to the end of its wait slice.
  (void)!write(wakeFd_, &one, sizeof one);
  if (m_WatchThread.joinable()) m_WatchThread.join();
  PurgeLine(m_PortHandle.load());
  ReleaseDescriptors();
}

void CSerialChannel::ReleaseDescriptors() {
  const int fd = m_PortHandle.exchange(-1);
  if (fd >= 0) close(fd);
  if (wakeFd_ >= 0) close(wakeFd_);
  wakeFd_ = -1;
}

int CSerialChannel::ReadBytes(void* buffer, size_t maxCount) {
  const int fd = m_PortHandle.load();
  if (fd < 0) return -1;
  if (maxCount > INT_MAX) maxCount = INT_MAX;
  for (;;) {
    const ssize_t n = read(fd, buffer, maxCount);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int CSerialChannel::WriteBytes(const void* bytes, size_t count) {
  const int fd = m_PortHandle.load();
  if (fd < 0) return -1;
  if (count > INT_MAX) count = INT_MAX;
  const auto* data = static_cast<const uint8_t*>(bytes);
  const auto deadline = std::chrono::steady_clock::now() + kWriteDeadline;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // The driver's transmit buffer is full: wait for room, up to the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    const int r = poll(&out, 1, static_cast<int>(left.count()) + 1);
    if (r < 0 && errno != EINTR) return -1;
    if (r > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
  }
  return static_cast<int>(done);
}

bool CSerialChannel::DrainPort() {
  char buffer[kReadChunk];
  while (m_IsOpen.load()) {
    const int n = ReadBytes(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    bool queued = false;
    {
      std::lock_guard<std::mutex> queueLock(queueMutex_);
      if (static_cast<uint32_t>(n) < ByteRingQueue::kSlots - m_QueueRead.Count()) {
        for (int i = 0; i < n; ++i) m_QueueRead.Put(static_cast<uint8_t>(buffer[i]));
        queued = true;
      }
    }
    // The sink runs without the queue lock, so that it cannot hold up a
    // request being prepared.
    if (!queued && notice_) notice_(kQueueFullNotice);
  }
  return true;
}

void CSerialChannel::AssembleFrames() {
  std::lock_guard<std::mutex> queueLock(queueMutex_);
  slot_.AssembleFrom(m_QueueRead);
}

void CSerialChannel::ResetReception() {
  // Both under the queue lock: were the slot cleared first, the watcher
  // could assemble the stray bytes into it before they are discarded.
  std::lock_guard<std::mutex> queueLock(queueMutex_);
  m_QueueRead.Clear();
  slot_.Reset();
}

void CSerialChannel::ThreadWatchComm() {
  pollfd fds[2] = {{m_PortHandle.load(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (m_IsOpen.load()) {
    const int r = poll(fds, 2, kWatchSliceMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || fds[1].revents != 0) break;
    if (r == 0) continue;
    const short events = fds[0].revents;
    // A read that fails means the device is gone, as does a hang-up: take
    // what arrived, then stop watching. Waiting callers see their reply time
    // out; the port stays marked open until Close.
    bool deviceAlive = (events & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    if ((events & POLLIN) != 0 && !DrainPort()) deviceAlive = false;
    AssembleFrames();
    if (!deviceAlive) break;
  }
  watching_.store(false);
}

}  // namespace inscribo
