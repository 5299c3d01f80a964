#include "sim/box.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/image_loader.h"
#include "sim/line_rate.h"
#include "sim/state_file.h"

namespace inscribo::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A request left incomplete this long is given up (a lost byte must not
// swallow the requests after it).
constexpr milliseconds kRequestIdle{1000};
// How long a reply may wait for room in the line before it is dropped.
constexpr milliseconds kWriteDeadline{2000};
constexpr milliseconds kSplitPause{2};
constexpr milliseconds kArrivalDeadline{200};
constexpr milliseconds kDrainDeadline{1000};
constexpr milliseconds kDrainStep{5};
// How long the box waits after a request before it writes the kept chip.
constexpr milliseconds kStateIdle{250};
constexpr size_t kSplitPiece = 3;
constexpr size_t kPacedPiece = 16;
// The trim value a chip leaves the factory with.
constexpr uint8_t kFactoryTrim = 0x7A;
// Stray bytes of the noise faults: line-end, NUL, 0xFF, '~'; never '#', so
// they can never end or move the end of a reply frame, and never '$', so
// they can never pass for the start of one.
constexpr std::string_view kNoise("\x00\r\n\xFF~", 5);
constexpr std::string_view kReplyEnd("#OK");

// The reply cut to its first `keep` characters before its closing "#OK".
std::string Shortened(const std::string& reply, size_t keep) {
  const bool closed = reply.size() >= kReplyEnd.size() &&
                      std::string_view(reply).substr(reply.size() - kReplyEnd.size()) == kReplyEnd;
  const size_t body = closed ? reply.size() - kReplyEnd.size() : reply.size();
  return reply.substr(0, std::min(keep, body)) + std::string(kReplyEnd);
}

const DeviceRecord& RowOrFirst(int index) {
  return device::row(index >= 0 && index < kDeviceCount ? index : 0);
}

ModelInfo ModelOrFirst(const std::string& tag) {
  return FindModel(tag).value_or(*FindModel("P3000"));
}

}  // namespace

Box::Box(Options options)
    : options_(std::move(options)),
      device_(RowOrFirst(options_.deviceIndex)),
      model_(ModelOrFirst(options_.model)),
      state_(std::make_unique<BoxState>(device_, model_, options_.version)),
      faults_(options_.faults) {
  state_->chip.setLocked(options_.locked);
  if (!options_.infoBlank) state_->chip.WriteTrim(kFactoryTrim, true);
  state_->calibrationFailures = faults_.calibrationFailures;
}

Box::~Box() {
  Stop();
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool Box::Start(std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (thread_.joinable() || pty_.isOpen()) return fail("the box is already running");
  if (options_.deviceIndex < 0 || options_.deviceIndex >= kDeviceCount) {
    return fail("there is no device row " + std::to_string(options_.deviceIndex));
  }
  if (!FindModel(options_.model)) return fail("unknown model \"" + options_.model + "\"");
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A kept chip comes back as it was left; only a fresh one is preloaded.
    StateLoad kept = StateLoad::kMissing;
    if (!options_.stateFile.empty()) {
      kept = LoadChipState(options_.stateFile, state_->chip, error);
      if (kept == StateLoad::kFailed) return false;
    }
    if (kept == StateLoad::kMissing && !options_.loadFile.empty()) {
      LoadResult r = LoadImageFile(options_.loadFile, &state_->chip);
      if (!r.ok) return fail(r.error);
    }
    // Written at once, so that a file that cannot be written is known now.
    if (!options_.stateFile.empty() &&
        !SaveChipState(options_.stateFile, EncodeChipState(state_->chip), error)) {
      return false;
    }
    if (!options_.traceFile.empty() && !transcript_.OpenFile(options_.traceFile, error)) {
      return false;
    }
  }
  if (wakeRead_ < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  if (!pty_.Open(error)) return false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    portPath_ = pty_.slavePath();
    hungUp_ = false;
  }
  thread_ = std::thread(&Box::Serve, this);
  started_ = true;
  return true;
}

void Box::Stop() {
  if (thread_.joinable()) {
    const char wake = 1;
    ssize_t ignored = write(wakeWrite_, &wake, 1);
    (void)ignored;
    thread_.join();
  }
  // Whatever changed the chip, requests or a test's own hands, is kept.
  if (!options_.stateFile.empty() && started_) SaveState();
  started_ = false;
  pty_.Close();
  std::lock_guard<std::mutex> lock(mu_);
  hungUp_ = true;
  handled_.notify_all();
}

