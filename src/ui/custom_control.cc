/*
 * Implements CustomControl by forwarding each service to peer_ while the window exists and
 * answering zeros or defaults otherwise. Create links the control to its dialog, registers it
 * there, and reports the first client size through OnSize. Destroy unregisters it and drops the
 * peer. DetachFromWindow drops only the peer, for the dialog's own teardown. NotifyParent routes
 * commands back through the dialog's OnCommand.
 */
#include "ui/custom_control.h"

#include "ui/dialog.h"
#include "ui/window_peer.h"

namespace inscribo::ui {

Colour DefaultSystemColour(SystemColour which) {
  switch (which) {
    case SystemColour::kHighlight: return Rgb(0, 120, 215);
    case SystemColour::kHighlightText: return Rgb(255, 255, 255);
    case SystemColour::kButtonFace: return Rgb(240, 240, 240);
    case SystemColour::kWindowText: return Rgb(0, 0, 0);
  }
  // Reached only by a value outside the listed enumerators.
  return Rgb(0, 0, 0);
}

CustomControl::CustomControl() = default;

CustomControl::~CustomControl() { Destroy(); }

bool CustomControl::Create(Dialog& parent, Rect bounds, int id, uint32_t customStyle) {
  // A second Create is refused while the window exists.
  if (peer_) return false;
  WindowPeer* window = parent.Peer();
  if (!window) return false;
  // These are set before CreateCustom, which receives the control itself.
  parent_ = &parent;
  id_ = id;
  style_ = customStyle;
  peer_ = window->CreateCustom(*this, bounds);
  if (!peer_) return false;
  parent.RegisterCustom(this);
  // The subclass gets the initial client size without waiting for a resize.
  OnSize(peer_->ClientSize());
  return true;
}

void CustomControl::Destroy() {
  // The control leaves the dialog's registry before its window is released.
  if (parent_) parent_->UnregisterCustom(this);
  peer_.reset();
}

// Unlike Destroy, this leaves the dialog registration untouched; the dialog calls it while its own
// window goes away.
void CustomControl::DetachFromWindow() { peer_.reset(); }

Rect CustomControl::Bounds() const { return peer_ ? peer_->Bounds() : Rect{}; }

void CustomControl::Move(Rect bounds) {
  if (!peer_) return;
  peer_->Move(bounds);
  // As in Create, the new client size is reported through OnSize.
  OnSize(peer_->ClientSize());
}

Size CustomControl::ClientSize() const { return peer_ ? peer_->ClientSize() : Size{}; }

void CustomControl::Show(bool show) {
  if (peer_) peer_->Show(show);
}

void CustomControl::Invalidate() {
  if (peer_) peer_->Invalidate();
}

TextMetrics CustomControl::Metrics() const { return peer_ ? peer_->Metrics() : TextMetrics{0, 0}; }

bool CustomControl::SetFont(const FontSpec& font) {
  // OnFontChange runs only after the peer accepts the font, so a rejected font changes nothing.
  if (!peer_ || !peer_->SetFont(font)) return false;
  OnFontChange();
  return true;
}

FontSpec CustomControl::Font() const { return peer_ ? peer_->Font() : FontSpec{}; }

void CustomControl::CreateCaret(Size size) {
  if (peer_) peer_->CreateCaret(size);
}

void CustomControl::DestroyCaret() {
  if (peer_) peer_->DestroyCaret();
}

void CustomControl::ShowCaret() {
  if (peer_) peer_->ShowCaret(true);
}

void CustomControl::HideCaret() {
  if (peer_) peer_->ShowCaret(false);
}

void CustomControl::SetCaretPos(Point at) {
  if (peer_) peer_->SetCaretPos(at);
}

void CustomControl::SetScrollInfo(Orientation o, const ScrollInfo& info) {
  if (peer_) peer_->SetScrollInfo(o, info);
}

ScrollInfo CustomControl::GetScrollInfo(Orientation o) const {
  return peer_ ? peer_->GetScrollInfo(o) : ScrollInfo{};
}

void CustomControl::ShowScrollBar(Orientation o, bool show) {
  if (!peer_) return;
  // Reading first keeps range, page and position; only the visibility flag changes.
  ScrollInfo info = peer_->GetScrollInfo(o);
  info.visible = show;
  peer_->SetScrollInfo(o, info);
}

void CustomControl::EnableScrollBar(Orientation o, bool enable) {
  if (!peer_) return;
  ScrollInfo info = peer_->GetScrollInfo(o);
  info.enabled = enable;
  peer_->SetScrollInfo(o, info);
}

void CustomControl::SetCapture() {
  if (peer_) peer_->SetCapture(true);
}

void CustomControl::ReleaseCapture() {
  if (peer_) peer_->SetCapture(false);
}

bool CustomControl::HasCapture() const { return peer_ && peer_->HasCapture(); }

void CustomControl::SetFocus() {
  if (peer_) peer_->SetFocus();
}

bool CustomControl::HasFocus() const { return peer_ && peer_->HasFocus(); }

void CustomControl::MoveFocus(bool forward) {
  if (peer_) peer_->MoveFocus(forward);
}

void CustomControl::SetTimer(int id, int periodMs) {
  if (peer_) peer_->SetTimer(id, periodMs);
}

void CustomControl::KillTimer(int id) {
  if (peer_) peer_->KillTimer(id);
}

// Without a window, a fixed 4 x 4 size is answered.
Size CustomControl::DragSize() const { return peer_ ? peer_->DragSize() : Size{4, 4}; }

Colour CustomControl::SystemColourOf(SystemColour which) const {
  // Without a window, the headless defaults are answered.
  return peer_ ? peer_->SystemColourOf(which) : DefaultSystemColour(which);
}

void CustomControl::NotifyParent(int code) {
  // Nothing is sent once the dialog's window is gone.
  if (parent_ && parent_->HasWindow()) parent_->OnCommand(id_, code);
}

}  // namespace inscribo::ui
