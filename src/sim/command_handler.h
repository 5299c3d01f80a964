// What the simulated box does with one request, and what it answers.
//
// BoxState is everything the box remembers between requests and across the
// tool's connections: the chip, the target's power mode, the selected bank,
// whether the firmware loader runs and what was uploaded to it, and the
// standalone parameter block and image. HandleRequest carries a request out
// on that state and returns the reply frame (see reply_format.h), or nothing
// for the requests the box never answers. Plain functions over plain state;
// the Box calls them under its mutex.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip.h"
#include "sim/options.h"
#include "sim/request_reader.h"

namespace inscribo::sim {

inline constexpr uint32_t kFirmwareSize = 0x10000;
inline constexpr uint32_t kStandaloneImageSize = 0x10000;
inline constexpr uint32_t kTransferBufferSize = 512;

struct BoxState {
  BoxState(const DeviceRecord& row, ModelInfo model, std::string version);

  Chip chip;
  ModelInfo model;
  std::string version;
  int powerMode = 6;          // last set-status mode: 2/9 ISP, 7/8 running, 6 off
  bool upperBank = false;     // packets address the second 64 KiB
  bool loader = false;        // firmware loader running (after "$self_upgrade#OK")
  std::vector<uint8_t> firmware = std::vector<uint8_t>(kFirmwareSize, 0xFF);
  bool firmwareEnded = false;  // the loader got its closing "E"
  std::array<uint8_t, 256> parameters{};  // standalone parameter block (0x80..0x85 used)
  std::array<uint8_t, kTransferBufferSize> transferBuffer{};
  std::vector<uint8_t> standaloneImage = std::vector<uint8_t>(kStandaloneImageSize, 0xFF);
  int calibrations = 0;
  int calibrationFailures = 0;  // calibrations still to leave a bad trim pair
  int mtpUpgrades = 0;
};

// The keyword a request is known by for injected statuses: the text between
// "$" and the first ',', ':' or '#' ("SD", "isp_read_flash", ...), "pf" for
// the framed packet, "R", "U" and "E" for the firmware-update packets.
std::string KeywordOf(const Request& request);

// Carries out `request` and returns the reply, or nothing when the box does
// not answer it. A keyword in `refusals` makes the box refuse the request
// with that status: nothing is carried out (the set-status result byte is
// the exception: it is replaced, and a nonzero one still enters the mode).
std::optional<std::string> HandleRequest(BoxState& state, const Request& request,
                                         const std::map<std::string, uint8_t>& refusals);

}  // namespace inscribo::sim
