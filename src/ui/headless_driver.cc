/*
 * Supplies the test-side actions and readers for headless dialogs: each one hops to the window
 * thread, finds the dialog's HeadlessWindow or a custom control's HeadlessCustom peer, and reads
 * or changes control state there. Actions change state at once but queue the handler calls with
 * Later, so an action returns before its handler runs and callers wait with WaitFor or Sync. When
 * the dialog has no window, actions return false and readers return empty or default values.
 * ModalRun runs DoModal on a thread of its own and hands its result over through a mutex-guarded
 * State.
 */
#include "ui/headless_driver.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ui/backend.h"
#include "ui/headless_backend.h"

namespace inscribo::ui::headless {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `fn` on the window thread with the dialog's window, if it has one;
// the dialog is held meanwhile.
bool OnWindow(const DialogRef& ref, const std::function<bool(HeadlessWindow&)>& fn) {
  bool result = false;
  RunOnWindowThreadAndWait([&] {
    // Held keeps the dialog alive during fn; a dialog already destroyed yields empty and fn is not
    // run.
    const Dialog::Life::Held d = ref.Get();
    // A dialog whose peer is not a HeadlessWindow counts as having no window.
    if (HeadlessWindow* w = d ? dynamic_cast<HeadlessWindow*>(d->Peer()) : nullptr) {
      result = fn(*w);
    }
  });
  return result;
}

// Queues a handler call for the dialog, dropped if it is gone by then.
// Always queued, also on the window thread, so that the action returns
// before its handler runs.
void Later(const DialogRef& ref, std::function<void(Dialog&)> fn) {
  // Everything is captured by value, as the posted call runs after this function has returned.
  CurrentBackend()->Post([ref, fn = std::move(fn)] {
    // Checked again when the call runs, since the window may have closed after the action was
    // queued.
    if (const Dialog::Life::Held d = ref.Get(); d && d->HasWindow()) fn(*d);
  });
}

// A control an operator can reach.
HeadlessControl* Usable(HeadlessWindow& w, int id) {
  // Hidden or disabled controls count as unreachable, so every action on them returns false.
  HeadlessControl* c = w.Find(id);
  return (c && c->enabled && c->visible) ? c : nullptr;
}

HeadlessCustom* CustomOf(CustomControl& control) {
  return dynamic_cast<HeadlessCustom*>(control.Peer());
}

// Does nothing when the control has no headless peer, so the readers below then return their
// defaults.
void OnCustom(CustomControl& control, const std::function<void(HeadlessCustom&)>& fn) {
  RunOnWindowThreadAndWait([&] {
    if (HeadlessCustom* c = CustomOf(control)) fn(*c);
  });
}

// Shared by Choose and ChooseIndex; pick gives an index into the control's list or kListError.
bool SelectEntry(const DialogRef& ref, int id, const std::function<int(const ListModel&)>& pick) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    HeadlessControl* c = Usable(w, id);
    // Only controls that carry a list can be chosen from; push buttons and edits fail here.
    if (!c || !c->list) return false;
    bool combo = c->tmpl.kind == ControlKind::kComboBox;
    // The drop-down handler may refill the list, so it runs before the
    // entry is looked for.
    if (combo) w.Owner().OnCommand(id, kComboDropDown);
    // Looked up again, as the drop-down handler ran in between and may have reset the list.
    c = w.Find(id);
    int index = (c && c->list) ? pick(*c->list) : kListError;
    if (index == kListError) {
      // A failed pick on a combo still closes the drop-down that was opened above.
      if (combo) Later(ref, [id](Dialog& d) { d.OnCommand(id, kComboCloseUp); });
      return false;
    }
    // The selection and the window change first; the handler calls are queued after,
    // kSelectionChange before kComboCloseUp.
    c->list->Select(index);
    w.ListChanged(id, {ListChange::kSelection, index});
    Later(ref, [id, combo](Dialog& d) {
      d.OnCommand(id, kSelectionChange);
      if (combo) d.OnCommand(id, kComboCloseUp);
    });
    return true;
  });
}

}  // namespace