void Box::Serve() {
  char buf[4096];
  while (pty_.isOpen()) {
    int timeoutMs = 1000;
    if (auto deadline = reader_.idleDeadline(kRequestIdle)) {
      auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 1000));
    }
    if (stateDirty_) {
      // The kept chip is written once the tool has paused, not per request.
      const Clock::time_point due = lastRequest_ + kStateIdle;
      const auto left = std::chrono::ceil<milliseconds>(due - Clock::now()).count();
      if (left <= 0) {
        SaveState();
      } else {
        timeoutMs = std::min(timeoutMs, static_cast<int>(left));
      }
    }
    pollfd fds[2] = {{pty_.masterFd(), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int n = poll(fds, 2, timeoutMs);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const ssize_t got = read(pty_.masterFd(), buf, sizeof buf);
        if (got > 0) {
          reader_.Feed(std::string_view(buf, static_cast<size_t>(got)), Clock::now());
        } else if (got < 0 && errno == EINTR) {
          continue;
        } else {
          break;  // EAGAIN: drained
        }
      }
    } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      break;  // the line is gone; do not spin on it
    }
    while (pty_.isOpen()) {
      std::optional<Request> r = reader_.Next();
      if (!r) r = reader_.TakeIdle(Clock::now(), kRequestIdle);
      if (!r) break;
      HandleOne(*r);
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  hungUp_ = true;
  handled_.notify_all();
}

void Box::HandleOne(const Request& r) {
  if (r.kind == Request::Kind::kStray || r.kind == Request::Kind::kFragment) {
    std::lock_guard<std::mutex> lock(mu_);
    transcript_.AddRequest(r.raw);
    return;
  }
  std::optional<std::string> reply;
  Faults faults;
  uint64_t n = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    n = ++requests_;
    transcript_.AddRequest(r.raw);
    faults = faults_;
    const std::optional<uint32_t> rate = ReadLineRate(pty_.slaveFd());
    const bool rateMatches = rate && *rate == model_.lineRate;
    if (rateMatches && faults.noReply.count(n) == 0) {
      reply = HandleRequest(*state_, r, faults.status);
      const auto cut = faults.shortReply.find(KeywordOf(r));
      if (reply && cut != faults.shortReply.end()) reply = Shortened(*reply, cut->second);
    }
    reader_.setLoaderMode(state_->loader);
  }
  const auto delay = faults.delay.find(n);
  if (reply && delay != faults.delay.end() &&
      !SleepUntil(Clock::now() + milliseconds(delay->second))) {
    reply.reset();  // stopped while waiting
  }
  if (reply) SendReply(*reply, r, faults, model_.lineRate);
  if (!options_.stateFile.empty()) {
    stateDirty_ = true;
    lastRequest_ = Clock::now();
  }
  if (faults.hangupAfter == n) HangUp();
  std::lock_guard<std::mutex> lock(mu_);
  handledCount_ = n;
  handled_.notify_all();
}

void Box::SendReply(const std::string& reply, const Request& r, const Faults& faults,
                    uint32_t rate) {
  const nanoseconds perByte(10'000'000'000LL / rate);  // 10 bits per byte
  Clock::time_point start = Clock::now();
  if (faults.wireTime) {
    // The reply cannot start before the request itself was on the wire.
    start = std::max(start, r.firstByte + perByte * static_cast<int64_t>(r.raw.size()));
    if (!SleepUntil(start)) return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    transcript_.AddReply(reply);
  }
  if (faults.leadNoise && !WriteAll(kNoise)) return;
  const size_t piece = faults.split ? kSplitPiece : faults.wireTime ? kPacedPiece : reply.size();
  for (size_t at = 0; at < reply.size(); at += piece) {
    std::string bytes = reply.substr(at, piece);
    if (faults.split && at > 0 && !SleepUntil(Clock::now() + kSplitPause)) return;
    // A piece is handed over once its last byte would have crossed the wire.
    const auto done = start + perByte * static_cast<int64_t>(at + bytes.size());
    if (faults.wireTime && !SleepUntil(done)) return;
    // The noise goes in the same write as the reply's last piece, so that
    // it is on the line before the tool has the reply.
    if (faults.noise && at + piece >= reply.size()) bytes += kNoise;
    if (!WriteAll(bytes)) return;
  }
}

bool Box::WriteAll(std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kWriteDeadline;
  while (!bytes.empty()) {
    const ssize_t put = write(pty_.masterFd(), bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return false;
    // The line is full: wait for room, for Stop, or for the deadline.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{pty_.masterFd(), POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if (fds[1].revents != 0) return false;
  }
  return true;
}

bool Box::SleepUntil(Clock::time_point deadline) {
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= nanoseconds::zero()) return true;
    const auto ns = std::chrono::duration_cast<nanoseconds>(left).count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd wake{wakeRead_, POLLIN, 0};
    if (ppoll(&wake, 1, &ts, nullptr) > 0) return false;  // Stop
  }
}

