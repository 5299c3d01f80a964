/*
 * Runs a property sheet's life. Create asks the host's window peer for a sheet peer sized to the
 * largest registered page, adds one tab per page and builds page 0. A tab switch asks the shown
 * page to leave, builds the new page's window on its first show, and moves active_ only when both
 * succeed. Apply and Cancel reach only pages whose window exists, and Destroy releases those
 * windows and unregisters from the host.
 */
#include "ui/property_sheet.h"

#include <algorithm>

#include "ui/window_peer.h"

namespace inscribo::ui {
namespace {

// Sets the kChild bit on top of whatever style the page template declares.
DialogTemplate AsChild(DialogTemplate tmpl) {
  tmpl.style |= kChild;
  return tmpl;
}

}  // namespace

PropertyPage::PropertyPage(DialogTemplate tmpl) : Dialog(AsChild(std::move(tmpl))) {}

PropertySheet::PropertySheet() = default;

PropertySheet::~PropertySheet() { Destroy(); }

void PropertySheet::AddPage(PropertyPage& page) {
  // Ignored once the sheet exists: the tabs were added at Create, so a later page would get none.
  if (peer_) return;
  page.sheet_ = this;
  pages_.push_back(&page);
}

PropertyPage* PropertySheet::Page(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

bool PropertySheet::Create(Dialog& host, Point topLeft) {
  WindowPeer* window = host.Peer();
  if (!window || peer_ || pages_.empty()) return false;
  Size largest;
  for (PropertyPage* p : pages_) {
    // Width and height are maximised separately: pages of 200x120, 260x100 and 100x140 units give
    // 260x140.
    largest.width = std::max(largest.width, p->Template().size.width);
    largest.height = std::max(largest.height, p->Template().size.height);
  }
  peer_ = window->CreateSheet(*this, topLeft, largest);
  if (!peer_) return false;
  host_ = &host;
  host.RegisterSheet(this);
  for (PropertyPage* p : pages_) peer_->AddTab(p->Template().caption);
  // Held at -1 while page 0 is built, so ActivePage() is null during its OnInitDialog.
  active_ = -1;
  if (!MakePageWindow(0)) {
    // Destroy drops the peer and the host registration, so a failed Create leaves the sheet as it
    // was before.
    Destroy();
    return false;
  }
  active_ = 0;
  peer_->SetCurrent(0);
  pages_[0]->OnSetActive();
  return true;
}

void PropertySheet::Destroy() {
  // Returns early without a peer, so the destructor's call after an explicit Destroy does nothing.
  if (!peer_) return;
  for (PropertyPage* p : pages_) {
    if (p->HasWindow()) {
      p->OnDestroy();
      p->ReleaseWindow();
    }
  }
  peer_.reset();
  if (host_) host_->UnregisterSheet(this);
  host_ = nullptr;
  active_ = -1;
}

Rect PropertySheet::Bounds() const { return peer_ ? peer_->Bounds() : Rect{}; }

bool PropertySheet::MakePageWindow(int index) {
  PropertyPage* page = Page(index);
  if (!page) return false;
  // A window that already exists is reused, so OnInitDialog runs once per page while the sheet
  // lives.
  if (page->HasWindow()) return true;
  std::unique_ptr<WindowPeer> window = peer_->CreatePageWindow(*page, index);
  if (!window) return false;
  page->AdoptWindow(std::move(window));
  page->OnInitDialog();
  if (WindowPeer* w = page->Peer()) w->RefreshStaticStyles();
  return true;
}

bool PropertySheet::SetActivePage(int index) {
  if (!peer_ || !Page(index)) return false;
  if (index == active_) return true;
  if (PropertyPage* old = ActivePage()) {
    if (!old->OnKillActive()) {
      // Puts the peer's current tab back on the page that stays shown, so the peer agrees with
      // active_.
      peer_->SetCurrent(active_);
      return false;
    }
  }
  // If the new window cannot be made, the old page, which has already agreed to leave, stays
  // active.
  if (!MakePageWindow(index)) {
    peer_->SetCurrent(active_);
    return false;
  }
  active_ = index;
  peer_->SetCurrent(index);
  pages_[static_cast<size_t>(index)]->OnSetActive();
  return true;
}

int PropertySheet::TabClicked(int index) {
  // active_ tells the backend which tab ends up shown: the old one after a refusal.
  SetActivePage(index);
  return active_;
}

bool PropertySheet::Apply() {
  if (PropertyPage* shown = ActivePage()) {
    if (!shown->OnKillActive()) return false;
  }
  for (PropertyPage* p : pages_) {
    // Stops at the first page that refuses; pages after it are not applied.
    if (p->HasWindow() && !p->OnApply()) return false;
  }
  return true;
}

void PropertySheet::Cancel() {
  for (PropertyPage* p : pages_) {
    if (p->HasWindow()) p->OnReset();
  }
}

}  // namespace inscribo::ui
