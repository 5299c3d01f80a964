/*
 * Implements Dialog on top of a backend's WindowPeer. DoModal and Create make the window through
 * MakeWindow and AdoptWindow, which also creates the bound custom controls. They then run
 * OnInitDialog and report the open dialog; DestroyWindow, or DoModal once its loop ends, runs
 * OnDestroy and then ReleaseWindow. Control calls go through Call, which runs setters directly on
 * the window thread and posts them from other threads, or through Query, which blocks until the
 * window thread has answered. Every queued piece of work captures the shared Life token and runs
 * only if Hold still yields the dialog. EndLife clears that link and, off the window thread, waits
 * until the current holds are released.
 */
#include "ui/dialog.h"

#include <algorithm>

#include "ui/backend.h"
#include "ui/custom_control.h"
#include "ui/dialog_units.h"
#include "ui/property_sheet.h"
#include "ui/window_peer.h"

namespace inscribo::ui {
namespace {

// The default button when none is given or the given one is not among the buttons. The return
// after the switch covers values it does not list.
MessageResult FirstButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoCancel:
      return MessageResult::kYes;
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel:
      return MessageResult::kOk;
  }
  return MessageResult::kOk;
}

// The answer of a box that could not be shown: never the consenting button,
// so that a question about destroying data is not taken as a Yes.
MessageResult DeclinedButton(MessageButtons buttons) {
  // A box with OK alone has nothing to decline with, so OK is its answer; values the switch does
  // not list answer Cancel.
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageResult::kOk;
    case MessageButtons::kOkCancel:
    case MessageButtons::kYesNoCancel:
      return MessageResult::kCancel;
    case MessageButtons::kYesNo:
      return MessageResult::kNo;
  }
  return MessageResult::kCancel;
}

}  // namespace

// --- Life ----------------------------------------------------------------

Dialog::Life::Held::Held(Held&& other) noexcept : life_(other.life_), dialog_(other.dialog_) {
  // The moved-from hold is emptied so that its destructor does not release the same hold a second
  // time.
  other.life_ = nullptr;
  other.dialog_ = nullptr;
}

// An empty hold has nothing to release. The last release wakes an EndLife waiting on another
// thread, and the count changes under the same mutex EndLife waits on.
Dialog::Life::Held::~Held() {
  if (life_ == nullptr || dialog_ == nullptr) return;
  std::lock_guard<std::mutex> lock(life_->mutex_);
  if (--life_->holds_ == 0) life_->released_.notify_all();
}

// Counted under the mutex that EndLife uses to clear dialog_, so no hold can begin once the life
// has ended.
Dialog::Life::Held Dialog::Life::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dialog_ == nullptr) return {};
  ++holds_;
  return Held(this, dialog_);
}

bool Dialog::Life::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dialog_ == nullptr;
}

Dialog::Dialog(DialogTemplate tmpl, Dialog* parent)
    : template_(std::move(tmpl)), parent_(parent), life_(std::make_shared<Life>()) {
  // The token points back at this object until EndLife clears it.
  life_->dialog_ = this;
}

Dialog::~Dialog() {
  // Does nothing if a derived destructor has already ended the life; an open window is released
  // afterwards.
  EndLife();
  if (peer_) ReleaseWindow();
}

void Dialog::EndLife() {
  Backend* b = CurrentBackend();
  // Without a backend nothing is ever queued for the window thread.
  const bool windowThread = b == nullptr || b->IsWindowThread();
  {
    std::unique_lock<std::mutex> lock(life_->mutex_);
    // A second call returns here, so LifeEnding runs only once.
    if (life_->dialog_ == nullptr) return;
    life_->dialog_ = nullptr;
    // On the window thread a hold can only be further down this stack, and
    // waiting for it would never end.
    if (!windowThread) life_->released_.wait(lock, [this] { return life_->holds_ == 0; });
  }
  // Runs outside the lock, so threads joined here can still call Hold or Ended without blocking on
  // the mutex; they get an empty hold or true.
  LifeEnding();
}

void Dialog::RunOnWindow(std::function<void()> task) {
  // The lambda keeps its own copy of the token, so it may run after the dialog object is gone and
  // then simply skips the task.
  RunOnWindowThread([life = life_, task = std::move(task)] {
    if (Life::Held held = life->Hold()) task();
  });
}

