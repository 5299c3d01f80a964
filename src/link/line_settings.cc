// The kernel's termios2 interface sets any line rate exactly (BOTHER). Its
// header clashes with the C library's <termios.h>, so it lives here alone.
#include "link/line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>


namespace inscribo {
namespace {

bool GetLine(int fd, termios2& tio) { return ioctl(fd, TCGETS2, &tio) == 0; }

// The box's receiver tolerates only a small rate error; a driver that can
// only come this close is as good as one that refused.
bool CloseEnough(uint32_t actual, uint32_t wanted) {
  const uint64_t diff = actual > wanted ? actual - wanted : wanted - actual;
  return diff * 50 <= wanted;
}

}  // namespace

bool ConfigureLine(int fd, uint32_t lineRate) {
  if (lineRate == 0) return false;
  termios2 tio{};
  if (!GetLine(fd, tio)) return false;

  // Raw input: no break, parity or CR/NL handling, no software flow control.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY |
                                        INPCK | IUCLC | IMAXBEL);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, 1 stop bit, no RTS/CTS, receiver on, modem
  // lines ignored, exact rate in both directions.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB |
                                        CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = lineRate;
  tio.c_ospeed = lineRate;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;

  const auto check = ReadLineSettings(fd);
  return check && CloseEnough(check->outputRate, lineRate) &&
         CloseEnough(check->inputRate, lineRate) && check->dataBits == 8 &&
         !check->parity && check->stopBits == 1;
}

std::optional<LineSettings> ReadLineSettings(int fd) {
  termios2 tio{};
  if (!GetLine(fd, tio)) return std::nullopt;
  LineSettings s{};
  s.outputRate = tio.c_ospeed;
  // An input rate of 0 in the input field means "same as output".
  s.inputRate = ((tio.c_cflag >> IBSHIFT) & CBAUD) == B0 ? tio.c_ospeed : tio.c_ispeed;
  switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.parity = (tio.c_cflag & PARENB) != 0;
  s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
  s.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
  s.softwareFlow = (tio.c_iflag & (IXON | IXOFF)) != 0;
  s.receiverOn = (tio.c_cflag & CREAD) != 0;
  s.raw = (tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
          (tio.c_oflag & OPOST) == 0 &&
          (tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
  s.xonChar = tio.c_cc[VSTART];
  s.xoffChar = tio.c_cc[VSTOP];
  return s;
}

bool PurgeLine(int fd) { return ioctl(fd, TCFLSH, TCIOFLUSH) == 0; }

}  // namespace inscribo
