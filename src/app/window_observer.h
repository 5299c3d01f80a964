// What the main window tells an observer about its own course, for a program
// that operates it (inscribo-cli's scripted operator) and must know when a
// button's handler is done and when an operation runs and ends, instead of
// guessing from counts or from log lines.
//
// The observer is named in CInscriboDlg::Environment; the window keeps it
// alive while it may still call it. Its calls are made on the thread named below and must return
// quickly (note the event, wake a waiting thread): the window thread and the
// operation thread wait for them.
#pragma once

namespace inscribo {

enum class Operation;  // engine/flash_thread.h

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;

  // Window thread: the handler of button `id` has returned, with every
  // question and dialog it ran. `launchedOperation`: it handed an operation
  // to a new operation thread, whose OperationStarted follows.
  virtual void ButtonHandled(int id, bool launchedOperation) = 0;

  // Operation thread: its first act, `op` starts running. An operation
  // counts as started from here, not from the button press.
  virtual void OperationStarted(Operation op) = 0;

  // Operation thread: its last act. The operation has logged its end and
  // released the port; the window takes a new operation from here on.
  virtual void OperationEnded(Operation op) = 0;
};

}  // namespace inscribo