// With no backend the call is dropped. On the window thread it runs at once if a window exists.
// Otherwise it is posted, and the life and the window are checked again when it runs, since either
// may have gone by then.
void Dialog::Call(std::function<void(WindowPeer&)> fn) {
  Backend* b = CurrentBackend();
  if (!b) return;
  if (b->IsWindowThread()) {
    if (peer_) fn(*peer_);
    return;
  }
  if (life_->Ended()) return;
  b->Post([life = life_, fn = std::move(fn)] {
    if (Life::Held d = life->Hold(); d && d->peer_) fn(*d->peer_);
  });
}

// Like Call, but from another thread it blocks in RunAndWait, which is why fn can be captured by
// reference. When no window or life remains, fn never runs and the caller returns its preset
// default.
void Dialog::Query(std::function<void(WindowPeer&)> fn) const {
  Backend* b = CurrentBackend();
  if (!b) return;
  if (b->IsWindowThread()) {
    if (peer_) fn(*peer_);
    return;
  }
  if (life_->Ended()) return;
  b->RunAndWait([life = life_, &fn] {
    if (Life::Held d = life->Hold(); d && d->peer_) fn(*d->peer_);
  });
}

// --- Window life ---------------------------------------------------------

bool Dialog::MakeWindow() {
  Backend* b = CurrentBackend();
  // Fails without a backend or when a window already exists.
  if (!b || peer_) return false;
  // The parent's window, if it has one, owns this one; otherwise there is no owner.
  WindowPeer* owner = parent_ ? parent_->peer_.get() : nullptr;
  std::unique_ptr<WindowPeer> peer = b->CreateWindow(*this, owner);
  if (!peer) return false;
  AdoptWindow(std::move(peer));
  return true;
}

void Dialog::AdoptWindow(std::unique_ptr<WindowPeer> peer) {
  // peer_ is set first so that MapDialogRect, called below on the window thread, can already reach
  // the new window.
  peer_ = std::move(peer);
  // Release store, read with acquire by HasWindow on any thread.
  windowOpen_.store(true, std::memory_order_release);
  // Cleared so that the new window can be ended once again.
  endRequested_ = false;
  for (const CustomBinding& binding : customBindings_) {
    const ControlTemplate* c = FindControl(template_, binding.id);
    // Bindings whose id is absent from the template, or whose control is not of kind kCustom, are
    // skipped.
    if (c && c->kind == ControlKind::kCustom) {
      binding.control->Create(*this, MapDialogRect(c->rect), binding.id, binding.style);
    }
  }
}

void Dialog::ReleaseWindow() {
  // Both loops walk copies, so a callee that unregisters itself while the loop runs cannot
  // invalidate it.
  for (PropertySheet* sheet : std::vector<PropertySheet*>(sheets_)) sheet->Destroy();
  for (CustomControl* c : std::vector<CustomControl*>(customs_)) c->DetachFromWindow();
  customs_.clear();
  peer_.reset();
  windowOpen_.store(false, std::memory_order_release);
  modeless_ = false;
}

int Dialog::DoModal() {
  Backend* b = CurrentBackend();
  if (!b) return -1;
  // From another thread it runs itself on the window thread and blocks until the modal run has
  // ended.
  if (!b->IsWindowThread()) {
    int code = -1;
    b->RunAndWait([this, &code] { code = DoModal(); });
    return code;
  }
  if (!MakeWindow()) return -1;
  // The return value of OnInitDialog is ignored.
  OnInitDialog();
  // Checked again because OnInitDialog runs derived code; with no window left the result is -1.
  if (!peer_) return -1;
  peer_->RefreshStaticStyles();
  b->DialogOpened(*this);
  // Blocks in the backend's modal loop until EndModal.
  int code = peer_ ? peer_->RunModal() : -1;
  // The window may already have gone when the loop ends; OnDestroy and the release run only if it
  // is still there.
  if (peer_) {
    OnDestroy();
    ReleaseWindow();
  }
  return code;
}

bool Dialog::Create() {
  Backend* b = CurrentBackend();
  if (!b) return false;
  if (!b->IsWindowThread()) {
    bool made = false;
    b->RunAndWait([this, &made] { made = Create(); });
    return made;
  }
  if (!MakeWindow()) return false;
  // Set before OnInitDialog, so an EndDialog called from there posts a DestroyWindow instead of
  // calling EndModal.
  modeless_ = true;
  OnInitDialog();
  if (!peer_) return false;
  peer_->RefreshStaticStyles();
  peer_->ShowModeless();
  b->DialogOpened(*this);
  return true;
}

