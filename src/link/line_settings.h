// Line settings of a serial port, by descriptor: raw 8 data bits, no parity,
// one stop bit, no flow control, at an exact line rate (57600, 500000, 250000,
// 125000 or any other the driver accepts, not only the classic table).
//
// The kernel's arbitrary-rate interface is confined to line_settings.cc.
// The functions are stateless and may be called from any thread on a
// descriptor the caller owns. A false or empty result means the driver
// refused the request (errno is left as the failing call set it).
#pragma once

#include <cstdint>
#include <optional>

namespace inscribo {

// What a port is set to, as read back from the driver.
struct LineSettings {
  uint32_t inputRate;
  uint32_t outputRate;
  int dataBits;         // 5..8
  bool parity;          // parity generation/checking enabled
  int stopBits;         // 1 or 2
  bool hardwareFlow;    // RTS/CTS
  bool softwareFlow;    // XON/XOFF in either direction
  bool receiverOn;      // CREAD
  bool raw;             // no line editing, echo, signals or output processing
  uint8_t xonChar;
  uint8_t xoffChar;
};

// Sets raw 8N1 without flow control at `lineRate` bit/s in both directions;
// reads return at once with what is there. Fails when the driver refuses the
// settings or settles on a rate the box could not follow (more than 2% off).
bool ConfigureLine(int fd, uint32_t lineRate);

std::optional<LineSettings> ReadLineSettings(int fd);

// Discards what the driver holds in both directions.
bool PurgeLine(int fd);

}  // namespace inscribo
