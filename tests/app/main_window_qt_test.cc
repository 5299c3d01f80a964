// The main window on the Qt backend (offscreen platform): it starts with the
// defaults and the program's icon, loads the example image for its device,
// opens the About box with F1, and is saved as screenshots
// (build/screenshots/main-window.png, main-window-loaded.png, about.png)
// for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/about_dlg.h"
#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "testing/temp_dir.h"
#include "ui/qt/qt_backend.h"
#include "ui/scripted_responder.h"

// The system's font configuration library keeps a cache for the life of the
// process; under the leak checker that shows as a leak that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace inscribo {
namespace {

using namespace main_id;

TEST(MainWindowQtTest, StartsThenLoadsTheExampleAndIsPhotographed) {
  static int argc = 1;
  static char name[] = "app_main_window_qt_test";
  static char* argv[] = {name, nullptr};
  ui::Backend& backend = ui::qt::UseQtBackend(argc, argv);
  // The program's icon in every size a desktop asks for, and the name of
  // its desktop entry, which Wayland compositors take the icon from.
  for (int size : {16, 32, 48, 128, 256}) {
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(size, size))) << size;
  }
  EXPECT_EQ(QGuiApplication::desktopFileName(), "inscribo");
  auto responder = std::make_shared<ui::ScriptedResponder>();
  backend.SetResponder(responder);

  testing::TempDir dir;
  const std::string settings = dir.File("PNLOG/Pavlix_Manager.ini");
  ::setenv("INSCRIBO_SETTINGS", settings.c_str(), 1);
  ASSERT_TRUE(CreateSettingsDirectory(settings));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  CInscriboDlg::Environment env;
  env.listPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0"}; };
  auto window = std::make_unique<CInscriboDlg>(env);
  ASSERT_TRUE(window->Create());
  EXPECT_EQ(window->Caption(), "Pavlix_Manager_V19.21");
  EXPECT_EQ(window->Text(kDeviceList), "KORIN1.0 B");
  EXPECT_EQ(window->Text(kModelList), "P3000");
  EXPECT_EQ(window->Check(kVolt33), 1);
  EXPECT_EQ(window->Text(1177), "Erase.");
  EXPECT_EQ(window->Text(1180), "Blank");
  EXPECT_EQ(window->StaticStyleFor(1177).text, ui::Rgb(0, 255, 0));
  EXPECT_EQ(window->StaticStyleFor(kResult).background, ui::Rgb(0, 0, 0));
  const std::string shots = INSCRIBO_SCREENSHOT_DIR;
  ASSERT_TRUE(ui::qt::SaveScreenshot(*window, shots + "/main-window.png"));

  // The operator picks QZ3xxK and opens the example image.
  ASSERT_GE(window->SetCurSel(kDeviceList, window->FindStringExact(kDeviceList, "QZ3xxK")), 0);
  window->OnCommand(kDeviceList, ui::kSelectionChange);
  EXPECT_FALSE(window->IsVisible(kVolt5));
  const std::string example = std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex";
  responder->AnswerNextFile(example);
  window->OnCommand(kOpen, ui::kButtonClicked);
  EXPECT_EQ(window->Text(kResult), "LOAD");
  EXPECT_EQ(window->Text(kChecksum), "0xE3C2");
  EXPECT_EQ(window->Text(kOldChecksum), "0xE3C2  ");
  EXPECT_EQ(window->Image().imageEnd, 0x17Fu);
  EXPECT_EQ(window->FilePath(), example);
  EXPECT_TRUE(responder->Boxes().empty());
  // The chosen port's path is longer than its box: shown by its end.
  ASSERT_EQ(window->SetCurSel(kPortList, 0), 0);
  EXPECT_EQ(window->Text(kPortList), "/dev/ttyUSB0");
  window->SetStatusLine("Loaded " + example);
  ASSERT_TRUE(ui::qt::SaveScreenshot(*window, shots + "/main-window-loaded.png"));

  // F1 opens the About box; its button reads "OK" and closes it.
  QWidget* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == "Pavlix_Manager_V19.21") main = w;
  }
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->windowIcon().isNull());
  std::string aboutButton;
  int aboutTemplate = 0;
  responder->OnDialogOpened([&](ui::Dialog& about) {
    aboutTemplate = about.Template().id;
    EXPECT_TRUE(ui::qt::SaveScreenshot(about, shots + "/about.png"));
    QWidget* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == "Inscribo 정보") box = w;
    }
    if (auto* ok = box ? box->findChild<QPushButton*>() : nullptr) {
      aboutButton = ok->text().toStdString();
      QTimer::singleShot(0, ok, &QPushButton::click);
    } else {
      QTimer::singleShot(0, [&about] { about.EndDialog(ui::kIdCancel); });
    }
  });
  // Pressed while a mouse-only list has the focus, which eats every key.
  QApplication::setActiveWindow(main);
  QWidget* devices = nullptr;
  for (QComboBox* combo : main->findChildren<QComboBox*>()) {
    if (combo->currentText() == "QZ3xxK") devices = combo;
  }
  ASSERT_NE(devices, nullptr);
  devices->setFocus();
  QTest::keyClick(devices, Qt::Key_F1);
  responder->OnDialogOpened(nullptr);
  EXPECT_EQ(aboutTemplate, 100);
  EXPECT_EQ(aboutButton, "OK");

  window->DestroyWindow();
  window.reset();
  backend.SetResponder(nullptr);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace inscribo
