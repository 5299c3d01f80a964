// For tests only: the main window on the headless backend, run modally on a
// thread of its own, with the settings file in a fresh temporary directory
// (INSCRIBO_SETTINGS), the current directory there too (so "PN_LOG" lands
// in it), a fixed clock for the log, an injected port list, and a scripted
// responder for message boxes and file dialogs.
//
// Handlers run on the window thread after the driver call that triggers
// them; a test waits for their visible effect (hd::WaitFor), or closes the
// window with Finish(): once DoModal has returned every handler has ended,
// so what did not happen can be asserted then.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "app/settings_file.h"
#include "testing/temp_dir.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"
#include "ui/scripted_responder.h"

namespace inscribo::testing {

namespace hd = ui::headless;
using namespace std::chrono_literals;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::UseHeadlessBackend();
    responder = std::make_shared<ui::ScriptedResponder>();
    ui::CurrentBackend()->SetResponder(responder);
    settingsPath = dir.File("PNLOG/Pavlix_Manager.ini");
    ::setenv("INSCRIBO_SETTINGS", settingsPath.c_str(), 1);
    ASSERT_TRUE(CreateSettingsDirectory(settingsPath));
    previousDirectory = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }

  void TearDown() override {
    run.reset();
    window.reset();
    ui::CurrentBackend()->SetResponder(nullptr);
    std::filesystem::current_path(previousDirectory);
  }

  // Makes and opens the window; its start-up has ended when this returns.
  void Start(CInscriboDlg::Environment env = {}) {
    if (!env.listPorts) env.listPorts = [this] { return ports; };
    if (!env.clock) env.clock = [] { return LocalTime{2024, 3, 15, 14, 3, 59}; };
    window = std::make_unique<CInscriboDlg>(std::move(env));
    run = std::make_unique<hd::ModalRun>(*window);
    ASSERT_TRUE(run->WaitOpen(10s));
    ASSERT_TRUE(hd::WaitFor([this] { return window->Initialised(); }, 10s));
    hd::Sync();
  }

  // Closes the window and waits until its modal run has returned.
  void Finish() {
    ASSERT_TRUE(window->OperationRunning() == false);
    window->EndDialog(ui::kIdCancel);
    ASSERT_TRUE(run->Wait(10s).has_value());
  }

  void WriteSettings(const std::string& text) { WriteFileBytes(settingsPath, text); }
  std::string SettingsText() const { return ReadFileBytes(settingsPath); }
  std::string LogText() const { return ReadFileBytes(dir.File("PN_LOG/Pavlix_Manager_240315.log")); }

  // A file in the temporary directory, written with `text`.
  std::string MakeFile(const std::string& name, const std::string& text) {
    std::string path = dir.File(name);
    WriteFileBytes(path, text);
    return path;
  }

  std::string Text(int id) { return hd::TextOf(*window, id); }
  bool Enabled(int id) { return window->IsEnabled(id); }
  bool WaitText(int id, const std::string& text) {
    return hd::WaitFor([&] { return hd::TextOf(*window, id) == text; }, 10s);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : responder->Boxes()) texts.push_back(box.text);
    return texts;
  }
  // Runs `fn` on the window thread, as a handler would.
  void OnWindow(const std::function<void()>& fn) { ASSERT_TRUE(ui::RunOnWindowThreadAndWait(fn)); }

  TempDir dir;
  std::string settingsPath;
  std::filesystem::path previousDirectory;
  std::vector<std::string> ports;
  std::shared_ptr<ui::ScriptedResponder> responder;
  std::unique_ptr<CInscriboDlg> window;
  std::unique_ptr<hd::ModalRun> run;
};

}  // namespace inscribo::testing
