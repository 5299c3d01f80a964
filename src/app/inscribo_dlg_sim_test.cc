// The main window against a simulated box on a real pseudo-terminal: the
// operator chooses the box's port, loads the example image and presses
// Write, then Verify, as on the bench. The window's own handlers, the
// operation runner and the box meet here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "app/main_window_fixture.h"
#include "device/device_catalogue.h"
#include "sim/box.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

class MainWindowSimTest : public MainWindowTest {
 protected:
  void StartWithBox(const std::string& device, const std::string& model) {
    sim::Options options;
    options.deviceIndex = *device::findByName(device);
    options.model = model;
    box = std::make_unique<sim::Box>(options);
    std::string error;
    ASSERT_TRUE(box->Start(&error)) << error;
    ports = {box->portPath()};
    example = std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex";
    WriteSettings("[CInscriboDlg]\nDeviceBox=" + device + "\nComPortBox=0\nBaudRate=" + model +
                  "\nm_FullFilePath0=" + example + "\n");
    Start();
  }

  // Presses `button` and waits until the operation it started has ended.
  void RunOperation(int button) {
    const size_t lines = LogLines().size();
    ASSERT_TRUE(hd::Press(*window, button));
    ASSERT_TRUE(hd::WaitFor([&] { return LogLines().size() > lines &&
                                          !window->OperationRunning(); }, 60s))
        << "no log line after pressing " << button;
    hd::Sync();
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string text = LogText();
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      if (end > start) lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // The example image's bytes (0x180 of them from address 0).
  std::vector<uint8_t> ExampleBytes() {
    std::vector<uint8_t> bytes(0x4000, 0xFF);
    std::ifstream in(example);
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
      const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
      const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
      for (unsigned i = 0; i < count; ++i) {
        bytes[address + i] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
      }
    }
    return bytes;
  }

  std::unique_ptr<sim::Box> box;
  std::string example;
};

TEST_F(MainWindowSimTest, WriteThenVerifyProgramsTheExampleAndPasses) {
  StartWithBox("QZ3xxK", "P3000");
  EXPECT_EQ(Text(kPortList), box->portPath());

  RunOperation(kWrite);
  const std::vector<uint8_t> expected = ExampleBytes();
  const std::vector<uint8_t> flash = box->flash();
  ASSERT_GE(flash.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), flash.begin()))
      << "the chip holds the file's bytes";
  const std::vector<std::string> transcript = box->transcript();
  ASSERT_GE(transcript.size(), 4u);
  EXPECT_EQ(transcript[0], "> $SD,00a0#OK");
  EXPECT_EQ(transcript[1], "< $A0:#OK");
  EXPECT_EQ(transcript[2], "> $set_status,0002#OK");  // 3.3 V: QZ3xxK has no 5 V
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "> $set_status,0006#OK"),
            transcript.end()) << "the target is switched off at the end";
  EXPECT_EQ(LogLines().back(), "[14:03:59][QZ3xxK][WRITE:true][" + example + "]");
  EXPECT_EQ(Text(kStatusLine).rfind("Target Power Off Success.", 0), 0u) << Text(kStatusLine);
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_TRUE(Enabled(kWrite));
  EXPECT_EQ(Text(kChecksum), "0xE3C2");

  box->clearTranscript();
  RunOperation(kVerify);
  EXPECT_TRUE(WaitText(kResult, "PASS"));
  EXPECT_EQ(LogLines().back(), "[14:03:59][QZ3xxK][VERIFY:pass][" + example + "]");
  EXPECT_EQ(box->transcript().at(0), "> $SD,00a0#OK");
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_TRUE(Enabled(kVerify));
  Finish();
  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
}

TEST_F(MainWindowSimTest, FiveVoltIsNeverAskedForAChipWithoutIt) {
  StartWithBox("QZ3xxK", "P3000");
  // The remembered 5 V choice of another device stays chosen, yet the
  // 3.3 V chip is entered at 3.3 V.
  OnWindow([&] {
    window->CheckRadioButton(kVolt33, kVolt5, kVolt5);
    window->OnCommand(kVolt5, ui::kButtonClicked);
  });
  ASSERT_EQ(window->Use5V(), 1);
  RunOperation(kBlankCheck);
  const std::vector<std::string> transcript = box->transcript();
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "> $set_status,0002#OK"),
            transcript.end());
  EXPECT_EQ(std::find(transcript.begin(), transcript.end(), "> $set_status,0009#OK"),
            transcript.end());
  EXPECT_EQ(LogLines().back().rfind("[14:03:59][QZ3xxK][BLANK:", 0), 0u);
}

// The observer hears each handler's end, and an operation's start and end
// from its own thread; a handler that starts nothing says so.
TEST_F(MainWindowSimTest, ObserverHearsHandlersAndOperationThreads) {
  class Recorder : public WindowObserver {
   public:
    void ButtonHandled(int id, bool launched) override {
      Add("handled " + std::to_string(id) + (launched ? " launched" : ""));
    }
    void OperationStarted(Operation op) override {
      Add("started " + std::to_string(static_cast<int>(op)) + (Here() ? " window" : ""));
    }
    void OperationEnded(Operation op) override {
      Add("ended " + std::to_string(static_cast<int>(op)) + (Here() ? " window" : ""));
    }
    std::vector<std::string> Events() {
      std::lock_guard<std::mutex> lock(mu);
      return events;
    }

   private:
    static bool Here() { return ui::CurrentBackend()->IsWindowThread(); }
    void Add(std::string event) {
      std::lock_guard<std::mutex> lock(mu);
      events.push_back(std::move(event));
    }
    std::mutex mu;
    std::vector<std::string> events;
  };
  auto observer = std::make_shared<Recorder>();
  Recorder& recorder = *observer;

  sim::Options options;
  options.deviceIndex = *device::findByName("QZ3xxK");
  box = std::make_unique<sim::Box>(options);
  std::string error;
  ASSERT_TRUE(box->Start(&error)) << error;
  ports = {box->portPath()};
  WriteSettings("[CInscriboDlg]\nDeviceBox=QZ3xxK\nComPortBox=0\n");
  CInscriboDlg::Environment env;
  env.observer = observer;
  Start(std::move(env));

  RunOperation(kBlankCheck);
  ASSERT_TRUE(hd::WaitFor([&] { return recorder.Events().size() == 3; }, 10s));
  const std::string blank = std::to_string(static_cast<int>(Operation::Blank));
  // The thread may start before or after its handler has returned; it ends
  // after both.
  std::vector<std::string> events = recorder.Events();
  std::sort(events.begin(), events.begin() + 2);
  EXPECT_EQ(events,
            (std::vector<std::string>{"handled " + std::to_string(kBlankCheck) + " launched",
                                      "started " + blank, "ended " + blank}));
  // Answered No: the handler returns having started nothing.
  responder->AnswerNextBox(ui::MessageResult::kNo);
  ASSERT_TRUE(hd::Press(*window, kErase));
  ASSERT_TRUE(hd::WaitFor([&] { return recorder.Events().size() == 4; }, 10s));
  EXPECT_EQ(recorder.Events().back(), "handled " + std::to_string(kErase));
  Finish();
}

}  // namespace
}  // namespace inscribo::testing
