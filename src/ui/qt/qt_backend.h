// The Qt 6 Widgets backend: real windows for the dialogs of ui/. Choose it
// once at start-up, on the thread that will be the window thread (the
// program's main thread), before any dialog is run:
//
//   int main(int argc, char** argv) {
//     inscribo::ui::qt::UseQtBackend(argc, argv);
//     CInscriboDlg dlg;
//     return dlg.DoModal() == -1 ? 1 : 0;
//   }
//
// Every window's event loop is the modal loop of DoModal (QDialog::exec);
// the program needs no other. Message boxes and file dialogs are the Qt
// ones unless a Responder is installed (Backend::SetResponder), which then
// answers them on the window thread: tests use that so that no real modal
// box ever waits for a person.
//
// The window menu (the "system menu" of the dialog templates) is not
// reachable on every platform; items added with Dialog::AddSystemMenuItem
// appear in the menu that a right click on the body of the window opens.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/dialog.h"

namespace inscribo::ui::qt {

// Makes the Qt application object unless one exists, gives it the
// program's icon (resource 128 of the templates' program, compiled in from
// data/icons) and the name of its desktop entry, and chooses the Qt backend
// (idempotent). Aborts when another backend was chosen before.
Backend& UseQtBackend(int& argc, char** argv);

// Writes what `dialog`'s window shows into a PNG file, making the file's
// directory when needed. False when the dialog has no window or the file
// cannot be written. Any thread (runs on the window thread).
bool SaveScreenshot(Dialog& dialog, const std::string& path);

// A text that a control of a dialog cannot show whole in the font it has.
struct ClippedText {
  int controlId = 0;  // the template's id; kIdStatic for unnamed statics
  std::string text;
  int neededWidth = 0, neededHeight = 0;  // pixels the text needs
  int width = 0, height = 0;              // pixels the control has for it
};

// Every push button, check box, radio button, static text, group-box title
// and closed drop-down list of `dialog`'s window, shown or hidden, whose
// text it cannot show whole, measured with the control's font and the
// style in use. A drop-down list that shows a long text shortened with an
// ellipsis and tips the whole text loses nothing and is not listed; edit
// fields (also those of editable combo boxes) scroll and are not measured.
// Any thread (runs on the window thread).
std::vector<ClippedText> ClippedTexts(Dialog& dialog);

// Handles events until `predicate` holds or `timeout` passes; true when it
// held. On the window thread it runs the event loop meanwhile; elsewhere it
// re-checks every few milliseconds.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

}  // namespace inscribo::ui::qt
