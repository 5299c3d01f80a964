/*
 * Accumulates fed bytes in buffer_ and cuts requests off its front. Cut recognises one request by
 * its first byte and the loader flag, and Take removes it along with its timestamps. Next puts
 * stray bytes ahead of whatever followed them by parking that request in pending_. TakeIdle and
 * idleDeadline flush whatever stays incomplete after a quiet spell.
 */
#include "sim/request_reader.h"

namespace inscribo::sim {

void RequestReader::Feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  // An empty buffer means these are the first bytes of a new request, so they stamp its start.
  if (buffer_.empty()) partialSince_ = now;
  buffer_.append(bytes);
  lastByte_ = now;
}

Request RequestReader::Take(Request::Kind kind, size_t length) {
  Request r;
  r.kind = kind;
  r.raw = buffer_.substr(0, length);
  r.firstByte = partialSince_;
  buffer_.erase(0, length);
  // Bytes left behind arrived no later than the latest feed, so that time becomes the start of the
  // next request.
  if (!buffer_.empty()) partialSince_ = lastByte_;
  return r;
}

std::optional<Request> RequestReader::Cut() {
  while (!buffer_.empty()) {
    const char c = buffer_[0];
    if (loader_ && c == 'E') return Take(Request::Kind::kUpdateEnd, 1);
    if (loader_ && (c == 'R' || c == 'U')) {
      const size_t length = c == 'R' ? 4 : 21;
      if (buffer_.size() < length) return std::nullopt;
      Request r = Take(c == 'R' ? Request::Kind::kUpdateBlank : Request::Kind::kUpdateData, length);
      r.address = (static_cast<uint8_t>(r.raw[1]) << 8) | static_cast<uint8_t>(r.raw[2]);
      if (c == 'R') {
        r.wellFormed = r.raw[3] == '#';
      } else {
        r.wellFormed = r.raw[3] == ':' && r.raw[20] == '#';
        r.data = r.raw.substr(4, 16);
      }
      return r;
    }
    const bool textStart = !loader_ && (c == '$' || (c == '+' && buffer_.size() >= 2 && buffer_[1] == '$'));
    // In normal mode a lone '+' cannot be judged yet: with one byte buffered the loop waits for
    // the second.
    if (!loader_ && c == '+' && buffer_.size() < 2) return std::nullopt;
    if (!textStart) {
      if (stray_.empty()) straySince_ = partialSince_;
      stray_ += c;
      buffer_.erase(0, 1);
      partialSince_ = lastByte_;
      continue;
    }
    const std::string_view head = std::string_view(buffer_).substr(0, 4);
    if (c == '+' && head.size() < 4 && std::string_view("+$pf").starts_with(head)) {
      return std::nullopt;  // may still become a packet
    }
    if (head == "+$pf") {
      if (buffer_.size() < 8) return std::nullopt;
      const size_t length =
          (static_cast<uint8_t>(buffer_[6]) << 8) | static_cast<uint8_t>(buffer_[7]);
      // A packet is the 8 header bytes, data of the stated length, then 3 closing bytes: a length
      // field of 4 needs 15 buffered bytes before it is cut.
      if (buffer_.size() < 8 + length + 3) return std::nullopt;
      Request r = Take(Request::Kind::kPacket, 8 + length + 3);
      r.address = (static_cast<uint8_t>(r.raw[4]) << 8) | static_cast<uint8_t>(r.raw[5]);
      r.data = r.raw.substr(8, length);
      r.wellFormed = r.raw.compare(8 + length, 3, "#OK") == 0;
      return r;
    }
    const size_t end = buffer_.find("#OK");
    if (end != std::string::npos) return Take(Request::Kind::kText, end + 3);
    // With no "#OK" in sight, more than kMaxText buffered bytes are given up as one fragment, so
    // the buffer cannot grow without end.
    if (buffer_.size() > kMaxText) return Take(Request::Kind::kFragment, buffer_.size());
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Request> RequestReader::Next() {
  if (pending_) {
    std::optional<Request> r = std::move(pending_);
    pending_.reset();
    return r;
  }
  std::optional<Request> r = Cut();
  // Stray bytes wait until a request or the start of one follows them; alone they are flushed only
  // by TakeIdle.
  if (!stray_.empty() && (r || !buffer_.empty())) {
    // Stray bytes came first: hand them out before what followed them.
    pending_ = std::move(r);
    Request s;
    s.kind = Request::Kind::kStray;
    s.raw = std::move(stray_);
    s.firstByte = straySince_;
    stray_.clear();
    return s;
  }
  return r;
}

std::optional<Clock::time_point> RequestReader::idleDeadline(Clock::duration idle) const {
  if (buffer_.empty() && stray_.empty()) return std::nullopt;
  return lastByte_ + idle;
}

std::optional<Request> RequestReader::TakeIdle(Clock::time_point now, Clock::duration idle) {
  // The pending bytes are handed out once exactly idle has passed since the last byte; stray bytes
  // followed by an incomplete request come out together as one fragment.
  if ((buffer_.empty() && stray_.empty()) || now - lastByte_ < idle) return std::nullopt;
  Request r;
  r.kind = buffer_.empty() ? Request::Kind::kStray : Request::Kind::kFragment;
  r.raw = stray_ + buffer_;
  r.firstByte = stray_.empty() ? partialSince_ : straySince_;
  stray_.clear();
  buffer_.clear();
  return r;
}

}  // namespace inscribo::sim
