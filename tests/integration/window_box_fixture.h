// For the integration tests: the real main window on the headless backend,
// wired to a simulated box on a real pseudo-terminal, with the image file,
// the settings and the log in a fresh temporary current directory.
//
// A test chooses the box's chip and faults and the options written to the
// settings file before start-up, presses the window's buttons by id, answers
// its questions through the scripted responder, and reads back the box's
// transcript, the window's controls, the message boxes and the day's log.
// Everything that waits has a deadline.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_template.h"
#include "app/main_window_fixture.h"
#include "device/device_catalogue.h"
#include "settings/addr_read_dlg.h"
#include "sim/box.h"

namespace inscribo::testing {

// How the box's transcript writes the bytes of a request: printable ASCII
// other than the backslash as it is, every other byte as "\xNN".
inline std::string TraceEscape(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[8];
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      out += static_cast<char>(b);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(b));
      out += buf;
    }
  }
  return out;
}

// The transcript line of one framed programming packet.
inline std::string PacketLine(uint32_t address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF),
                                static_cast<uint8_t>(data.size() >> 8),
                                static_cast<uint8_t>(data.size() & 0xFF)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return "> +$pf" + TraceEscape(bytes) + "#OK";
}

// Intel HEX text of `image` from address 0, 16-byte records; records whose
// bytes are all 0xFF are left out, as an erased range is in a real file,
// unless `keepErased` asks for them (a file that names its 0xFF bytes).
inline std::string IntelHexText(const std::vector<uint8_t>& image, bool keepErased = false) {
  std::string text;
  char buf[64];
  for (size_t at = 0; at < image.size(); at += 16) {
    const size_t n = std::min<size_t>(16, image.size() - at);
    if (!keepErased &&
        std::all_of(image.begin() + at, image.begin() + at + n, [](uint8_t b) { return b == 0xFF; })) {
      continue;
    }
    unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
    std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
    text += buf;
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(image[at + i]));
      text += buf;
      sum += image[at + i];
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += buf;
  }
  return text + ":00000001FF\r\n";
}

// ".DM" text of `words` (word address -> value), one record per word, as
// the tool's own Save writes it.
inline std::string WordSRecordText(const std::map<uint32_t, uint16_t>& words) {
  std::string text = "S0030000FC\r\n";
  char buf[32];
  for (const auto& [address, value] : words) {
    const unsigned sum = 0x05 + (address >> 8) + (address & 0xFF) + (value >> 8) + (value & 0xFF);
    std::snprintf(buf, sizeof buf, "S105%04x%02X%02X%02X\r\n", static_cast<unsigned>(address),
                  static_cast<unsigned>(value >> 8), static_cast<unsigned>(value & 0xFF),
                  ~sum & 0xFF);
    text += buf;
  }
  return text + "S9030000FC\r\n";
}

// The image checksum text: the 16-bit sum of (0xFFFF - byte) over `bytes`.
inline std::string ByteChecksumText(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += 0xFFFFu - b;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(sum & 0xFFFF));
  return buf;
}

// Counts how often the port's device node is opened and closed, as the
// kernel reports it; the box holds its own end open from before the watch.
class PortOpenCounter {
 public:
  explicit PortOpenCounter(const std::string& path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~PortOpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  PortOpenCounter(const PortOpenCounter&) = delete;
  PortOpenCounter& operator=(const PortOpenCounter&) = delete;

  bool ok() const { return fd_ >= 0; }
  int opens() { Drain(); return opens_; }
  int closes() { Drain(); return closes_; }

 private:
  void Drain() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t got = read(fd_, buf, sizeof buf);
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
        if (event->mask & IN_OPEN) ++opens_;
        if (event->mask & IN_CLOSE) ++closes_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  int fd_ = -1;
  int opens_ = 0;
  int closes_ = 0;
};

// The real main window, which also keeps every text its status line was
// given, in order, so that a test can see the texts an operation showed
// before later ones replaced them. Everything else is the window's own.
class StatusRecordingDlg final : public CInscriboDlg {
 public:
  using CInscriboDlg::CInscriboDlg;
  // The operation thread calls SetStatusLine: it ends before texts_ goes.
  ~StatusRecordingDlg() override { EndLife(); }

  void SetStatusLine(const std::string& text) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      texts_.push_back(text);
    }
    CInscriboDlg::SetStatusLine(text);
  }
  std::vector<std::string> StatusTexts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return texts_;
  }
  void ClearStatusTexts() {
    std::lock_guard<std::mutex> lock(mu_);
    texts_.clear();
  }

 private:
  mutable std::mutex mu_;  // guards texts_, written by operation threads
  std::vector<std::string> texts_;
};

