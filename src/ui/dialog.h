// ui::Dialog: a window built from a DialogTemplate, with its controls
// addressed by id. The base of every dialog of the program (the main window,
// the settings dialog, the small dialogs) and of property pages.
//
// Lifetime: the Dialog object is made by its owner (usually on the stack of
// the code that runs it) and outlives its window. The window exists from
// DoModal() (or Create()) until EndDialog's loop ends (or DestroyWindow());
// OnInitDialog runs when it has just been made, OnDestroy when it is about
// to go. Control calls while no window exists do nothing and read as empty.
// Destroy a Dialog on the window thread, or on another thread once its
// window has gone (DoModal has returned, or the window was destroyed).
//
// The dialog's life (see Life) ends when its destruction starts: from then
// on no work queued for it runs, and no timer or event of its window reaches
// it. A class that work on other threads can reach (its own threads, tasks
// it queues, overrides of what those call) calls EndLife() first thing in
// its destructor, and so does every class derived from it; the base calls it
// too, but only once the derived parts are gone.
//
// Threads: handlers (On...) run on the window thread. Control calls may come
// from any thread: from another thread, setters are queued and carried out
// in order on the window thread; getters, message boxes, file dialogs and
// DoModal block the calling thread until the window thread has answered. A
// call queued for a dialog whose window has since gone is dropped; a
// message box or file dialog asked for once its life has ended is not shown
// (it answers as if declined).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/geometry.h"
#include "ui/paint_types.h"
#include "ui/responder.h"

namespace inscribo::ui {

class WindowPeer;
class CustomControl;
class PropertySheet;

struct FileDialogOptions {
  std::string filter;            // "Desc|*.a;*.b|All Files(*.*)|*.*||"
  int filterIndex = 0;           // filter shown first
  std::string initialPath;       // start directory or file
  std::string defaultExtension;  // save: "hex" is added to a name without one
  bool overwritePrompt = false;  // save: ask before replacing a file
  bool hideReadOnly = true;      // open: no "open as read-only" box
};

class Dialog {
 public:
  // The link between a Dialog object and the work meant for it: tasks
  // queued for the window thread, the backend's timers and window events.
  // They reach the dialog only through Hold(), which comes back empty once
  // the dialog's life has ended (EndLife), so none of them runs from then
  // on. Any thread may keep the token, for as long as it likes.
  class Life {
   public:
    // The dialog, kept from ending its life on another thread for as long as
    // this is held: EndLife there waits until every hold is released. Take
    // it on the window thread, for the length of one piece of work.
    class Held {
     public:
      Held() = default;
      Held(Held&& other) noexcept;
      Held(const Held&) = delete;
      Held& operator=(const Held&) = delete;
      Held& operator=(Held&&) = delete;
      ~Held();
      explicit operator bool() const { return dialog_ != nullptr; }
      Dialog* get() const { return dialog_; }
      Dialog* operator->() const { return dialog_; }
      Dialog& operator*() const { return *dialog_; }

     private:
      friend class Life;
      Held(Life* life, Dialog* dialog) : life_(life), dialog_(dialog) {}
      Life* life_ = nullptr;
      Dialog* dialog_ = nullptr;
    };

    // The dialog, or an empty hold once its life has ended.
    Held Hold();
    // Whether the dialog's life has ended. Any thread.
    bool Ended() const;

   private:
    friend class Dialog;
    mutable std::mutex mutex_;           // guards the two below
    std::condition_variable released_;   // a hold was released
    Dialog* dialog_ = nullptr;           // nullptr once the life has ended
    int holds_ = 0;
  };

