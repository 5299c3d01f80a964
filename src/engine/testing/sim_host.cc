/*
 * Implements the recording host used by the engine tests. The constructor builds the simulated
 * box, the memory image, the port and the flash thread, in that order, for one named device. Each
 * EngineHost callback appends to a record under mu_, and each reader returns a copy of its record
 * under the same lock, so the test thread never sees a record while it is being changed. Pauses
 * are shortened by the divisor. Two free helpers pick the requests out of the box's transcript and
 * count lines by prefix.
 */
#include "engine/testing/sim_host.h"

#include <algorithm>
#include <stdexcept>
#include <thread>


namespace inscribo::testing {

// A divisor of 0 is taken as 1, so that Pause never divides by zero.
SimHost::SimHost(const std::string& deviceName, sim::Options simOptions,
                 uint32_t timeoutDivisor)
    : divisor_(timeoutDivisor == 0 ? 1 : timeoutDivisor) {
  // An unknown name throws before any box is started.
  auto index = device::findByName(deviceName);
  if (!index) throw std::invalid_argument("unknown device " + deviceName);
  deviceIndex_ = *index;
  // The device index always comes from the name, overriding whatever the caller put into
  // simOptions.
  simOptions.deviceIndex = deviceIndex_;
  box_ = std::make_unique<sim::Box>(simOptions);
  std::string error;
  if (!box_->Start(&error)) throw std::runtime_error("simulated box: " + error);
  image_ = std::make_unique<MemoryImage>();
  image_->ResetForDevice(device::row(deviceIndex_));
  // Port messages are routed to ShowMessage as OK boxes, so they land in messages_ alongside the
  // engine's own messages.
  port_ = std::make_unique<PortAccess>(
      [this](const std::string& text) { ShowMessage(text, MessageButtons::Ok); },
      ProcessReplySlot(), divisor_);
  readStart_ = image_->readRangeStart();
  readEnd_ = image_->readRangeEnd();
  flash_ = std::make_unique<CFlashThread>(*this);
  selectedDevice = deviceIndex_;
}

// The stop request is raised before Join so that an operation still running can end at its next
// stop check. The port is released before the box it talks to is stopped.
SimHost::~SimHost() {
  flags_.stopRequest = 1;
  flash_->Join();
  port_->ReleasePort();
  box_->Stop();
}

void SimHost::SetReadRange(std::string start, std::string end) {
  std::lock_guard<std::mutex> lock(mu_);
  readStart_ = std::move(start);
  readEnd_ = std::move(end);
}

bool SimHost::OpenPort() {
  return port_->EnsurePortOpen(box_->portPath(), box_->lineRate());
}

// When the deadline passes, the thread is not joined here; the destructor joins it later.
bool SimHost::Run(Operation op, std::chrono::milliseconds deadline) {
  if (!OpenPort()) return false;
  if (!flash_->Start(op)) return false;
  if (!flash_->WaitIdle(deadline)) return false;
  flash_->Join();
  return true;
}

void SimHost::ScriptAnswers(std::vector<MessageAnswer> answers) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replaces any answers still unused from an earlier script.
  answers_.assign(answers.begin(), answers.end());
}

void SimHost::ShowWholeImage() {
  ImageView v = image_->View();
  ShowImage(v.firstAddress, v.source, v.unitCount);
}

std::vector<std::string> SimHost::statusLines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return statusLines_;
}
std::vector<std::string> SimHost::resultDisplays() const {
  std::lock_guard<std::mutex> lock(mu_);
  return resultDisplays_;
}
std::string SimHost::resultDisplay() const {
  std::lock_guard<std::mutex> lock(mu_);
  return resultDisplays_.empty() ? std::string() : resultDisplays_.back();
}
std::vector<MessageEntry> SimHost::messages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}
std::vector<std::string> SimHost::messageTexts() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> texts;
  for (const MessageEntry& m : messages_) texts.push_back(m.text);
  return texts;
}
std::vector<LogEntry> SimHost::logLines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return logLines_;
}
std::vector<int> SimHost::progress() const {
  std::lock_guard<std::mutex> lock(mu_);
  return progress_;
}
int SimHost::checksumShown() const {
  std::lock_guard<std::mutex> lock(mu_);
  return checksumShown_;
}

const DeviceRecord& SimHost::Device() { return device::row(deviceIndex_); }

// Both the test's switch and the row's 5 V flag must be set, so a row without that flag always
// gets 3.3 V.
bool SimHost::UseFiveVolt() { return fiveVolt_ && Device().fiveVolt != 0; }

std::string SimHost::ReadRangeStart() {
  std::lock_guard<std::mutex> lock(mu_);
  return readStart_;
}
std::string SimHost::ReadRangeEnd() {
  std::lock_guard<std::mutex> lock(mu_);
  return readEnd_;
}

void SimHost::SetStatusLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  statusLine_ = text;
  statusLines_.push_back(text);
}
std::string SimHost::StatusLine() {
  std::lock_guard<std::mutex> lock(mu_);
  return statusLine_;
}
void SimHost::SetResultDisplay(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  resultDisplays_.push_back(text);
}
void SimHost::SetProgress(int position) {
  std::lock_guard<std::mutex> lock(mu_);
  progress_.push_back(position);
}
void SimHost::EnableControls(bool, int) {}

MessageAnswer SimHost::ShowMessage(const std::string& text, MessageButtons buttons) {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.push_back({text, buttons});
  // OK boxes never consume a scripted answer, so a script lists only the answers to Yes/No
  // questions.
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) return MessageAnswer::No;
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void SimHost::WriteLogLine(int kind, std::string_view result) {
  std::lock_guard<std::mutex> lock(mu_);
  logLines_.push_back({kind, std::string(result)});
}

void SimHost::ShowImage(uint32_t, const uint8_t* source, uint32_t units) {
  // In word mode each unit is one word of two bytes, so 0x100 units copy 0x200 bytes. The first
  // address is not recorded.
  size_t bytes = image_->wordMode ? 2 * static_cast<size_t>(units) : units;
  std::lock_guard<std::mutex> lock(mu_);
  view_.assign(source, source + bytes);
}

size_t SimHost::TakeImageFromView(uint8_t* destination, size_t byteCount) {
  std::lock_guard<std::mutex> lock(mu_);
  // At most what the view holds is copied: asking for 64 bytes from a 16-byte view copies 16 and
  // returns 16.
  size_t n = std::min(byteCount, view_.size());
  std::copy(view_.begin(), view_.begin() + static_cast<std::ptrdiff_t>(n), destination);
  return n;
}

void SimHost::ShowChecksum() {
  std::lock_guard<std::mutex> lock(mu_);
  ++checksumShown_;
}

void SimHost::Pause(std::chrono::milliseconds duration) {
  // With the default divisor of 10, a 1000 ms pause sleeps 100 ms.
  std::this_thread::sleep_for(duration / divisor_);
}

std::vector<std::string> Requests(const sim::Box& box) {
  std::vector<std::string> requests;
  for (const std::string& line : box.transcript()) {
    // Transcript lines that begin with "> " are the received requests; the two-character prefix is
    // dropped.
    if (line.rfind("> ", 0) == 0) requests.push_back(line.substr(2));
  }
  return requests;
}

size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    // rfind with position 0 tests only whether the line begins with the prefix.
    return l.rfind(prefix, 0) == 0;
  }));
}

}  // namespace inscribo::testing
