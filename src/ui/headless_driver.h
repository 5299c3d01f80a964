// Operating headless windows as an operator would: press buttons by id,
// choose list entries by text, tick boxes, type into edits, close windows;
// read what they show; wait for a condition with a deadline; run a dialog
// modally on a thread of its own. Tests use it, and so does the command
// line, which is a scripted operator of the main window.
//
// Every function may be called from any thread once the headless backend
// is chosen. Actions are checked on the window thread as a person would
// find the control (it exists, is visible and enabled; an edit is not
// read-only) and return false when it could not be used. The handler the
// action triggers (OnCommand and the like) is queued after that check and
// runs on the window thread, so a handler that opens a modal dialog does not
// block the caller; a later call from the same thread runs after it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/custom_control.h"
#include "ui/dialog.h"
#include "ui/headless_window.h"
#include "ui/paint_types.h"
#include "ui/property_sheet.h"

namespace inscribo::ui::headless {

using Milliseconds = std::chrono::milliseconds;

// A handle on a dialog that stays safe to use after the dialog is gone:
// every call through it then fails.
class DialogRef {
 public:
  DialogRef(Dialog& dialog) : life_(dialog.LifeToken()) {}  // NOLINT: implicit on purpose
  explicit DialogRef(std::shared_ptr<Dialog::Life> life) : life_(std::move(life)) {}
  // Window thread only: the dialog, held for as long as the result is kept,
  // or empty once its life has ended.
  Dialog::Life::Held Get() const { return life_ ? life_->Hold() : Dialog::Life::Held(); }
  const std::shared_ptr<Dialog::Life>& Token() const { return life_; }

 private:
  std::shared_ptr<Dialog::Life> life_;
};

// --- Actions --------------------------------------------------------------
// A push button, check box (toggles) or radio button (checks it, unchecks
// the rest of its group), then OnCommand(id, kButtonClicked).
bool Press(const DialogRef& dialog, int id);
// Sets a check box to `on` by pressing it when it differs.
bool Tick(const DialogRef& dialog, int id, bool on);
// Opens the list of a combo box (OnCommand(id, kComboDropDown) runs first,
// as it may refill the list), selects the entry equal to `text`, then
// OnCommand(id, kSelectionChange) and, for combos, kComboCloseUp. List
// boxes: the same without drop-down and close-up.
bool Choose(const DialogRef& dialog, int id, const std::string& text);
bool ChooseIndex(const DialogRef& dialog, int id, int index);
// Opens and closes the list of a combo box without choosing.
bool DropDown(const DialogRef& dialog, int id);
// Replaces the text of an edit (then kEditChange) or of the edit of a
// combo box (then kComboEditChange).
bool Type(const DialogRef& dialog, int id, const std::string& text);
// The close box: OnClose().
bool Close(const DialogRef& dialog);
// Escape: OnCommand(kIdCancel, kButtonClicked).
bool Escape(const DialogRef& dialog);
// Enter: presses the default button, else OnCommand(kIdOk, kButtonClicked).
bool Enter(const DialogRef& dialog);
bool ChooseSystemMenuItem(const DialogRef& dialog, int id);
// A left press on the body of the window: OnLButtonDown(at).
bool ClickBody(const DialogRef& dialog, Point at);
// Chooses tab `index` of a sheet hosted by `host`; false when the page shown
// refused to be left or the tab does not exist.
bool SelectTab(const DialogRef& host, PropertySheet& sheet, int index);

// --- Reading ----------------------------------------------------------------
bool IsOpen(const DialogRef& dialog);
std::string TextOf(const DialogRef& dialog, int id);
// How the dialog answers for control `id` now, as drawing it would ask.
StaticStyle StyleOf(const DialogRef& dialog, int id);
std::string ToolTipOf(const DialogRef& dialog, int id);
std::vector<std::pair<int, std::string>> SystemMenuOf(const DialogRef& dialog);
// The id of the control that has the focus (a custom control's own id), 0
// for none.
int FocusedId(const DialogRef& dialog);
int WindowMoveRequests(const DialogRef& dialog);
std::vector<std::string> TabsOf(const DialogRef& host, PropertySheet& sheet);
// The newest open dialog made from template `templateId`.
std::optional<DialogRef> FindOpenDialog(int templateId);

// --- Waiting ------------------------------------------------------------------
// Waits until `predicate` holds or `timeout` passes; true when it held. On
// the window thread (inside a handler) it runs the event loop meanwhile;
// elsewhere it re-checks after every event the window thread handles.
bool WaitFor(const std::function<bool()>& predicate, Milliseconds timeout);
// Waits until every call queued so far for the window thread has run.
void Sync();
std::optional<DialogRef> WaitForDialog(int templateId, Milliseconds timeout);

// Runs `dialog.DoModal()` on a thread of its own. The destructor ends a
// dialog still open with kIdCancel and joins the thread.
class ModalRun {
 public:
  explicit ModalRun(Dialog& dialog);
  ~ModalRun();
  ModalRun(const ModalRun&) = delete;
  ModalRun& operator=(const ModalRun&) = delete;

  bool WaitOpen(Milliseconds timeout);
  // DoModal's result once it has returned within `timeout`.
  std::optional<int> Wait(Milliseconds timeout);

 private:
  struct State;
  DialogRef dialog_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// --- Custom controls ------------------------------------------------------------
// Each runs on the window thread and does nothing when the control has no
// window.
std::vector<DrawCall> Paint(CustomControl& control);
void KeyDown(CustomControl& control, int virtualKey, uint32_t modifiers = 0);
void Char(CustomControl& control, char32_t ch, uint32_t modifiers = 0);
void MouseDown(CustomControl& control, Point at, uint32_t modifiers = 0,
               MouseButton button = MouseButton::kLeft);
void MouseUp(CustomControl& control, Point at, uint32_t modifiers = 0,
             MouseButton button = MouseButton::kLeft);
void MouseMove(CustomControl& control, Point at, uint32_t modifiers = kLeftButtonHeld);
void DoubleClick(CustomControl& control, Point at, uint32_t modifiers = 0);
void Wheel(CustomControl& control, int delta, uint32_t modifiers = 0);
// A scroll bar action; for kThumbTrack the bar's track position is `pos`.
void Scroll(CustomControl& control, Orientation o, ScrollCode code, int pos = 0);
// Gives the control the focus (true) or takes it away (false).
void Focus(CustomControl& control, bool in);
// Resizes the control's window to `size` (outer pixels); OnSize follows.
void Resize(CustomControl& control, Size size);
HeadlessCustom::Caret CaretOf(CustomControl& control);
ScrollInfo ScrollOf(CustomControl& control, Orientation o);
bool CaptureOf(CustomControl& control);
// The control's running timers: id and period in milliseconds.
std::map<int, int> TimersOf(CustomControl& control);
int InvalidationsOf(CustomControl& control);

}  // namespace inscribo::ui::headless