void Dialog::EndDialog(int code) {
  Backend* b = CurrentBackend();
  if (!b) return;
  if (!b->IsWindowThread()) {
    b->Post([life = life_, code] {
      if (Life::Held d = life->Hold()) d->EndDialog(code);
    });
    return;
  }
  // Only the first request per window counts; AdoptWindow clears the flag.
  if (!peer_ || endRequested_) return;
  endRequested_ = true;
  if (modeless_) {
    // Closing at once would pull the window from under the handler that
    // asked; close it once that handler has returned.
    b->Post([life = life_] {
      if (Life::Held d = life->Hold()) d->DestroyWindow();
    });
    return;
  }
  // The code becomes the value DoModal returns.
  peer_->EndModal(code);
}

void Dialog::DestroyWindow() {
  Backend* b = CurrentBackend();
  if (!b) return;
  if (!b->IsWindowThread()) {
    b->Post([life = life_] {
      if (Life::Held d = life->Hold()) d->DestroyWindow();
    });
    return;
  }
  if (!peer_) return;
  // The modal case is turned into EndDialog(kIdCancel), which ends the loop; DoModal then does the
  // release.
  if (!modeless_) {
    // A modal window goes away when its loop ends.
    EndDialog(kIdCancel);
    return;
  }
  // OnDestroy runs while the window and its controls still exist.
  OnDestroy();
  ReleaseWindow();
}

void Dialog::SetCaption(const std::string& text) {
  // The text is copied into the task, which may run later on the window thread.
  Call([text](WindowPeer& p) { p.SetCaption(text); });
}

std::string Dialog::Caption() const {
  std::string r;
  Query([&](WindowPeer& p) { r = p.Caption(); });
  return r;
}

Rect Dialog::ClientRect() const {
  Rect r;
  Query([&](WindowPeer& p) { r = p.ClientRect(); });
  return r;
}

// The conversion needs the window's units, so with no window the result is an empty Rect.
Rect Dialog::MapDialogRect(Rect du) const {
  Rect r;
  Query([&](WindowPeer& p) { r = ToPixels(du, p.Units()); });
  return r;
}

// --- Controls ----------------------------------------------------------------

void Dialog::SetText(int id, const std::string& text) {
  Call([id, text](WindowPeer& p) {
    p.SetText(id, text);
    p.RefreshStaticStyles();
  });
}

std::string Dialog::Text(int id) const {
  std::string r;
  Query([&](WindowPeer& p) { r = p.Text(id); });
  return r;
}

void Dialog::Enable(int id, bool enable) {
  Call([id, enable](WindowPeer& p) { p.Enable(id, enable); });
}

bool Dialog::IsEnabled(int id) const {
  bool r = false;
  Query([&](WindowPeer& p) { r = p.IsEnabled(id); });
  return r;
}

void Dialog::Show(int id, bool show) {
  Call([id, show](WindowPeer& p) { p.Show(id, show); });
}

bool Dialog::IsVisible(int id) const {
  bool r = false;
  Query([&](WindowPeer& p) { r = p.IsVisible(id); });
  return r;
}

void Dialog::SetCheck(int id, int state) {
  Call([id, state](WindowPeer& p) { p.SetCheck(id, state); });
}

int Dialog::Check(int id) const {
  int r = 0;
  Query([&](WindowPeer& p) { r = p.Check(id); });
  return r;
}

void Dialog::CheckRadioButton(int first, int last, int id) {
  std::vector<int> ids;
  // The ids come from the template, so only radio buttons declared between first and last are
  // touched. With ids 10..12 and id 11, 10 and 12 are unchecked and 11 is checked; an id outside
  // the range leaves all of them unchecked.
  for (const ControlTemplate& c : template_.controls) {
    if (c.kind == ControlKind::kRadioButton && c.id >= first && c.id <= last) ids.push_back(c.id);
  }
  Call([ids, id](WindowPeer& p) {
    for (int other : ids) p.SetCheck(other, other == id ? 1 : 0);
  });
}

void Dialog::SetReadOnly(int id, bool readOnly) {
  Call([id, readOnly](WindowPeer& p) { p.SetReadOnly(id, readOnly); });
}

bool Dialog::IsReadOnly(int id) const {
  bool r = false;
  Query([&](WindowPeer& p) { r = p.IsReadOnly(id); });
  return r;
}

