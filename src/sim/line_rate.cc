// The kernel's own terminal header clashes with the C library's <termios.h>;
// it is included here and nowhere else.
#include "sim/line_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace inscribo::sim {

std::optional<uint32_t> ReadLineRate(int fd) {
  struct termios2 tio {};
  // TCGETS2 reports the rate as a plain number in c_ospeed, so rates without a classic speed
  // constant read back exactly.
  if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
  return static_cast<uint32_t>(tio.c_ospeed);
}

bool SetRawLine(int fd, std::optional<uint32_t> rate) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // A read waits for at least one byte and has no timer.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (rate) {
    // Clears the speed code for both directions (input sits IBSHIFT bits up) and selects BOTHER,
    // so the kernel takes the numeric c_ospeed and c_ispeed; without a rate the current speed
    // stays as it was.
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ospeed = *rate;
    tio.c_ispeed = *rate;
  }
  return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace inscribo::sim