// --- Actions -----------------------------------------------------------------------

bool Press(const DialogRef& ref, int id) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    HeadlessControl* c = Usable(w, id);
    if (!c) return false;
    switch (c->tmpl.kind) {
      case ControlKind::kPushButton:
        break;
      case ControlKind::kCheckBox:
        // Any nonzero check state becomes 0, and 0 becomes 1.
        c->check = c->check ? 0 : 1;
        break;
      case ControlKind::kRadioButton:
        // Every radio in the pressed one's group is set, 1 for it and 0 for the rest; other groups
        // are left alone.
        for (int other : RadioGroupOf(w.Owner().Template(), id)) {
          if (HeadlessControl* r = w.Find(other)) r->check = (other == id) ? 1 : 0;
        }
        break;
      default:
        // Statics, edits, lists and other kinds cannot be pressed.
        return false;
    }
    // Static styles may depend on control state, so they are refreshed after the change.
    w.RefreshStaticStyles();
    Later(ref, [id](Dialog& d) { d.OnCommand(id, kButtonClicked); });
    return true;
  });
}

// Presses only when the state differs, so Tick(true) on a ticked box queues no click and still
// returns true.
bool Tick(const DialogRef& ref, int id, bool on) {
  bool differs = OnWindow(ref, [&](HeadlessWindow& w) {
    HeadlessControl* c = Usable(w, id);
    return c && c->tmpl.kind == ControlKind::kCheckBox && (c->check != 0) != on;
  });
  if (!differs) {
    // A second round trip tells a usable check box already in the wanted state from a control that
    // cannot be ticked.
    return OnWindow(ref, [&](HeadlessWindow& w) {
      HeadlessControl* c = Usable(w, id);
      return c && c->tmpl.kind == ControlKind::kCheckBox;
    });
  }
  return Press(ref, id);
}

bool Choose(const DialogRef& ref, int id, const std::string& text) {
  return SelectEntry(ref, id, [&](const ListModel& m) { return m.FindExact(text); });
}

bool ChooseIndex(const DialogRef& ref, int id, int index) {
  return SelectEntry(ref, id, [&](const ListModel& m) {
    // Out of range fails: with three entries, index 3 gives kListError.
    return (index >= 0 && index < m.Count()) ? index : kListError;
  });
}

// Queues drop-down then close-up without changing the selection; the drop-down handler may still
// refill the list.
bool DropDown(const DialogRef& ref, int id) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    HeadlessControl* c = Usable(w, id);
    if (!c || c->tmpl.kind != ControlKind::kComboBox) return false;
    Later(ref, [id](Dialog& d) {
      d.OnCommand(id, kComboDropDown);
      d.OnCommand(id, kComboCloseUp);
    });
    return true;
  });
}

bool Type(const DialogRef& ref, int id, const std::string& text) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    HeadlessControl* c = Usable(w, id);
    if (!c) return false;
    int code;
    if (c->tmpl.kind == ControlKind::kEdit) {
      // Read-only edits refuse typing, and their text stays.
      if (c->readOnly) return false;
      code = kEditChange;
    } else if (c->tmpl.kind == ControlKind::kComboBox && !c->tmpl.Has(kDropDownList) &&
               !c->tmpl.Has(kNoKeyboardInput)) {
      code = kComboEditChange;
    } else {
      return false;
    }
    // The typed text replaces the old text rather than adding to it.
    c->text = text;
    w.RefreshStaticStyles();
    Later(ref, [id, code](Dialog& d) { d.OnCommand(id, code); });
    return true;
  });
}

bool Close(const DialogRef& ref) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    // Templates with kNoCloseBox cannot be closed this way.
    if (w.Owner().Template().Has(kNoCloseBox)) return false;
    Later(ref, [](Dialog& d) { d.OnClose(); });
    return true;
  });
}

