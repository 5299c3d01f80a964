// A pseudo-terminal pair for tests: the port under test is the slave side,
// the test plays the box on the master side.
//
// Owns the master descriptor until `CloseMaster` or destruction. One thread
// at a time. Every read waits at most the deadline it is given.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace inscribo::testing {

class PtyPair {
 public:
  PtyPair();  // check ok() afterwards
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && !slavePath_.empty(); }
  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Sends `bytes` to the port as the box would; false when not all were sent.
  bool Write(std::string_view bytes);

  // What the port sent, until `count` bytes have arrived or `deadline`
  // passed, whichever comes first.
  std::string Read(size_t count, std::chrono::milliseconds deadline);

  // What the port sent, waiting `quiet` for more after the last byte.
  std::string ReadUntilQuiet(std::chrono::milliseconds quiet);

  // Ends the box's side: the port sees a hang-up.
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace inscribo::testing
