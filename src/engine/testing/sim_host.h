// A recording EngineHost for engine tests: a real PortAccess talking to a
// simulated box on a real pseudo-terminal, a real MemoryImage, and a record
// of everything an operation shows (status lines, result display, progress,
// control enabling, message boxes, log lines). Questions are answered from a
// script. Time-outs and pauses are divided by `timeoutDivisor` so that tests
// of missing replies stay fast.
//
// Threads: the operation thread calls the EngineHost members; the test
// thread reads the records. One mutex guards the records.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/flash_thread.h"
#include "sim/box.h"

namespace inscribo::testing {

struct LogEntry {
  int kind;
  std::string result;
  bool operator==(const LogEntry&) const = default;
};

struct MessageEntry {
  std::string text;
  MessageButtons buttons;
};

class SimHost : public EngineHost {
 public:
  // Starts a box simulating `simOptions` (its deviceIndex is set from
  // `deviceName`, which also becomes the selected device).
  explicit SimHost(const std::string& deviceName, sim::Options simOptions = {},
                   uint32_t timeoutDivisor = 10);
  ~SimHost() override;

  sim::Box& box() { return *box_; }
  CFlashThread& flash() { return *flash_; }
  EngineOptions& options() { return options_; }
  bool& fiveVolt() { return fiveVolt_; }
  void SetReadRange(std::string start, std::string end);

  // Opens the port as the main window does before an operation starts.
  bool OpenPort();
  // Opens the port, starts `op` and waits (with a deadline) for it to end.
  // False when the port did not open or the operation did not end in time.
  bool Run(Operation op, std::chrono::milliseconds deadline = std::chrono::seconds(30));

  // Answers for the next questions, in order; when the script is empty a
  // Yes/No question is answered No and an OK box with OK.
  void ScriptAnswers(std::vector<MessageAnswer> answers);

  // Fills the view copy as a load would (ShowImage of the image's view).
  void ShowWholeImage();
  std::vector<uint8_t>& view() { return view_; }

  // Records.
  std::vector<std::string> statusLines() const;
  std::vector<std::string> resultDisplays() const;
  std::string resultDisplay() const;
  std::vector<MessageEntry> messages() const;
  std::vector<std::string> messageTexts() const;
  std::vector<LogEntry> logLines() const;
  std::vector<int> progress() const;
  int checksumShown() const;

  // EngineHost.
  PortAccess& Port() override { return *port_; }
  MemoryImage& Image() override { return *image_; }
  EngineFlags& Flags() override { return flags_; }
  EngineOptions Options() override { return options_; }
  const DeviceRecord& Device() override;
  bool UseFiveVolt() override;
  std::string ReadRangeStart() override;
  std::string ReadRangeEnd() override;
  void SetStatusLine(const std::string& text) override;
  std::string StatusLine() override;
  void SetResultDisplay(const std::string& text) override;
  void SetProgress(int position) override;
  void EnableControls(bool enable, int scope) override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void StartElapsed() override {}
  void StopElapsed() override {}
  void StartRefresh() override {}
  void StopRefresh() override {}
  void WriteLogLine(int kind, std::string_view result) override;
  void ShowImage(uint32_t firstAddress, const uint8_t* source, uint32_t units) override;
  size_t TakeImageFromView(uint8_t* destination, size_t byteCount) override;
  void ShowChecksum() override;
  void Pause(std::chrono::milliseconds duration) override;

 private:
  int deviceIndex_;
  uint32_t divisor_;
  std::unique_ptr<sim::Box> box_;
  std::unique_ptr<MemoryImage> image_;
  std::unique_ptr<PortAccess> port_;
  EngineFlags flags_;
  EngineOptions options_;
  bool fiveVolt_ = false;
  std::unique_ptr<CFlashThread> flash_;

  mutable std::mutex mu_;  // guards the records and scripted answers below
  std::string readStart_, readEnd_;
  std::string statusLine_;
  std::vector<std::string> statusLines_;
  std::vector<std::string> resultDisplays_;
  std::vector<MessageEntry> messages_;
  std::deque<MessageAnswer> answers_;
  std::vector<LogEntry> logLines_;
  std::vector<int> progress_;
  std::vector<uint8_t> view_;
  int checksumShown_ = 0;
};

// A SimHost that acts at a chosen moment: `onStatus` runs on the operation
// thread each time the status line is written, so what it does happens
// exactly between two requests.
class HookedHost : public SimHost {
 public:
  using SimHost::SimHost;
  std::function<void(const std::string&)> onStatus;
  void SetStatusLine(const std::string& text) override {
    SimHost::SetStatusLine(text);
    if (onStatus) onStatus(text);
  }
};

// The requests of the box's transcript, in order, as received.
std::vector<std::string> Requests(const sim::Box& box);
// How many of `lines` begin with `prefix`.
size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace inscribo::testing
