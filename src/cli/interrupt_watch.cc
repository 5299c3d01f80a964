/*
 * Turns SIGINT, SIGTERM and SIGHUP into callbacks on a thread of its own. The constructor blocks
 * them in the calling thread, opens a signalfd for them and an eventfd used only to stop, then
 * starts Watch, which polls both. The destructor writes to the eventfd, joins the thread, closes
 * both descriptors and unblocks the signals.
 */
#include "cli/interrupt_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace inscribo::cli {
namespace {

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int count)> onSignal)
    : onSignal_(std::move(onSignal)) {
  const sigset_t set = WatchedSignals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  // Any failure here starts no thread, so Active() is false; the destructor still closes whichever
  // descriptor did open.
  if (signalFd_ < 0 || stopFd_ < 0) return;
  thread_ = std::thread([this] { Watch(); });
}

InterruptWatch::~InterruptWatch() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (signalFd_ >= 0) ::close(signalFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptWatch::Watch() {
  int count = 0;
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // No time-out: the destructor's write on stopFd_ ends the wait.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Checked before reading, so a stop request ends the thread even when a signal is pending too.
    if (ready < 0 || fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    onSignal_(++count);
  }
}

}  // namespace inscribo::cli
