// The box's transcript: one line per request as received ("> " + text) and
// per reply as sent ("< " + text), in order. Bytes 0x20..0x7E other than the
// backslash stand for themselves; every other byte, the backslash included,
// is written "\xNN" with two upper-case hex digits. A framed packet is one
// line, its binary header and data escaped by the same rule.
//
// Stray bytes that belong to no request (and a request left incomplete for
// a second) get a "> " line of their own. Noise the box sends on purpose is
// not a reply and is not recorded.
//
// Not thread-safe on its own: the Box appends and reads under its mutex.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace inscribo::sim {

std::string EscapeForTrace(std::string_view bytes);

class Transcript {
 public:
  Transcript() = default;
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Also write each line to `path` (created or truncated). False with a
  // message when the file cannot be created.
  bool OpenFile(const std::string& path, std::string* error);
  void AddRequest(std::string_view bytes) { Add("> ", bytes); }
  void AddReply(std::string_view bytes) { Add("< ", bytes); }
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  void Add(const char* prefix, std::string_view bytes);
  std::vector<std::string> lines_;
  std::FILE* file_ = nullptr;
};

}  // namespace inscribo::sim