bool Escape(const DialogRef& ref) {
  return OnWindow(ref, [&](HeadlessWindow&) {
    // Always a Cancel click, whatever buttons the template has.
    Later(ref, [](Dialog& d) { d.OnCommand(kIdCancel, kButtonClicked); });
    return true;
  });
}

bool Enter(const DialogRef& ref) {
  int defaultId = 0;
  bool open = OnWindow(ref, [&](HeadlessWindow& w) {
    // The first usable default push button in template order wins; a hidden or disabled one is
    // skipped.
    for (const ControlTemplate& t : w.Owner().Template().controls) {
      if (t.kind == ControlKind::kPushButton && t.Has(kDefaultButton) && Usable(w, t.id)) {
        defaultId = t.id;
        break;
      }
    }
    return true;
  });
  if (!open) return false;
  if (defaultId != 0) return Press(ref, defaultId);
  // Without a usable default button, an OK click is queued directly.
  Later(ref, [](Dialog& d) { d.OnCommand(kIdOk, kButtonClicked); });
  return true;
}

bool ChooseSystemMenuItem(const DialogRef& ref, int id) {
  return OnWindow(ref, [&](HeadlessWindow& w) {
    for (const auto& item : w.SystemMenu()) {
      // Id 0 never matches, so the 0 entry of the menu cannot be chosen.
      if (item.first == id && id != 0) {
        Later(ref, [id](Dialog& d) { d.OnSysCommand(id); });
        return true;
      }
    }
    return false;
  });
}

bool ClickBody(const DialogRef& ref, Point at) {
  return OnWindow(ref, [&](HeadlessWindow&) {
    Later(ref, [at](Dialog& d) { d.OnLButtonDown(at); });
    return true;
  });
}

bool SelectTab(const DialogRef& host, PropertySheet& sheet, int index) {
  return OnWindow(host, [&](HeadlessWindow&) {
    // True only when the sheet exists, the index is in range and TabClicked reports that same
    // page.
    if (!sheet.Exists() || index < 0 || index >= sheet.PageCount()) return false;
    return sheet.TabClicked(index) == index;
  });
}

// --- Reading -----------------------------------------------------------------------

bool IsOpen(const DialogRef& ref) {
  // True exactly when the dialog is alive and has a HeadlessWindow.
  return OnWindow(ref, [](HeadlessWindow&) { return true; });
}

std::string TextOf(const DialogRef& ref, int id) {
  std::string text;
  // This and the readers after it keep their default value when the dialog is not open, as
  // OnWindow then never runs the lambda.
  OnWindow(ref, [&](HeadlessWindow& w) {
    text = w.Text(id);
    return true;
  });
  return text;
}

StaticStyle StyleOf(const DialogRef& ref, int id) {
  StaticStyle style;
  OnWindow(ref, [&](HeadlessWindow& w) {
    // Asks the dialog itself, on the window thread, so the answer follows the control's current
    // text.
    style = w.Owner().StaticStyleFor(id);
    return true;
  });
  return style;
}

std::string ToolTipOf(const DialogRef& ref, int id) {
  std::string tip;
  OnWindow(ref, [&](HeadlessWindow& w) {
    tip = w.ToolTip(id);
    return true;
  });
  return tip;
}

std::vector<std::pair<int, std::string>> SystemMenuOf(const DialogRef& ref) {
  std::vector<std::pair<int, std::string>> menu;
  OnWindow(ref, [&](HeadlessWindow& w) {
    menu = w.SystemMenu();
    return true;
  });
  return menu;
}

int FocusedId(const DialogRef& ref) {
  int id = 0;
  OnWindow(ref, [&](HeadlessWindow& w) {
    id = w.FocusId();
    return true;
  });
  return id;
}

int WindowMoveRequests(const DialogRef& ref) {
  int moves = 0;
  OnWindow(ref, [&](HeadlessWindow& w) {
    moves = w.MoveRequests();
    return true;
  });
  return moves;
}