void Box::HangUp() {
  // Closing the line discards what the tool has not read yet; let the last
  // reply reach it first. The bytes need a moment to show up on the port
  // side, then they are waited out until the tool has read them (bounded:
  // a tool that reads nothing loses them).
  const Clock::time_point start = Clock::now();
  bool seen = false;
  for (;;) {
    int pending = 0;
    if (ioctl(pty_.slaveFd(), FIONREAD, &pending) != 0) break;
    if (pending > 0) {
      seen = true;
    } else if (seen || Clock::now() >= start + kArrivalDeadline) {
      break;
    }
    if (Clock::now() >= start + kDrainDeadline) break;
    if (!SleepUntil(Clock::now() + kDrainStep)) break;
  }
  pty_.Close();
  std::lock_guard<std::mutex> lock(mu_);
  hungUp_ = true;
}

void Box::SaveState() {
  std::string encoded;
  {
    std::lock_guard<std::mutex> lock(mu_);
    encoded = EncodeChipState(state_->chip);
  }
  std::string error;
  const bool saved = SaveChipState(options_.stateFile, encoded, &error);
  stateDirty_ = false;
  std::lock_guard<std::mutex> lock(mu_);
  if (!saved) stateError_ = error;
}

std::string Box::stateError() const {
  std::lock_guard<std::mutex> lock(mu_);
  return stateError_;
}

std::string Box::portPath() const {
  std::lock_guard<std::mutex> lock(mu_);
  return portPath_;
}

std::vector<uint8_t> Box::flash() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->chip.bytes();
}

bool Box::setFlash(uint32_t byteOffset, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->chip.Overwrite(byteOffset, data);
}

bool Box::locked() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->chip.locked();
}

void Box::setLocked(bool locked) {
  std::lock_guard<std::mutex> lock(mu_);
  state_->chip.setLocked(locked);
}

std::vector<uint8_t> Box::infoBlock() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<uint8_t> out;
  for (uint32_t a = device_.infoStart; a <= device_.infoEnd; ++a) {
    uint8_t v = 0xFF;
    state_->chip.infoByte(a, &v);
    out.push_back(v);
  }
  return out;
}

std::optional<uint8_t> Box::infoByte(uint32_t address) const {
  std::lock_guard<std::mutex> lock(mu_);
  uint8_t v = 0;
  if (!state_->chip.infoByte(address, &v)) return std::nullopt;
  return v;
}

bool Box::setInfoByte(uint32_t address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->chip.setInfoByte(address, value);
}

bool Box::trimValid() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->chip.trimValid();
}

int Box::calibrations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->calibrations;
}

int Box::powerMode() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->powerMode;
}

bool Box::upperBank() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->upperBank;
}

int Box::mtpUpgrades() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->mtpUpgrades;
}

std::vector<uint8_t> Box::firmware() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->firmware;
}

bool Box::inLoader() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->loader;
}

bool Box::firmwareEnded() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->firmwareEnded;
}

std::array<uint8_t, 6> Box::standaloneParameters() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::array<uint8_t, 6> out{};
  std::copy_n(state_->parameters.begin() + 0x80, out.size(), out.begin());
  return out;
}

std::vector<uint8_t> Box::standaloneImage() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_->standaloneImage;
}

Faults Box::faults() const {
  std::lock_guard<std::mutex> lock(mu_);
  return faults_;
}

void Box::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_ = faults;
  state_->calibrationFailures = faults.calibrationFailures;
}

std::vector<std::string> Box::transcript() const {
  std::lock_guard<std::mutex> lock(mu_);
  return transcript_.lines();
}

void Box::clearTranscript() {
  std::lock_guard<std::mutex> lock(mu_);
  transcript_.Clear();
}

uint64_t Box::requestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

bool Box::WaitForRequests(uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return handled_.wait_for(lock, timeout, [&] { return handledCount_ >= count || hungUp_; }) &&
         handledCount_ >= count;
}

bool Box::hungUp() const {
  std::lock_guard<std::mutex> lock(mu_);
  return hungUp_;
}

}  // namespace inscribo::sim
