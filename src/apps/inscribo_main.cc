// inscribo: the desktop tool. Answers --help and --version before any
// window opens; otherwise chooses the Qt backend, makes sure the settings
// directory exists, and runs the main window until it closes.
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

#include "app/inscribo_dlg.h"
#include "app/log_location.h"
#include "app/settings_file.h"
#include "inscribo_version.h"
#include "ui/qt/qt_backend.h"

namespace {

constexpr char kHelp[] =
    "Usage: inscribo [--help] [--version]\n"
    "\n"
    "The desktop window of Inscribo, the programming tool of the Pavlix box:\n"
    "load an Intel HEX or .DM image, choose the chip, the programmer model and\n"
    "the port, and blank-check, erase, write, verify, read and lock the chip.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and end\n"
    "  --version  print the version and end\n"
    "\n"
    "Settings are kept in $INSCRIBO_SETTINGS, else in\n"
    "${XDG_CONFIG_HOME:-~/.config}/PNLOG/Pavlix_Manager.ini; the operation log\n"
    "goes to PN_LOG/ below the current directory.\n"
    "See also inscribo-cli(1), the same window for scripts, and pavlix-sim(1).\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kHelp;
      return std::cout.flush() ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "inscribo " << inscribo::kVersion << '\n';
      return std::cout.flush() ? 0 : 1;
    }
  }
  inscribo::ui::Backend& backend = inscribo::ui::qt::UseQtBackend(argc, argv);
  backend.SetApplicationName("Inscribo");
  // A directory that cannot be made is no reason not to run: every settings
  // read then gives its default and every write fails quietly.
  inscribo::CreateSettingsDirectory(inscribo::SettingsFilePath());
  // The operation log: below the current directory, unless started where
  // nobody would look for it (see app/log_location.h).
  inscribo::CInscriboDlg::Environment env;
  env.logDirectory = inscribo::LogBaseDirectory(inscribo::LogUser::kWindow);
  inscribo::CreateLogBaseDirectory(env.logDirectory);
  // The window embeds the image buffers: it lives on the heap.
  auto window = std::make_unique<inscribo::CInscriboDlg>(std::move(env));
  return window->DoModal() == -1 ? 1 : 0;
}
