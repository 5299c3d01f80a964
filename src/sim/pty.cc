/*
 * Creates and owns the pseudo-terminal pair the box serves: Open builds master and slave in order,
 * sets the slave raw and the master non-blocking, and on any failure closes whatever it had
 * opened; Close releases both ends and marks them -1.
 */
#include "sim/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/line_rate.h"

namespace inscribo::sim {

PseudoTerminal::~PseudoTerminal() { Close(); }

bool PseudoTerminal::Open(std::string* error) {
  Close();
  // Captures errno into the message before Close, whose close calls may change it.
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    Close();
    return false;
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("cannot create a pseudo-terminal");
  // The slave end cannot be opened until the master is granted and unlocked.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    return fail("cannot unlock the pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    return fail("cannot name the pseudo-terminal");
  }
  slavePath_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail("cannot open the port end of the pseudo-terminal");
  // Raw from the start: an echoing line discipline would send every reply
  // straight back to the box as if the tool had written it.
  if (!SetRawLine(slave_, std::nullopt)) return fail("cannot set the port to raw mode");
  // Only the master is made non-blocking; the slave keeps its blocking mode.
  int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail("cannot make the pseudo-terminal non-blocking");
  }
  return true;
}

void PseudoTerminal::Close() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  // Resetting to -1 makes a second Close do nothing.
  slave_ = -1;
  master_ = -1;
}

}  // namespace inscribo::sim