std::vector<std::string> TabsOf(const DialogRef& host, PropertySheet& sheet) {
  std::vector<std::string> tabs;
  OnWindow(host, [&](HeadlessWindow&) {
    // One caption per page, taken from that page's template.
    for (int i = 0; i < sheet.PageCount(); ++i) tabs.push_back(sheet.Page(i)->Template().caption);
    return sheet.Exists();
  });
  return tabs;
}

std::optional<DialogRef> FindOpenDialog(int templateId) {
  std::optional<DialogRef> found;
  HeadlessBackend& b = UseHeadlessBackend();
  RunOnWindowThreadAndWait([&] {
    for (const auto& life : b.OpenDialogs()) {
      const Dialog::Life::Held d = life->Hold();
      // When several open dialogs share the template id, the last one in OpenDialogs is kept, as
      // each match replaces the previous one.
      if (d && d->HasWindow() && d->Template().id == templateId) found.emplace(life);
    }
  });
  return found;
}

// --- Waiting -------------------------------------------------------------------------

bool WaitFor(const std::function<bool()>& predicate, Milliseconds timeout) {
  HeadlessBackend& b = UseHeadlessBackend();
  const Clock::time_point deadline = Clock::now() + timeout;
  // Conditions set by other threads without an event are seen within this.
  const Milliseconds slice(20);
  // On the window thread (a handler that waits) the loop must keep running
  // meanwhile; anywhere else the window thread runs it already.
  if (b.IsWindowThread()) {
    for (;;) {
      // Checked before each run of the loop, so a condition already true returns without running
      // the backend.
      if (predicate()) return true;
      Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      b.RunLoopUntil(predicate, std::min(deadline, now + slice));
    }
  }
  for (;;) {
    // Read before the predicate and passed to the wait, so activity between the check and the wait
    // is measured against it.
    uint64_t seen = b.Activity();
    if (predicate()) return true;
    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    b.WaitForActivity(seen, std::min(deadline, now + slice));
  }
}

void Sync() {
  // Returns once the window thread has run this empty task.
  RunOnWindowThreadAndWait([] {});
}

std::optional<DialogRef> WaitForDialog(int templateId, Milliseconds timeout) {
  std::optional<DialogRef> found;
  // found is overwritten at each check, so on timeout it holds the last, empty result.
  WaitFor([&] { return (found = FindOpenDialog(templateId)).has_value(); }, timeout);
  return found;
}

// Shared by shared_ptr with the thread's lambda, so either side may finish with it first.
struct ModalRun::State {
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;  // guarded by mutex
  int code = -1;          // guarded by mutex
};

ModalRun::ModalRun(Dialog& dialog) : dialog_(dialog), state_(std::make_shared<State>()) {
  // Makes sure the headless backend is in use before DoModal starts on the new thread.
  UseHeadlessBackend();
  thread_ = std::thread([&dialog, state = state_] {
    // DoModal blocks this thread until the dialog ends.
    int code = dialog.DoModal();
    std::lock_guard<std::mutex> lock(state->mutex);
    state->code = code;
    state->finished = true;
    state->finishedChanged.notify_all();
  });
}

// A dialog still running is ended with kIdCancel before the join, so a test that stops early does
// not leave join waiting on DoModal.
ModalRun::~ModalRun() {
  if (!Wait(Milliseconds(0))) {
    // Posted without waiting; the Held check skips a dialog that is already gone.
    RunOnWindowThread([ref = dialog_] {
      if (const Dialog::Life::Held d = ref.Get()) d->EndDialog(kIdCancel);
    });
    if (!Wait(Milliseconds(10000))) {
      // Joining would hang the test run for good; fail loudly instead.
      std::fputs("ModalRun: the dialog did not end within 10 s\n", stderr);
      std::abort();
    }
  }
  thread_.join();
}

bool ModalRun::WaitOpen(Milliseconds timeout) {
  HeadlessBackend& b = UseHeadlessBackend();
  // The dialog counts as open once its token is among the backend's open dialogs.
  auto token = dialog_.Token();
  return WaitFor(
      [&] {
        for (const auto& life : b.OpenDialogs()) {
          if (life == token) return true;
        }
        return false;
      },
      timeout);
}

