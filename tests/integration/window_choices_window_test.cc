// What the window shows is what it uses, against the simulated box: the file
// it shows is the file it programs (whatever the settings file says since),
// the port and programmer model it shows are the ones the next operation
// talks through, and the voltage radio it shows checked is the voltage the
// chip is given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

class WindowChoicesTest : public WindowBoxTest {
 protected:
  // A simulated `device` answering at the rate of programmer model `model`.
  std::unique_ptr<sim::Box> MakeBox(const std::string& model, const std::string& device = "QZ3xxK") {
    sim::Options options;
    options.deviceIndex = *device::findByName(device);
    options.model = model;
    auto made = std::make_unique<sim::Box>(options);
    std::string error;
    EXPECT_TRUE(made->Start(&error)) << error;
    return made;
  }

  // Starts the window with `settings` ("Key=value" lines) in its settings file.
  void StartWith(const std::string& settings) {
    WriteSettings("[CInscriboDlg]\n" + settings);
    StartRecordingWindow();
  }

  // Presses B.check (no file is chosen) and waits for its end; true when it
  // passed.
  bool BlankCheckPasses() {
    const size_t lines = LogLines().size();
    EXPECT_TRUE(hd::Press(*window, kBlankCheck));
    EXPECT_TRUE(WaitOperationEnded(lines));
    return LastLogLine() == LogLine("BLANK:pass");
  }

  // Opens `path` with the Open button and waits until it is loaded.
  void OpenFile(const std::string& path) {
    window->SetResultDisplay("");
    responder->AnswerNextFile(path);
    ASSERT_TRUE(hd::Press(*window, kOpen));
    ASSERT_TRUE(hd::WaitFor([&] { return Text(kResult) == "LOAD"; }, 10s)) << path;
    hd::Sync();
  }

  // Presses Write, waits for its end and returns the chip's first `n` bytes.
  std::vector<uint8_t> WriteAndReadChip(size_t n) {
    RunOperation(kWrite);
    const std::vector<uint8_t> flash = box->flash();
    return std::vector<uint8_t>(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(n));
  }
};

// The file the window shows is the file it programs and logs, when the
// recent list cannot be saved or another window rewrote the settings file.
TEST_F(WindowChoicesTest, WriteProgramsTheFileTheWindowShowsWhateverTheSettingsSay) {
  box = MakeBox("P3000");
  ports = {box->portPath()};
  const std::vector<uint8_t> a = PatternBytes(0x100, 1);
  const std::vector<uint8_t> b = PatternBytes(0x100, 2);
  const std::string fileA = MakeImageFile("a.hex", a);
  const std::string fileB = MakeImageFile("b.hex", b);
  StartWith("DeviceBox=QZ3xxK\nComPortBox=0\nBaudRate=P3000\nm_FullFilePath0=" + fileA + "\n");
  ASSERT_EQ(window->FilePath(), fileA);

  // A settings file the operator made read-only: Open says it cannot save
  // the list, yet goes by the file chosen.
  ASSERT_EQ(::chmod(settingsPath.c_str(), 0444), 0);
  OpenFile(fileB);
  EXPECT_TRUE(ShowedStatus("cannot save the settings file: the file is write-protected"));
  EXPECT_EQ(window->FilePath(), fileB);
  EXPECT_EQ(window->Items(kRecentList)[0], ShortenPath(fileB));
  EXPECT_EQ(WriteAndReadChip(b.size()), b) << "the chip holds the file the window shows";
  EXPECT_EQ(LastLogLine(), "[14:03:59][QZ3xxK][WRITE:true][" + fileB + "]");
  EXPECT_EQ(SettingsText().find(fileB), std::string::npos) << "the file was left as it was";

  // The second entry of the list is the one it shows (the file has none).
  window->SetResultDisplay("");
  ASSERT_TRUE(hd::ChooseIndex(*window, kRecentList, 1));
  ASSERT_TRUE(hd::WaitFor([&] { return Text(kResult) == "LOAD"; }, 10s));
  EXPECT_EQ(window->FilePath(), fileA);
  EXPECT_EQ(window->ViewCopy()[0], a[0]);

  // Another window rewrites the settings file: this one keeps its file for
  // Write, Reload and New alike.
  ASSERT_EQ(::chmod(settingsPath.c_str(), 0644), 0);
  OpenFile(fileB);
  WriteSettings("[CInscriboDlg]\nDeviceBox=QZ3xxK\nm_FullFilePath0=" + fileA + "\n");
  for (int button : {kReload, kNew}) {
    ASSERT_TRUE(hd::Press(*window, button));
    hd::Sync();
    EXPECT_EQ(window->FilePath(), fileB) << button;
  }
  box->setFlash(0, std::vector<uint8_t>(0x100, 0xFF));
  EXPECT_EQ(WriteAndReadChip(b.size()), b);
  EXPECT_EQ(LastLogLine(), "[14:03:59][QZ3xxK][WRITE:true][" + fileB + "]");
  Finish();
}

