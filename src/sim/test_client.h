// The tool's side of the line, for tests of the simulated box: opens the
// port like the tool does (raw, at a chosen line rate), sends requests and
// reads reply frames the way the tool's receiver cuts them: every byte up
// to two characters after the last '#'. Every read has a deadline.
// One TestPort per test thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inscribo::sim {

class TestPort {
 public:
  TestPort() = default;
  ~TestPort();
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  // Opens `path` and sets raw 8N1 at `rate`; drops bytes left in the line.
  bool Open(const std::string& path, uint32_t rate);
  void Close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool Send(std::string_view bytes);
  // One reply frame, or nothing by the deadline. Bytes after the frame are
  // kept for the next read.
  std::optional<std::string> ReadFrame(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // Send, then ReadFrame; "<no reply>" when nothing came.
  std::string Exchange(std::string_view request,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // Every byte that arrives until `window` has passed (kept bytes first);
  // with a zero window, what is already in the line.
  std::string ReadFor(std::chrono::milliseconds window);
  // Exactly `count` bytes, or nothing by the deadline.
  std::optional<std::string> ReadExactly(size_t count, std::chrono::milliseconds timeout);
  // Bytes already received and not yet handed out, without waiting.
  std::string TakeReceived();
  // True when the far end hung up before the deadline.
  bool WaitForHangUp(std::chrono::milliseconds timeout);

 private:
  // Reads what is there, waiting at most until `deadline`. False on
  // hang-up or error.
  bool Fill(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  std::string received_;
};

}  // namespace inscribo::sim