std::optional<int> ModalRun::Wait(Milliseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // A zero timeout only checks; the result is the DoModal code, or nullopt while it is still
  // running.
  if (!state_->finishedChanged.wait_for(lock, timeout, [&] { return state_->finished; })) {
    return std::nullopt;
  }
  return state_->code;
}

// --- Custom controls -------------------------------------------------------------------

std::vector<DrawCall> Paint(CustomControl& control) {
  std::vector<DrawCall> calls;
  OnCustom(control, [&](HeadlessCustom& c) { calls = c.Paint(); });
  return calls;
}

void KeyDown(CustomControl& control, int virtualKey, uint32_t modifiers) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnKeyDown(virtualKey, modifiers); });
}

void Char(CustomControl& control, char32_t ch, uint32_t modifiers) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnChar(ch, modifiers); });
}

void MouseDown(CustomControl& control, Point at, uint32_t modifiers, MouseButton button) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnMouseDown(button, at, modifiers); });
}

void MouseUp(CustomControl& control, Point at, uint32_t modifiers, MouseButton button) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnMouseUp(button, at, modifiers); });
}

void MouseMove(CustomControl& control, Point at, uint32_t modifiers) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnMouseMove(at, modifiers); });
}

void DoubleClick(CustomControl& control, Point at, uint32_t modifiers) {
  OnCustom(control, [&](HeadlessCustom& c) {
    c.Control().OnDoubleClick(MouseButton::kLeft, at, modifiers);
  });
}

void Wheel(CustomControl& control, int delta, uint32_t modifiers) {
  OnCustom(control, [&](HeadlessCustom& c) { c.Control().OnMouseWheel(delta, modifiers); });
}

void Scroll(CustomControl& control, Orientation o, ScrollCode code, int pos) {
  OnCustom(control, [&](HeadlessCustom& c) {
    // The track position is stored before the handler runs, so the handler can read it during
    // kThumbTrack.
    if (code == ScrollCode::kThumbTrack) c.SetTrackPos(o, pos);
    c.Control().OnScroll(o, code, pos);
  });
}

void Focus(CustomControl& control, bool in) {
  OnCustom(control, [&](HeadlessCustom& c) {
    // Focusing out does nothing when the control does not have the focus.
    if (in) {
      c.SetFocus();
    } else if (c.HasFocus()) {
      // Focus goes to no control of this window.
      c.Control().Parent()->SetFocus(0);
      // The window's custom focus is cleared as well, when the parent's peer is a HeadlessWindow.
      if (auto* w = dynamic_cast<HeadlessWindow*>(c.Control().Parent()->Peer())) {
        w->FocusCustom(nullptr);
      }
    }
  });
}

void Resize(CustomControl& control, Size size) {
  OnCustom(control, [&](HeadlessCustom& c) {
    Rect b = c.Bounds();
    // Keeps the current position and changes only the size.
    c.Control().Move({b.x, b.y, size.width, size.height});
  });
}

HeadlessCustom::Caret CaretOf(CustomControl& control) {
  HeadlessCustom::Caret caret;
  OnCustom(control, [&](HeadlessCustom& c) { caret = c.CaretState(); });
  return caret;
}

ScrollInfo ScrollOf(CustomControl& control, Orientation o) {
  ScrollInfo info;
  OnCustom(control, [&](HeadlessCustom& c) { info = c.GetScrollInfo(o); });
  return info;
}

bool CaptureOf(CustomControl& control) {
  bool capture = false;
  OnCustom(control, [&](HeadlessCustom& c) { capture = c.HasCapture(); });
  return capture;
}

std::map<int, int> TimersOf(CustomControl& control) {
  std::map<int, int> timers;
  OnCustom(control, [&](HeadlessCustom& c) { timers = c.Timers(); });
  return timers;
}

int InvalidationsOf(CustomControl& control) {
  int n = 0;
  OnCustom(control, [&](HeadlessCustom& c) { n = c.Invalidations(); });
  return n;
}

}  // namespace inscribo::ui::headless
