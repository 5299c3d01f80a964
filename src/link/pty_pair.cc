/*
 * Opens a pseudo-terminal master, unlocks its slave and keeps the slave's path for the port under
 * test. Write and Read then work on the nonblocking master, waiting in poll up to a deadline.
 * ReadUntilQuiet repeats Read until a whole quiet period passes with nothing arriving.
 */
#include "link/pty_pair.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace inscribo::testing {

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  char name[128];
  // If any step fails, the master is closed, so ok() reports false.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    CloseMaster();
    return;
  }
  slavePath_ = name;
  // Nonblocking, so Write and Read wait only inside poll, never in the system call.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool PtyPair::Write(std::string_view bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // EAGAIN, EINTR and a zero-byte write fall through to a retry after a short wait.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd out{master_, POLLOUT, 0};
    // The poll result is ignored: each pass waits up to 100 ms, and the 5-second deadline bounds
    // the whole loop.
    poll(&out, 1, 100);
  }
  return true;
}

std::string PtyPair::Read(size_t count, std::chrono::milliseconds deadline) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{master_, POLLIN, 0};
    // `left` is truncated to whole milliseconds; the +1 keeps poll from returning just before the
    // deadline.
    if (poll(&in, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;  // the port side is closed
    }
  }
  return got;
}

std::string PtyPair::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  std::string got;
  for (;;) {
    // A Read that returns early with 4096 bytes is followed by another Read; only an empty Read
    // ends the loop.
    std::string more = Read(4096, quiet);
    if (more.empty()) return got;
    got += more;
  }
}

}  // namespace inscribo::testing