void Dialog::SetToolTip(int id, const std::string& text) {
  Call([id, text](WindowPeer& p) { p.SetToolTip(id, text); });
}

void Dialog::SetFocus(int id) {
  Call([id](WindowPeer& p) { p.SetFocus(id); });
}

Rect Dialog::ControlRect(int id) const {
  Rect r;
  Query([&](WindowPeer& p) { r = p.ControlRect(id); });
  return r;
}

void Dialog::MoveControl(int id, Rect rect) {
  Call([id, rect](WindowPeer& p) { p.MoveControl(id, rect); });
}

// --- Lists -------------------------------------------------------------------
// Changes that return a result run synchronously, so that the caller gets
// the index the entry really got.

int Dialog::AddString(int id, const std::string& text) {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      r = m->Add(text);
      p.ListChanged(id, {ListChange::kInserted, r});
    }
  });
  return r;
}

int Dialog::InsertString(int id, int index, const std::string& text) {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      r = m->Insert(index, text);
      // The change is reported only when the insert succeeded, with the index the entry really
      // got.
      if (r != kListError) p.ListChanged(id, {ListChange::kInserted, r});
    }
  });
  return r;
}

int Dialog::DeleteString(int id, int index) {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      r = m->Delete(index);
      // A deletion reports the index that was asked for.
      if (r != kListError) p.ListChanged(id, {ListChange::kDeleted, index});
    }
  });
  return r;
}

void Dialog::ResetContent(int id) {
  Call([id](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      m->Reset();
      // A reset reports -1 rather than an index.
      p.ListChanged(id, {ListChange::kReset, -1});
    }
  });
}

int Dialog::Count(int id) const {
  // kListError, not 0, when the control has no list or there is no window.
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->Count();
  });
  return r;
}

int Dialog::CurSel(int id) const {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->Selection();
  });
  return r;
}

int Dialog::SetCurSel(int id, int index) {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      r = m->Select(index);
      // Reports the selection the model ended up with, which may differ from the index asked for.
      p.ListChanged(id, {ListChange::kSelection, m->Selection()});
    }
  });
  return r;
}

std::string Dialog::ItemText(int id, int index) const {
  std::string r;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->Text(index);
  });
  return r;
}

std::vector<std::string> Dialog::Items(int id) const {
  std::vector<std::string> r;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->Items();
  });
  return r;
}

int Dialog::FindStringExact(int id, const std::string& text, int startAfter) const {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->FindExact(text, startAfter);
  });
  return r;
}

int Dialog::FindString(int id, const std::string& prefix, int startAfter) const {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) r = m->FindPrefix(prefix, startAfter);
  });
  return r;
}

int Dialog::SelectString(int id, const std::string& prefix, int startAfter) {
  int r = kListError;
  Query([&](WindowPeer& p) {
    if (ListModel* m = p.List(id)) {
      r = m->FindPrefix(prefix, startAfter);
      // No match leaves the selection as it was.
      if (r != kListError) {
        m->Select(r);
        p.ListChanged(id, {ListChange::kSelection, r});
      }
    }
  });
  return r;
}

// --- Progress ----------------------------------------------------------------

void Dialog::SetRange(int id, int low, int high) {
  // Captured by copy because the task may run after this call returns.
  Call([=](WindowPeer& p) { p.SetProgressRange(id, low, high); });
}

void Dialog::SetPos(int id, int pos) {
  Call([=](WindowPeer& p) { p.SetProgressPos(id, pos); });
}

int Dialog::Pos(int id) const {
  int r = 0;
  Query([&](WindowPeer& p) { r = p.ProgressPos(id); });
  return r;
}

void Dialog::RedrawStatics() {
  Call([](WindowPeer& p) { p.RefreshStaticStyles(); });
}

// --- Timers and messages -----------------------------------------------------------

void Dialog::SetTimer(int id, int periodMs) {
  Call([=](WindowPeer& p) { p.SetTimer(id, periodMs); });
}

void Dialog::KillTimer(int id) {
  Call([=](WindowPeer& p) { p.KillTimer(id); });
}

void Dialog::PostMessage(int message) {
  Backend* b = CurrentBackend();
  if (!b) return;
  // Always posted, even on the window thread, so OnMessage never runs inside its caller; its
  // return value is discarded.
  b->Post([life = life_, message] {
    if (Life::Held d = life->Hold(); d && d->peer_) d->OnMessage(message);
  });
}