  explicit Dialog(DialogTemplate tmpl, Dialog* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogTemplate& Template() const { return template_; }
  Dialog* Parent() const { return parent_; }
  std::shared_ptr<Life> LifeToken() const { return life_; }

  // --- Window life -------------------------------------------------------
  // Makes the window, runs OnInitDialog, then handles events until
  // EndDialog; returns EndDialog's code, or -1 when no window could be made
  // (no backend, or the window is already open). From a thread other than
  // the window thread it runs there and blocks the caller.
  int DoModal();
  // Makes the window without a modal loop (modeless). False as for DoModal.
  bool Create();
  // Ends a modal run with `code` once the current handler returns; closes a
  // modeless window. Any thread.
  void EndDialog(int code);
  void DestroyWindow();
  // Whether the window exists now. Any thread; from another thread the
  // answer may be overtaken by calls still queued for the window thread.
  bool HasWindow() const { return windowOpen_.load(std::memory_order_acquire); }

  void SetCaption(const std::string& text);
  std::string Caption() const;
  Rect ClientRect() const;
  // Template dialog units to this window's pixels.
  Rect MapDialogRect(Rect dialogUnits) const;

  // --- Controls by id ------------------------------------------------------
  void SetText(int id, const std::string& text);
  std::string Text(int id) const;
  void Enable(int id, bool enable = true);
  bool IsEnabled(int id) const;
  void Show(int id, bool show = true);
  bool IsVisible(int id) const;
  // 0 unchecked, 1 checked, 2 indeterminate. Does not notify the dialog.
  void SetCheck(int id, int state);
  int Check(int id) const;
  // Checks `id` and unchecks the other radio buttons of the ids first..last.
  void CheckRadioButton(int first, int last, int id);
  void SetReadOnly(int id, bool readOnly);
  bool IsReadOnly(int id) const;
  void SetToolTip(int id, const std::string& text);
  void SetFocus(int id);
  Rect ControlRect(int id) const;  // client pixels
  void MoveControl(int id, Rect rect);

  // Combo boxes and list boxes. Indices as the framework gives them; a
  // failed call returns kListError (-1). Programmatic changes do not notify.
  int AddString(int id, const std::string& text);
  int InsertString(int id, int index, const std::string& text);
  int DeleteString(int id, int index);
  void ResetContent(int id);
  int Count(int id) const;
  int CurSel(int id) const;
  int SetCurSel(int id, int index);
  std::string ItemText(int id, int index) const;
  std::vector<std::string> Items(int id) const;
  int FindStringExact(int id, const std::string& text, int startAfter = -1) const;
  int FindString(int id, const std::string& prefix, int startAfter = -1) const;
  // Selects the first entry that begins with `prefix`; returns its index.
  int SelectString(int id, const std::string& prefix, int startAfter = -1);

  // Progress bars.
  void SetRange(int id, int low, int high);
  void SetPos(int id, int pos);
  int Pos(int id) const;

  // Asks again for the colours of the statics (see StaticStyleFor).
  void RedrawStatics();

  // --- Timers and messages ---------------------------------------------------
  // OnTimer(id) every `periodMs` on the window thread until KillTimer; a
  // second SetTimer with the same id restarts it.
  void SetTimer(int id, int periodMs);
  void KillTimer(int id);
  // Queues OnMessage(message) for the window thread. Any thread.
  void PostMessage(int message);

  // --- Questions to the operator ------------------------------------------
  // Shows a message box owned by this dialog and returns the button pressed.
  // Without a default the first button is the default; an empty caption is
  // the application name. From a worker, blocks it until answered.
  MessageResult MessageBox(const std::string& text,
                           MessageButtons buttons = MessageButtons::kOk,
                           std::optional<MessageResult> defaultButton = {},
                           const std::string& caption = {},
                           MessageIcon icon = MessageIcon::kNone);
  // The chosen full path, or nothing when cancelled.
  std::optional<std::string> OpenFileDialog(const FileDialogOptions& options);
  std::optional<std::string> SaveFileDialog(const FileDialogOptions& options);

  // --- Window decorations ----------------------------------------------------
  // Adds an item to the window menu (a separator first when `separator`);
  // choosing it calls OnSysCommand(id).
  void AddSystemMenuItem(int id, const std::string& text, bool separator = true);
  // Moves the window with the pointer; call from OnLButtonDown.
  void BeginWindowMove();

  // --- Custom controls ---------------------------------------------------------
  // Binds `control` to template control `id` of kind kCustom before the
  // window exists; the window then creates it in place.
  void BindCustomControl(int id, CustomControl* control, uint32_t customStyle = 0);

  // --- Handlers (window thread) -------------------------------------------------
  virtual bool OnInitDialog() { return true; }
  // Default: kIdOk calls OnOK, kIdCancel calls OnCancel.
  virtual void OnCommand(int id, int code);
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // The close box; default: as Escape, OnCommand(kIdCancel, kButtonClicked).
  virtual void OnClose() { OnCommand(kIdCancel, kButtonClicked); }
  virtual void OnTimer(int id) { (void)id; }
  virtual int OnMessage(int message) { (void)message; return 0; }
  virtual void OnSysCommand(int id) { (void)id; }
  // F1, the operator's request for help. Default: nothing.
  virtual void OnHelp() {}
  // A left press on the body of the window, not on a control that takes it.
  virtual void OnLButtonDown(Point at) { (void)at; }
  virtual void OnDestroy() {}
  // How a static control (also group boxes, check boxes, radio buttons and
  // read-only edits) is drawn; asked whenever it is drawn. Default: as is.
  virtual StaticStyle StaticStyleFor(int id) const { (void)id; return {}; }

  // --- For backends ------------------------------------------------------------
  WindowPeer* Peer() const { return peer_.get(); }
  struct CustomBinding {
    int id;
    CustomControl* control;
    uint32_t style;
  };
  const std::vector<CustomBinding>& CustomBindings() const { return customBindings_; }
  // Custom controls created in this window register here, so that they are
  // detached when it goes away.
  void RegisterCustom(CustomControl* control);
  void UnregisterCustom(CustomControl* control);
  // Property sheets hosted in this window, closed before it goes away.
  void RegisterSheet(PropertySheet* sheet);
  void UnregisterSheet(PropertySheet* sheet);
  // Whether EndDialog was called for the current window, and its code.
  bool EndRequested() const { return endRequested_; }

 protected:
  // Ends the dialog's life (see Life): work meant for it no longer reaches
  // it, work already reaching it on the window thread has ended when this
  // returns (except when it is called on that thread, where such work can
  // only be further down the same stack), then LifeEnding() runs. Any
  // thread; the second and later calls do nothing. Call it first thing in
  // the destructor (see the lifetime note above).
  void EndLife();
  // Runs once, from EndLife, while the whole object still exists: a dialog
  // that runs threads of its own stops and joins them here.
  virtual void LifeEnding() {}
  // Runs `task` on the window thread (at once when called there), unless
  // the dialog's life has ended by the time it would run; while it runs,
  // the life cannot end on another thread. Any thread.
  void RunOnWindow(std::function<void()> task);

  // Property pages make their window inside a sheet instead.
  void AdoptWindow(std::unique_ptr<WindowPeer> peer);
  void ReleaseWindow();

 private:
  friend class PropertySheet;
  void Call(std::function<void(WindowPeer&)> fn);
  void Query(std::function<void(WindowPeer&)> fn) const;
  bool MakeWindow();
  std::optional<std::string> FileDialog(bool save, const FileDialogOptions& options);

  DialogTemplate template_;
  Dialog* parent_;
  std::shared_ptr<Life> life_;
  std::unique_ptr<WindowPeer> peer_;  // window thread only
  std::atomic<bool> windowOpen_{false};  // peer_ != nullptr, for any thread
  bool modeless_ = false;
  bool endRequested_ = false;
  std::vector<CustomBinding> customBindings_;
  std::vector<CustomControl*> customs_;  // created in the current window
  std::vector<PropertySheet*> sheets_;   // hosted in the current window
};

}  // namespace inscribo::ui