class WindowBoxTest : public MainWindowTest {
 protected:
  // Starts a box simulating `device` (programmer model P3000) and then the
  // window, which finds the box's port chosen, the device chosen, the image
  // file `imageFile` (may be empty) as its current file and `settings`
  // ("Key=value" lines) in its settings file.
  void StartWithBox(const std::string& device, const std::string& settings = "",
                    const sim::Faults& faults = {}, const std::string& imageFile = "") {
    const std::optional<int> row = device::findByName(device);
    ASSERT_TRUE(row.has_value()) << device;
    sim::Options options;
    options.deviceIndex = *row;
    options.model = "P3000";
    options.faults = faults;
    box = std::make_unique<sim::Box>(options);
    std::string error;
    ASSERT_TRUE(box->Start(&error)) << error;
    ports = {box->portPath()};
    imagePath = imageFile;
    WriteSettings("[CInscriboDlg]\nDeviceBox=" + device + "\nComPortBox=0\nBaudRate=P3000\n" +
                  "m_FullFilePath0=" + imagePath + "\n" + settings);
    StartRecordingWindow();
    ASSERT_EQ(Text(main_id::kPortList), box->portPath());
  }

  // As MainWindowTest::Start, with the window that keeps its status texts.
  void StartRecordingWindow() {
    CInscriboDlg::Environment env;
    env.listPorts = [this] { return ports; };
    env.clock = [] { return LocalTime{2024, 3, 15, 14, 3, 59}; };
    auto recording = std::make_unique<StatusRecordingDlg>(std::move(env));
    statusRecord = recording.get();
    window = std::move(recording);
    run = std::make_unique<hd::ModalRun>(*window);
    ASSERT_TRUE(run->WaitOpen(10s));
    ASSERT_TRUE(hd::WaitFor([this] { return window->Initialised(); }, 10s));
    hd::Sync();
  }

  // Every text the status line was given since start-up (or the last
  // clear), in order.
  std::vector<std::string> StatusTexts() const { return statusRecord->StatusTexts(); }
  bool ShowedStatus(const std::string& text) const {
    const std::vector<std::string> texts = StatusTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Writes `image` as an Intel HEX file in the temporary directory.
  std::string MakeImageFile(const std::string& name, const std::vector<uint8_t>& image) {
    return MakeFile(name, IntelHexText(image));
  }

  // The log's lines without their line ends (empty lines left out).
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = LogText();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      if (end > start) lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  std::string LastLogLine() const {
    const std::vector<std::string> lines = LogLines();
    return lines.empty() ? std::string() : lines.back();
  }
  // The line the log gets for `event` ("AUTO :pass", "STOP", ...).
  std::string LogLine(const std::string& event) const {
    return "[14:03:59][" + std::string(device::selected().name) + "][" + event + "][" + imagePath + "]";
  }

  // Waits until the operation the last press started has written its log
  // line and ended (no operation thread, busy cleared).
  bool WaitOperationEnded(size_t logLinesBefore, std::chrono::milliseconds timeout = 60s) {
    const bool ended = hd::WaitFor([&] {
      return LogLines().size() > logLinesBefore && !window->OperationRunning() &&
             window->Flags().busy.load() == 0;
    }, timeout);
    hd::Sync();
    return ended;
  }

  // Presses Read, sets the range in its dialog and presses OK; the read
  // has started when this returns.
  void StartRead(const std::string& start, const std::string& end) {
    ASSERT_TRUE(hd::Press(*window, main_id::kRead));
    const std::optional<hd::DialogRef> range = hd::WaitForDialog(CAddrReadDlg::kTemplateId, 10s);
    ASSERT_TRUE(range.has_value());
    ASSERT_TRUE(hd::Type(*range, CAddrReadDlg::kStartEdit, start));
    ASSERT_TRUE(hd::Type(*range, CAddrReadDlg::kEndEdit, end));
    ASSERT_TRUE(hd::Press(*range, ui::kIdOk));
  }

  // Presses `button` and waits until the operation it started has ended.
  void RunOperation(int button) {
    const size_t lines = LogLines().size();
    ASSERT_TRUE(hd::Press(*window, button)) << button;
    ASSERT_TRUE(WaitOperationEnded(lines)) << "no end of the operation of " << button;
  }

  // The requests the box received, in order (its replies left out).
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const std::string& line : box->transcript()) {
      if (line.rfind("> ", 0) == 0) requests.push_back(line);
    }
    return requests;
  }
  static size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }

  // The window back at rest after an operation: port released, busy
  // cleared, the command controls usable again.
  void ExpectWindowAtRest() {
    EXPECT_EQ(window->Port().portOpen.load(), 0) << "the port is released";
    EXPECT_FALSE(window->Port().Channel().IsOpen());
    EXPECT_EQ(window->Flags().busy.load(), 0);
    EXPECT_FALSE(window->OperationRunning());
    for (int id : {main_id::kWrite, main_id::kVerify, main_id::kRead, main_id::kBlankCheck,
                   main_id::kOpen, main_id::kDeviceList, main_id::kPortList, main_id::kSetting,
                   main_id::kStop}) {
      EXPECT_TRUE(Enabled(id)) << "control " << id << " is enabled again";
    }
    // Rows that cannot be erased have no Auto either.
    EXPECT_EQ(Enabled(main_id::kAuto), device::eraseAllowed(device::selected()));
  }

  std::unique_ptr<sim::Box> box;
  std::string imagePath;
  StatusRecordingDlg* statusRecord = nullptr;  // the window, while it exists
};

// A byte pattern over `size` bytes in which no 16-byte block is all 0xFF.
inline std::vector<uint8_t> PatternBytes(size_t size, unsigned seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed + i / 251) % 0xFF);
  return bytes;
}

}  // namespace inscribo::testing