// --- Questions ---------------------------------------------------------------------

MessageResult Dialog::MessageBox(const std::string& text, MessageButtons buttons,
                                 std::optional<MessageResult> defaultButton,
                                 const std::string& caption, MessageIcon icon) {
  Backend* b = CurrentBackend();
  // Starts as the declined answer, so a missing backend or an ended life never reads as consent.
  MessageResult result = DeclinedButton(buttons);
  if (!b) return result;
  MessageBoxRequest request;
  request.text = text;
  request.caption = caption.empty() ? b->ApplicationName() : caption;
  request.buttons = buttons;
  // A default not among the buttons falls back to the first button, so kYesNo with a default of
  // kCancel defaults to kYes.
  request.defaultButton = (defaultButton && IsButtonOf(buttons, *defaultButton))
                              ? *defaultButton
                              : FirstButton(buttons);
  request.icon = icon;
  request.ownerTemplateId = template_.id;
  // Capturing by reference is fine because RunAndWait blocks this frame until the lambda has run.
  b->RunAndWait([&, life = life_] {
    // No box for a dialog whose life has ended: the answer stays declined.
    Life::Held d = life->Hold();
    if (!d) return;
    // The owner is null when the dialog has no window but its life has not ended.
    MessageResult answer = b->ShowMessageBox(d->peer_.get(), request);
    // An answer outside the buttons shown is read as the default button.
    result = IsButtonOf(buttons, answer) ? answer : request.defaultButton;
  });
  return result;
}

std::optional<std::string> Dialog::FileDialog(bool save, const FileDialogOptions& options) {
  Backend* b = CurrentBackend();
  if (!b) return std::nullopt;
  FileDialogRequest request;
  request.save = save;
  request.filter = options.filter;
  // The backend gets both the raw filter string and its parsed entries.
  request.filters = ParseFileFilter(options.filter);
  request.filterIndex = options.filterIndex;
  request.initialPath = options.initialPath;
  request.defaultExtension = options.defaultExtension;
  request.overwritePrompt = options.overwritePrompt;
  request.hideReadOnly = options.hideReadOnly;
  request.ownerTemplateId = template_.id;
  std::string chosen;  // empty: cancelled, or no dialog for a dialog whose life has ended
  b->RunAndWait([&, life = life_] {
    if (Life::Held d = life->Hold()) {
      chosen = b->ShowFileDialog(d->peer_.get(), request).value_or(std::string());
    }
  });
  // An empty path reads as cancelled, just as a missing answer does.
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::optional<std::string> Dialog::OpenFileDialog(const FileDialogOptions& options) {
  return FileDialog(false, options);
}

std::optional<std::string> Dialog::SaveFileDialog(const FileDialogOptions& options) {
  return FileDialog(true, options);
}

// --- Decorations -------------------------------------------------------------------

void Dialog::AddSystemMenuItem(int id, const std::string& text, bool separator) {
  Call([=](WindowPeer& p) {
    // The separator is an item with id 0 and no text, added before the item itself.
    if (separator) p.AddSystemMenuItem(0, {});
    p.AddSystemMenuItem(id, text);
  });
}

void Dialog::BeginWindowMove() {
  Call([](WindowPeer& p) { p.BeginWindowMove(); });
}

void Dialog::BindCustomControl(int id, CustomControl* control, uint32_t customStyle) {
  // Only recorded here; AdoptWindow creates the control in each new window, and the bindings are
  // never cleared.
  customBindings_.push_back({id, control, customStyle});
}

void Dialog::OnCommand(int id, int code) {
  // Only button clicks are handled; other ids do nothing.
  if (code != kButtonClicked) return;
  if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  }
}

void Dialog::RegisterCustom(CustomControl* control) {
  // Registering the same control twice keeps a single entry.
  if (std::find(customs_.begin(), customs_.end(), control) == customs_.end()) {
    customs_.push_back(control);
  }
}

void Dialog::UnregisterCustom(CustomControl* control) {
  // Removes every entry for the control; a control that is not registered changes nothing.
  customs_.erase(std::remove(customs_.begin(), customs_.end(), control), customs_.end());
}

void Dialog::RegisterSheet(PropertySheet* sheet) {
  // As with custom controls, a sheet is kept once however often it registers.
  if (std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end()) sheets_.push_back(sheet);
}

void Dialog::UnregisterSheet(PropertySheet* sheet) {
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
}

}  // namespace inscribo::ui
