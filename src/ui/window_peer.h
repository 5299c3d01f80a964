// The backend side of one dialog window: what ui::Dialog and
// ui::PropertySheet call to create, change and read the real controls.
// Dialog code never uses it directly; it is the seam between the generic
// layer and a backend.
//
// Every function runs on the window thread only. Ids that name no control
// are ignored by setters; getters answer empty, zero or false.
#pragma once

#include <memory>
#include <string>

#include "ui/custom_control.h"
#include "ui/dialog_units.h"
#include "ui/geometry.h"
#include "ui/list_model.h"

namespace inscribo::ui {

class Dialog;
class PropertySheet;

// What changed in a list, so that a backend can mirror it.
struct ListChange {
  enum Kind { kInserted, kDeleted, kReset, kSelection } kind = kReset;
  int index = -1;
};

// The backend side of a property sheet (a tab control holding pages).
class SheetPeer {
 public:
  virtual ~SheetPeer() = default;
  virtual void AddTab(const std::string& caption) = 0;
  virtual void SetCurrent(int index) = 0;  // shows that tab; no callback
  virtual int Current() const = 0;
  virtual Rect Bounds() const = 0;  // in the host's client pixels
  // Creates the child window of page `index` (a dialog built from a child
  // template) inside the sheet.
  virtual std::unique_ptr<class WindowPeer> CreatePageWindow(Dialog& page, int index) = 0;
};

class WindowPeer {
 public:
  virtual ~WindowPeer() = default;

  // Runs until EndModal; returns its code. Returns at once when EndModal
  // came before.
  virtual int RunModal() = 0;
  virtual void EndModal(int code) = 0;
  virtual void ShowModeless() = 0;

  virtual void SetCaption(const std::string& text) = 0;
  virtual std::string Caption() const = 0;
  virtual Rect ClientRect() const = 0;
  virtual BaseUnits Units() const = 0;

  virtual bool HasControl(int id) const = 0;
  // Text of a control; for a drop-down list combo the selected entry's.
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void Enable(int id, bool enable) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void Show(int id, bool show) = 0;
  virtual bool IsVisible(int id) const = 0;
  virtual void SetCheck(int id, int state) = 0;
  virtual int Check(int id) const = 0;
  virtual void SetReadOnly(int id, bool readOnly) = 0;
  virtual bool IsReadOnly(int id) const = 0;
  virtual void SetToolTip(int id, const std::string& text) = 0;
  virtual void SetFocus(int id) = 0;
  virtual Rect ControlRect(int id) const = 0;
  virtual void MoveControl(int id, Rect rect) = 0;

  // The model of a combo or list box, nullptr for other controls. After
  // changing it the caller reports the change with ListChanged.
  virtual ListModel* List(int id) = 0;
  virtual void ListChanged(int id, ListChange change) = 0;

  virtual void SetProgressRange(int id, int low, int high) = 0;
  virtual void SetProgressPos(int id, int pos) = 0;
  virtual int ProgressPos(int id) const = 0;

  virtual void SetTimer(int id, int periodMs) = 0;
  virtual void KillTimer(int id) = 0;

  // Asks the dialog again how its statics are drawn and applies it.
  virtual void RefreshStaticStyles() = 0;

  virtual void AddSystemMenuItem(int id, const std::string& text) = 0;
  // Starts moving the window with the pointer, as a press on the caption
  // would; called from a left-button press on the body.
  virtual void BeginWindowMove() = 0;

  virtual std::unique_ptr<CustomPeer> CreateCustom(CustomControl& control, Rect bounds) = 0;
  // `topLeft` in client pixels; `pageSize` the largest page, pixels.
  virtual std::unique_ptr<SheetPeer> CreateSheet(PropertySheet& sheet, Point topLeft,
                                                 Size pageSize) = 0;
};

}  // namespace inscribo::ui
