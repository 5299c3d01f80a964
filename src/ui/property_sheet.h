// Property sheets: a tab control whose tabs are pages, each page a dialog
// built from its own (child) template whose caption is the tab text.
//
// A PropertySheet is hosted inside a dialog's window: the host creates it in
// OnInitDialog at a point of its client area, and it takes the size of its
// largest page. A page's window is made the first time its tab is shown
// (its OnInitDialog runs then) and stays until the sheet goes; leaving a tab
// asks the page (OnKillActive) and a page may refuse to be left. Apply,
// OK and Cancel are the host's buttons; the host calls Apply() or Cancel().
//
// Ownership: the host owns the sheet and the pages (usually as members);
// the sheet only refers to them. The sheet closes itself when the host's
// window goes away. Window thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/dialog.h"

namespace inscribo::ui {

class SheetPeer;
class PropertySheet;

class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(DialogTemplate tmpl);

  PropertySheet* Sheet() const { return sheet_; }
  // Marks the page changed (enables the host's Apply button if it has one).
  void SetModified(bool modified) { modified_ = modified; }
  bool IsModified() const { return modified_; }

  // Handlers, on the window thread.
  // The page becomes the shown one; false would refuse it (it is shown
  // anyway, as the framework does).
  virtual bool OnSetActive() { return true; }
  // The page is about to be left; false keeps it shown.
  virtual bool OnKillActive() { return true; }
  // The host applies the changes; false keeps the sheet open.
  virtual bool OnApply() { modified_ = false; return true; }
  // The host cancels.
  virtual void OnReset() {}
  // A page has no modal loop: OK and Cancel of its own do nothing.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  friend class PropertySheet;
  PropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

class PropertySheet {
 public:
  PropertySheet();
  ~PropertySheet();
  PropertySheet(const PropertySheet&) = delete;
  PropertySheet& operator=(const PropertySheet&) = delete;

  // Before Create.
  void AddPage(PropertyPage& page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* Page(int index) const;

  // Makes the tab control inside `host`'s window with its top-left corner
  // at `topLeft` (client pixels) and shows page 0. False when the host has
  // no window, the sheet has no pages, or it exists already.
  bool Create(Dialog& host, Point topLeft);
  void Destroy();
  bool Exists() const { return peer_ != nullptr; }
  Dialog* Host() const { return host_; }
  Rect Bounds() const;

  int ActiveIndex() const { return active_; }
  PropertyPage* ActivePage() const { return Page(active_); }
  // Leaves the shown page (it may refuse: false) and shows `index`, making
  // its window on first show.
  bool SetActivePage(int index);
  // The backend's report that the operator chose tab `index`; returns the
  // index shown afterwards.
  int TabClicked(int index);

  // Leaves the shown page (it may refuse), then applies every page whose
  // window was made; false when one refuses.
  bool Apply();
  void Cancel();

 private:
  bool MakePageWindow(int index);

  std::vector<PropertyPage*> pages_;
  Dialog* host_ = nullptr;
  std::unique_ptr<SheetPeer> peer_;
  int active_ = -1;
};

}  // namespace inscribo::ui
