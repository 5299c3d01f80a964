// A simulated Pavlix box served on a pseudo-terminal.
//
//   sim::Options options;
//   options.deviceIndex = *device::findByName("QZ3xxK");
//   options.model = "PQ3";
//   sim::Box box(options);
//   std::string error;
//   if (!box.Start(&error)) ...;
//   ... the tool opens box.portPath() at 125000 bit/s ...
//   box.flash(); box.transcript();
//   box.Stop();
//
// Start() creates the pseudo-terminal, preloads the chip (or takes back the
// chip kept in Options::stateFile) and starts one serving thread; Stop()
// (also run by the destructor) wakes and joins it, writes the kept chip and
// closes the terminal. The box keeps its state across the tool's
// connections; it answers only while the line rate set on the port is its
// model's rate, as a real box at the wrong rate would.
//
// Every accessor is safe from any thread: one mutex guards the chip, the
// box state, the faults and the transcript.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "device/device_catalogue.h"
#include "sim/command_handler.h"
#include "sim/options.h"
#include "sim/pty.h"
#include "sim/request_reader.h"
#include "sim/trace.h"

namespace inscribo::sim {

class Box {
 public:
  explicit Box(Options options);
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  // False with a message when the image file, the trace file or the
  // pseudo-terminal cannot be had; nothing runs then.
  bool Start(std::string* error);
  void Stop();

  // The port the tool opens (e.g. /dev/pts/7); empty before Start.
  std::string portPath() const;
  uint32_t lineRate() const { return model_.lineRate; }
  const DeviceRecord& device() const { return device_; }

  // Chip memory in byte form: the device range for byte-organised chips;
  // for the word family all 0x10000 words, word w at 2w (high) and 2w+1.
  std::vector<uint8_t> flash() const;
  // Sets memory bytes as they are (byte offsets as in flash()).
  bool setFlash(uint32_t byteOffset, std::span<const uint8_t> data);
  bool locked() const;
  void setLocked(bool locked);
  // The row's information block, infoStart..infoEnd (word family: the low
  // bytes of those words), and single information bytes.
  std::vector<uint8_t> infoBlock() const;
  std::optional<uint8_t> infoByte(uint32_t address) const;
  bool setInfoByte(uint32_t address, uint8_t value);
  bool trimValid() const;
  int calibrations() const;
  int powerMode() const;
  bool upperBank() const;
  int mtpUpgrades() const;

  // What the firmware loader received (0xFF where nothing came), whether it
  // runs, and whether it got its closing "E".
  std::vector<uint8_t> firmware() const;
  bool inLoader() const;
  bool firmwareEnded() const;

  // Standalone parameter block (addresses 0x80..0x85) and image.
  std::array<uint8_t, 6> standaloneParameters() const;
  std::vector<uint8_t> standaloneImage() const;

  Faults faults() const;
  void setFaults(const Faults& faults);

  std::vector<std::string> transcript() const;
  void clearTranscript();
  // Requests received so far (every complete one counts).
  uint64_t requestCount() const;
  // Waits until `count` requests have been fully handled (reply sent).
  bool WaitForRequests(uint64_t count, std::chrono::milliseconds timeout) const;
  // True once the box has hung up the line (fault) or stopped serving.
  bool hungUp() const;
  // Why the kept chip (Options::stateFile) could not be written the last
  // time it was tried; empty when every write went well.
  std::string stateError() const;

 private:
  void Serve();
  void HandleOne(const Request& request);
  void SendReply(const std::string& reply, const Request& request, const Faults& faults,
                 uint32_t rate);
  bool WriteAll(std::string_view bytes);
  bool SleepUntil(Clock::time_point deadline);
  void HangUp();
  void SaveState();  // serving thread, or Stop once it has ended

  const Options options_;
  const DeviceRecord& device_;
  const ModelInfo model_;

  PseudoTerminal pty_;  // owned by the serving thread while it runs
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
  RequestReader reader_;  // serving thread only
  bool stateDirty_ = false;         // serving thread only: the kept chip is behind
  Clock::time_point lastRequest_;   // serving thread only
  bool started_ = false;            // Start's caller's thread, as Stop

  mutable std::mutex mu_;  // guards everything below
  mutable std::condition_variable handled_;
  std::unique_ptr<BoxState> state_;
  Faults faults_;
  Transcript transcript_;
  std::string portPath_;
  uint64_t requests_ = 0;
  uint64_t handledCount_ = 0;
  bool hungUp_ = false;
  std::string stateError_;
};

}  // namespace inscribo::sim