// Choosing another port or programmer model lets go of a port left open, so
// that the next operation talks to the box chosen, at its rate.
TEST_F(WindowChoicesTest, AnotherPortOrModelReleasesAnOpenPort) {
  box = MakeBox("P3000");
  const std::unique_ptr<sim::Box> other = MakeBox("PQ1");
  ports = {box->portPath(), other->portPath()};
  StartWith("DeviceBox=QZ3xxK\nComPortBox=0\nBaudRate=P3000\n");
  const auto openPort = [&] {
    bool opened = false;
    OnWindow([&] { opened = window->EnsurePortOpen(); });
    return opened;
  };

  // The model first: the port stays the same, its rate changes.
  ASSERT_TRUE(openPort());
  ASSERT_TRUE(hd::Choose(*window, kModelList, "PQ1"));
  hd::Sync();
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_FALSE(window->Port().Channel().IsOpen());

  // Then the port: the PQ1 box on the other one.
  ASSERT_TRUE(openPort());
  EXPECT_EQ(window->Port().Channel().PortName(), box->portPath());
  ASSERT_TRUE(hd::Choose(*window, kPortList, other->portPath()));
  hd::Sync();
  EXPECT_EQ(window->Port().portOpen.load(), 0);
  EXPECT_FALSE(window->Port().Channel().IsOpen());

  EXPECT_TRUE(BlankCheckPasses()) << LastLogLine();
  EXPECT_GT(other->requestCount(), 0u);
  EXPECT_EQ(box->requestCount(), 0u) << "nothing went to the port chosen before";
  ExpectWindowAtRest();
  Finish();
}

// The model list shows the model in force, which decides the line rate and
// Standalone, also when the settings file holds a text that is no tag.
TEST_F(WindowChoicesTest, TheModelListShowsTheModelInForce) {
  struct Case {
    const char* stored;
    const char* inForce;
  };
  const Case cases[] = {{"pq3", "P3000"}, {"PQ", "P3000"}, {"PQ3", "PQ3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The box is the model the list shows: only then does it answer.
    box = MakeBox(c.inForce);
    ports = {box->portPath()};
    StartWith(std::string("DeviceBox=QZ3xxK\nComPortBox=0\nBaudRate=") + c.stored + "\n");
    EXPECT_EQ(window->Model().tag, c.inForce);
    EXPECT_EQ(Text(kModelList), c.inForce);
    EXPECT_EQ(Enabled(kStandalone), std::string(c.inForce) == "PQ3");
    EXPECT_TRUE(BlankCheckPasses()) << LastLogLine();
    EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
    Finish();
    run.reset();
    window.reset();
  }
}

// "3.3v" is checked whenever the chip is given 3.3 V: a kept 5 V choice
// does not apply to a chip without 5 V, and the radios say so.
TEST_F(WindowChoicesTest, TheVoltageShownIsTheVoltageUsed) {
  box = MakeBox("P3000", "QZ3xxK");  // a 3.3 V chip
  ports = {box->portPath()};
  StartWith("DeviceBox=KORIN1.0 B\nComPortBox=0\nBaudRate=P3000\n");
  ASSERT_TRUE(hd::Press(*window, kVolt5));
  ASSERT_TRUE(hd::WaitFor([&] { return window->UseFiveVolt(); }, 10s));

  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "QZ3xxK"));
  ASSERT_TRUE(hd::WaitFor([&] { return !window->IsVisible(kVolt5); }, 10s));
  EXPECT_EQ(window->Check(kVolt33), 1);
  EXPECT_EQ(window->Check(kVolt5), 0);
  EXPECT_TRUE(BlankCheckPasses()) << LastLogLine();
  EXPECT_EQ(CountPrefix(Requests(), "> $set_status,0002#OK"), 1u) << "entered at 3.3 V";
  EXPECT_EQ(CountPrefix(Requests(), "> $set_status,0009#OK"), 0u);

  // Back on a 5 V chip the kept choice applies again.
  ASSERT_TRUE(hd::Choose(*window, kDeviceList, "KORIN1.0 B"));
  ASSERT_TRUE(hd::WaitFor([&] { return window->IsVisible(kVolt5); }, 10s));
  EXPECT_EQ(window->Check(kVolt5), 1);
  EXPECT_EQ(window->Check(kVolt33), 0);
  EXPECT_TRUE(window->UseFiveVolt());
  Finish();
}

}  // namespace
}  // namespace inscribo::testing
