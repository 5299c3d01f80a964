// The one interface both backends implement, and the calls that reach the
// window thread from anywhere.
//
// The program chooses its backend once at start-up (ui::UseHeadlessBackend()
// in ui/headless_backend.h, ui::qt::UseQtBackend() in ui/qt/qt_backend.h);
// it stays until the process ends. Everything here may be called from any
// thread once a backend is chosen.
//
// The window thread owns every window and control. A call from another
// thread is queued to it and carried out in the order the calls were made;
// RunOnWindowThreadAndWait blocks its caller until the call has run. The
// window thread never waits for another thread. A queued call whose window
// has gone away is dropped, and a waiting caller is then released.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/responder.h"

namespace inscribo::ui {

class Dialog;
class WindowPeer;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool IsWindowThread() const = 0;
  // Queues `task` for the window thread. A task that can never run is
  // destroyed unrun.
  virtual void Post(std::function<void()> task) = 0;
  // Runs `task` on the window thread and waits for it; false when it was
  // dropped. On the window thread it runs at once.
  virtual bool RunAndWait(std::function<void()> task);

  // Window thread only.
  virtual std::unique_ptr<WindowPeer> CreateWindow(Dialog& dialog, WindowPeer* owner) = 0;
  virtual MessageResult ShowMessageBox(WindowPeer* owner, const MessageBoxRequest& request) = 0;
  virtual std::optional<std::string> ShowFileDialog(WindowPeer* owner,
                                                    const FileDialogRequest& request) = 0;
  // A modal dialog has opened (after OnInitDialog).
  virtual void DialogOpened(Dialog& dialog) { (void)dialog; }

  // The responder that answers message boxes and file dialogs (see
  // ui/responder.h); nullptr removes it. Any thread.
  virtual void SetResponder(std::shared_ptr<Responder> responder) = 0;
  virtual std::shared_ptr<Responder> GetResponder() const = 0;

  // Caption of message boxes that name none. Set once at start-up.
  void SetApplicationName(std::string name) { applicationName_ = std::move(name); }
  const std::string& ApplicationName() const { return applicationName_; }

 private:
  std::string applicationName_ = "Inscribo";
};

// The chosen backend, or nullptr before one was chosen.
Backend* CurrentBackend();

// Makes `backend` the program's backend. Only the Use...Backend functions
// call it; a second call with another backend is refused (returns false and
// destroys the offered one).
bool InstallBackend(std::unique_ptr<Backend> backend);

// Queues `fn` for the window thread; runs it at once on the window thread.
void RunOnWindowThread(std::function<void()> fn);
// Runs `fn` on the window thread and waits until it has run; false when it
// was dropped or no backend was chosen.
bool RunOnWindowThreadAndWait(std::function<void()> fn);

}  // namespace inscribo::ui
