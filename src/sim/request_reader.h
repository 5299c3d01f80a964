// Cuts the byte stream the box receives into requests.
//
// Normal mode: a text command runs from '$' (or "+$") to the first "#OK"; a
// framed programming packet starts with "+$pf" and is cut by its length
// field (bytes 6-7), so '#' among its data is data; its last three bytes
// must be "#OK". Loader mode (after the firmware-update command): 'R' page
// packets of 4 bytes, 'U' block packets of 21 bytes and the closing 'E'.
// Bytes that start no request are collected as stray bytes. A request left
// incomplete is handed out as a fragment once the line has been idle long
// enough, so that a lost byte cannot swallow the requests after it.
//
// Used by the box's serving thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace inscribo::sim {

using Clock = std::chrono::steady_clock;

struct Request {
  enum class Kind { kText, kPacket, kUpdateBlank, kUpdateData, kUpdateEnd, kStray, kFragment };
  Kind kind = Kind::kStray;
  std::string raw;          // every byte as received
  bool wellFormed = true;   // packets: the closing bytes are where they belong
  uint32_t address = 0;     // packets: address field
  std::string data;         // packets: data bytes
  Clock::time_point firstByte{};
};

class RequestReader {
 public:
  static constexpr size_t kMaxText = 4096;

  void Feed(std::string_view bytes, Clock::time_point now);
  // The next complete request, if any.
  std::optional<Request> Next();
  // After `idle` without a new byte, whatever is pending (stray bytes or an
  // incomplete request) as one request of kind kStray or kFragment.
  std::optional<Request> TakeIdle(Clock::time_point now, Clock::duration idle);
  // When TakeIdle would next have something to hand out.
  std::optional<Clock::time_point> idleDeadline(Clock::duration idle) const;

  void setLoaderMode(bool loader) { loader_ = loader; }
  bool loaderMode() const { return loader_; }

 private:
  std::optional<Request> Cut();
  Request Take(Request::Kind kind, size_t length);

  std::string buffer_;
  std::string stray_;
  std::optional<Request> pending_;
  bool loader_ = false;
  Clock::time_point lastByte_{};
  Clock::time_point partialSince_{};
  Clock::time_point straySince_{};
};

}  // namespace inscribo::sim
