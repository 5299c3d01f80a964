/*
 * Gives tests a deadline-bound client for a serial device: Open sets the line to raw mode at a
 * rate and drains stale bytes, and Send writes with a fixed three-second budget. Fill polls once
 * and appends whatever arrives to received_. ReadFrame, ReadExactly, ReadFor and TakeReceived all
 * consume from the front of that buffer, so bytes one read leaves behind go to the next. Open must
 * succeed first; fd_ is -1 whenever no device is open.
 */
#include "sim/test_client.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "sim/line_rate.h"

namespace inscribo::sim {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TestPort::~TestPort() { Close(); }

bool TestPort::Open(const std::string& path, uint32_t rate) {
  // Closing first lets a second Open release the previous descriptor.
  Close();
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  if (!SetRawLine(fd_, rate)) {
    Close();
    return false;
  }
  // The descriptor is non-blocking, so this loop ends at the first read that finds nothing (-1
  // with EAGAIN) and discards bytes already waiting in the line.
  char buf[4096];
  while (read(fd_, buf, sizeof buf) > 0) {
  }
  received_.clear();
  return true;
}

void TestPort::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TestPort::Send(std::string_view bytes) {
  // One budget covers the whole write, however many partial writes it takes.
  const auto deadline = Clock::now() + milliseconds(3000);
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    // A zero count, EAGAIN or EINTR falls through to wait for the port to become writable; any
    // other error ends the send.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Rounding up turns a remainder of 0.4 ms into 1 ms, so a wait still happens instead of a
    // zero-timeout poll.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    // The poll result is ignored; the write is retried and the deadline checked on the next pass.
    poll(&p, 1, static_cast<int>(left));
  }
  return true;
}

bool TestPort::Fill(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  pollfd p{fd_, POLLIN, 0};
  // A deadline already past clamps to 0, which only checks readiness.
  const int ready = poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
  // A timeout or EINTR returns true with nothing read; callers test the deadline themselves.
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buf[4096];
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    received_.append(buf, static_cast<size_t>(n));
    return true;
  }
  // A zero read means the far end hung up, so it returns false.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

std::optional<std::string> TestPort::ReadFrame(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Both indices survive Fill rounds, so bytes already scanned are not scanned again.
  size_t scanned = 0;
  size_t end = std::string::npos;  // index of the frame's last byte
  for (;;) {
    for (; scanned < received_.size(); ++scanned) {
      // Each '#' moves the end two bytes past it before the check, so "A#O#XY" yields the whole
      // six bytes, not "A#O#".
      if (received_[scanned] == '#') end = scanned + 2;
      if (end != std::string::npos && scanned == end) {
        std::string frame = received_.substr(0, end + 1);
        received_.erase(0, end + 1);
        return frame;
      }
    }
    // Fill returns true on a timeout, so this deadline test is what ends the wait.
    if (Clock::now() >= deadline || !Fill(deadline)) return std::nullopt;
  }
}

std::string TestPort::Exchange(std::string_view request, milliseconds timeout) {
  // Failures come back as marker strings, so a test can compare replies directly.
  if (!Send(request)) return "<send failed>";
  return ReadFrame(timeout).value_or("<no reply>");
}

std::string TestPort::ReadFor(milliseconds window) {
  const auto deadline = Clock::now() + window;
  // A zero window polls once with a 0 timeout, takes what is there, then stops because the
  // deadline has passed.
  while (Fill(deadline) && Clock::now() < deadline) {
  }
  return TakeReceived();
}

std::optional<std::string> TestPort::ReadExactly(size_t count, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Bytes beyond `count` stay in received_ for later reads.
  while (received_.size() < count) {
    if (Clock::now() >= deadline || !Fill(deadline)) return std::nullopt;
  }
  std::string out = received_.substr(0, count);
  received_.erase(0, count);
  return out;
}

std::string TestPort::TakeReceived() {
  std::string out;
  // The swap leaves received_ empty.
  out.swap(received_);
  return out;
}

bool TestPort::WaitForHangUp(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A poll timeout or error just loops; the remaining time is checked again.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char buf[256];
    const ssize_t n = read(fd_, buf, sizeof buf);
    // A zero read or EIO counts as hang-up; bytes read on the way stay in received_.
    if (n == 0 || (n < 0 && errno == EIO)) return true;
    if (n > 0) received_.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace inscribo::sim
