// Every text of every dialog fits its control in the fonts this machine
// has (the Qt backend on the offscreen platform): the buttons, check boxes,
// radio buttons, statics, group titles and closed drop-down lists of the
// main window, in the states an operator sees, of the About box and of the
// Read range dialog. A clipped text fails with the control, the text and
// the pixels it needs and has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/about_dlg.h"
#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "device/device_catalogue.h"
#include "settings/addr_read_dlg.h"
#include "testing/temp_dir.h"
#include "ui/qt/qt_backend.h"
#include "ui/scripted_responder.h"

namespace inscribo {
namespace {

using namespace main_id;

std::string Describe(const std::vector<ui::qt::ClippedText>& clipped) {
  std::ostringstream out;
  for (const ui::qt::ClippedText& c : clipped) {
    out << "\n  control " << c.controlId << " \"" << c.text << "\" needs " << c.neededWidth
        << "x" << c.neededHeight << " px, has " << c.width << "x" << c.height;
  }
  return out.str();
}

#define EXPECT_ALL_FIT(dialog, state)                                        \
  do {                                                                       \
    const auto clipped = ui::qt::ClippedTexts(dialog);                       \
    EXPECT_TRUE(clipped.empty()) << (state) << ":" << Describe(clipped);     \
  } while (false)

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_text_fit_qt_test";
    static char* argv[] = {name, nullptr};
    backend_ = &ui::qt::UseQtBackend(argc, argv);
    responder_ = std::make_shared<ui::ScriptedResponder>();
    backend_->SetResponder(responder_);
    settings_ = dir_.File("PNLOG/Pavlix_Manager.ini");
    ASSERT_TRUE(CreateSettingsDirectory(settings_));
  }
  void TearDown() override { backend_->SetResponder(nullptr); }

  std::unique_ptr<CInscriboDlg> OpenMainWindow() {
    CInscriboDlg::Environment env;
    env.settingsPath = settings_;
    env.logDirectory = dir_.path();
    env.listPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/pts/12"}; };
    auto window = std::make_unique<CInscriboDlg>(env);
    EXPECT_TRUE(window->Create());
    return window;
  }

  ui::Backend* backend_ = nullptr;
  std::shared_ptr<ui::ScriptedResponder> responder_;
  testing::TempDir dir_;
  std::string settings_;
};

TEST_F(TextFitTest, MainWindowInEveryStateItShows) {
  auto window = OpenMainWindow();
  EXPECT_ALL_FIT(*window, "at start-up");

  // Every device name in the closed device list.
  for (int row = 0; row < device::count(); ++row) {
    const std::string& name = device::row(row).name;
    window->SetCurSel(kDeviceList, window->FindStringExact(kDeviceList, name));
    EXPECT_ALL_FIT(*window, "device " + name);
  }
  // Both ports: the long one is shortened and tipped, the other fits.
  for (int port = 0; port < window->Count(kPortList); ++port) {
    window->SetCurSel(kPortList, port);
    EXPECT_ALL_FIT(*window, "port " + window->Text(kPortList));
  }
  // What the operations write into the result display, the checksums, the
  // elapsed time, the option labels and the Run Target button.
  for (const char* result : {"PASS", "FAIL", "LOAD", "Run", "Auto", "Write", "Verify", "Read",
                             "Erase", "Blank", "Lock"}) {
    window->SetResultDisplay(result);
    EXPECT_ALL_FIT(*window, std::string("result ") + result);
  }
  window->SetText(kChecksum, "0xFFFF");
  window->SetText(kOldChecksum, "0xFFFF  ");
  window->SetText(kElapsed, "3599 sec");
  window->SetText(kRunTarget, "Stop Target");
  Options every;
  for (int* flag : {&every.Erase, &every.Blank, &every.Write, &every.Verify, &every.Lock,
                    &every.mHexAutoReload, &every.mHighSpeedWrite, &every.InfoVerify,
                    &every.mHexFormatCheck}) {
    *flag = 1;
  }
  for (const OptionLabel& label : OptionLabels(every)) {
    window->SetText(label.controlId, label.text);
  }
  window->RedrawStatics();
  EXPECT_ALL_FIT(*window, "during and after an operation");
  window->DestroyWindow();
}

TEST_F(TextFitTest, AboutBoxAndReadRangeDialog) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create());
  EXPECT_ALL_FIT(about, "About");
  about.DestroyWindow();

  std::string start = "0x0000", end = "0xFFFF";
  CAddrReadDlg range(start, end);
  ASSERT_TRUE(range.Create());
  EXPECT_ALL_FIT(range, "Read range");
  range.DestroyWindow();
}

}  // namespace
}  // namespace inscribo
