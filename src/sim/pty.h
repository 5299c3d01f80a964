// A pseudo-terminal pair for the simulated box.
//
// The box serves the master end. It also keeps a descriptor on the slave end
// for as long as it runs, so that the tool may open and close the port for
// every operation without the master seeing a hang-up, and so that the
// box can read the line rate the tool set. Owned by one Box; not shared
// between threads except that Close() must not race with users of the fds.
#pragma once

#include <string>

namespace inscribo::sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Creates the pair: master non-blocking, slave raw. False with a message
  // in `error` when the system refuses.
  bool Open(std::string* error);
  // Closes both ends; the tool then sees a hang-up and the slave path
  // disappears. Safe to call twice.
  void Close();

  bool isOpen() const { return master_ >= 0; }
  int masterFd() const { return master_; }
  int slaveFd() const { return slave_; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace inscribo::sim
