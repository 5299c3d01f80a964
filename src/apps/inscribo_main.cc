// inscribo: the desktop tool. Chooses the Qt backend, makes sure the
// settings directory exists, and runs the main window until it closes.
#include <memory>
#include <utility>

#include "app/inscribo_dlg.h"
#include "app/log_location.h"
#include "app/settings_file.h"
#include "ui/qt/qt_backend.h"

int main(int argc, char** argv) {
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
