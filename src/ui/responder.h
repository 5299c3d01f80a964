// Questions a dialog asks its operator outside its own controls: message
// boxes and the open and save file dialogs. A Responder answers them in
// place of a person. The headless backend always asks its responder (tests
// script one; the command line implements one that prints the question and
// answers from its options or a terminal prompt); the Qt backend asks it
// only when one is installed, so that tests never wait on a real modal box.
//
// Threads: the headless backend calls the responder on a thread of its own
// while the window thread keeps handling events (timers fire, worker calls
// are carried out), as they do while a real modal box is open. Boxes can
// nest, so calls may overlap: a responder guards its own state. The Qt
// backend calls it on the window thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/file_filter.h"

namespace inscribo::ui {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

// The button pressed; the values are the framework's command ids.
enum class MessageResult { kOk = kIdOk, kCancel = kIdCancel, kYes = kIdYes, kNo = kIdNo };

struct MessageBoxRequest {
  std::string text;     // UTF-8, may hold "\n" and "\r\n"
  std::string caption;  // never empty: the application name when not given
  MessageButtons buttons = MessageButtons::kOk;
  MessageResult defaultButton = MessageResult::kOk;  // Enter presses it
  MessageIcon icon = MessageIcon::kNone;
  int ownerTemplateId = 0;  // template id of the owning dialog, 0 for none
};

struct FileDialogRequest {
  bool save = false;
  std::string filter;                // as given: "Desc|*.a;*.b|...||"
  std::vector<FileFilter> filters;   // the same, parsed
  int filterIndex = 0;               // the filter shown first
  std::string initialPath;           // directory or file to start from
  std::string defaultExtension;      // "hex": added to a save name without one
  bool overwritePrompt = false;      // save: ask before replacing a file
  bool hideReadOnly = true;          // no "open as read-only" box
  int ownerTemplateId = 0;
};

class Dialog;

class Responder {
 public:
  virtual ~Responder() = default;
  // Returns the pressed button; an answer that is not one of the request's
  // buttons is taken as the default button.
  virtual MessageResult AnswerMessageBox(const MessageBoxRequest& request) = 0;
  // Returns the chosen full path, or nothing for Cancel. With
  // overwritePrompt set, answering a path is taken as confirmed.
  virtual std::optional<std::string> AnswerFileDialog(const FileDialogRequest& request) = 0;
  // A modal dialog has opened (headless only): called on the window thread
  // after its OnInitDialog. The responder may operate it here (ui/headless
  // driver functions work on the window thread too) or leave it to another
  // thread. Default: nothing.
  virtual void DialogOpened(Dialog& dialog) { (void)dialog; }
};

// True when `result` is one of the buttons of `buttons`.
bool IsButtonOf(MessageButtons buttons, MessageResult result);

}  // namespace inscribo::ui
