// A control that paints itself and handles its own input: the base of the
// hex view. The subclass implements the On... handlers; the services below
// reach the backend's real window (Qt) or its in-memory stand-in (headless,
// where painting is recorded and metrics are a fixed 8 x 16 pixels).
//
// Ownership and threads: the owner (usually the dialog that holds it) keeps
// the CustomControl object; Create() makes its window inside a dialog whose
// window exists, and the window goes away with Destroy(), with the dialog's
// window, or with the object. Every handler and every service runs on the
// window thread only; a worker that needs the control goes through the
// owning dialog (RunOnWindowThread). Services called while no window exists
// do nothing and return zeros.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/geometry.h"
#include "ui/keys.h"
#include "ui/paint_types.h"

namespace inscribo::ui {

class Dialog;

// Scroll bar state in the framework's terms: positions run from min to
// max - page + 1 when page is non-zero.
struct ScrollInfo {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int trackPos = 0;  // thumb position while it is being dragged
  bool visible = false;
  bool enabled = true;
  friend bool operator==(const ScrollInfo&, const ScrollInfo&) = default;
};

// Colours of the desktop's scheme that a control paints with.
enum class SystemColour {
  kHighlight,      // background of selected text
  kHighlightText,  // selected text
  kButtonFace,     // face of buttons and dialogs
  kWindowText,     // text in windows
};

// The colours the headless backend answers, and a control without a window:
// the classic scheme of the dialog framework.
Colour DefaultSystemColour(SystemColour which);

// Style of a custom control's window.
enum CustomStyle : uint32_t {
  kCustomHScroll = 1u << 0,
  kCustomVScroll = 1u << 1,
};

// Drawing surface handed to OnPaint; valid only during that call.
// Coordinates are client pixels.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void FillRect(Rect rect, Colour colour) = 0;
  // One line of text with its top-left corner at `at`, in the control's
  // font; with a background the character cells are filled first (opaque),
  // without one only the glyphs are drawn (transparent).
  virtual void DrawText(Point at, std::string_view text, Colour textColour,
                        std::optional<Colour> background) = 0;
  // Limits later drawing to `rect` until the next SetClip or ClearClip.
  virtual void SetClip(Rect rect) = 0;
  virtual void ClearClip() = 0;
  virtual TextMetrics Metrics() const = 0;
};

// The backend side of a custom control's window; used by CustomControl only.
class CustomPeer {
 public:
  virtual ~CustomPeer() = default;
  virtual Rect Bounds() const = 0;  // in the parent's client pixels
  virtual void Move(Rect bounds) = 0;
  virtual Size ClientSize() const = 0;  // without scroll bars
  virtual void Show(bool show) = 0;
  virtual void Invalidate() = 0;
  virtual TextMetrics Metrics() const = 0;
  virtual bool SetFont(const FontSpec& font) = 0;
  virtual FontSpec Font() const = 0;
  virtual void CreateCaret(Size size) = 0;
  virtual void DestroyCaret() = 0;
  virtual void ShowCaret(bool show) = 0;
  virtual void SetCaretPos(Point at) = 0;
  virtual void SetScrollInfo(Orientation o, const ScrollInfo& info) = 0;
  virtual ScrollInfo GetScrollInfo(Orientation o) const = 0;
  virtual void SetCapture(bool capture) = 0;
  virtual bool HasCapture() const = 0;
  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetTimer(int id, int periodMs) = 0;
  virtual void KillTimer(int id) = 0;
  virtual Size DragSize() const = 0;
  virtual Colour SystemColourOf(SystemColour which) const = 0;
  // Moves the focus to the next (or previous) control of the dialog that
  // takes it, as Tab (Shift+Tab) would.
  virtual void MoveFocus(bool forward) = 0;
};

class CustomControl {
 public:
  CustomControl();
  virtual ~CustomControl();
  CustomControl(const CustomControl&) = delete;
  CustomControl& operator=(const CustomControl&) = delete;

  // Creates the window as a child of `parent`'s window at `bounds` (client
  // pixels). False when the parent has no window or this one already exists.
  bool Create(Dialog& parent, Rect bounds, int id, uint32_t customStyle);
  void Destroy();
  bool Exists() const { return peer_ != nullptr; }
  int Id() const { return id_; }
  uint32_t Style() const { return style_; }
  Dialog* Parent() const { return parent_; }

  Rect Bounds() const;
  void Move(Rect bounds);
  Size ClientSize() const;
  void Show(bool show);
  void Invalidate();  // OnPaint follows on the window thread

  TextMetrics Metrics() const;
  // Replaces the font only when it is fixed-pitch, then OnFontChange();
  // false otherwise, and the font in use stays.
  bool SetFont(const FontSpec& font);
  FontSpec Font() const;

  void CreateCaret(Size size);
  void DestroyCaret();
  void ShowCaret();
  void HideCaret();
  void SetCaretPos(Point at);

  void SetScrollInfo(Orientation o, const ScrollInfo& info);
  ScrollInfo GetScrollInfo(Orientation o) const;
  void ShowScrollBar(Orientation o, bool show);
  void EnableScrollBar(Orientation o, bool enable);

  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;
  void SetFocus();
  bool HasFocus() const;
  // Tab and Shift+Tab, for a control that takes those keys itself.
  void MoveFocus(bool forward);

  void SetTimer(int id, int periodMs);
  void KillTimer(int id);

  // The rectangle size within which a press does not yet start a drag.
  Size DragSize() const;
  Colour SystemColourOf(SystemColour which) const;

  // Sends OnCommand(Id(), code) to the parent dialog.
  void NotifyParent(int code);

  // Handlers, on the window thread.
  virtual void OnPaint(Painter& painter) = 0;
  virtual void OnSize(Size client) { (void)client; }
  virtual void OnKeyDown(int virtualKey, uint32_t modifiers) { (void)virtualKey; (void)modifiers; }
  virtual void OnChar(char32_t ch, uint32_t modifiers) { (void)ch; (void)modifiers; }
  virtual void OnMouseDown(MouseButton b, Point at, uint32_t modifiers) { (void)b; (void)at; (void)modifiers; }
  virtual void OnMouseUp(MouseButton b, Point at, uint32_t modifiers) { (void)b; (void)at; (void)modifiers; }
  virtual void OnMouseMove(Point at, uint32_t modifiers) { (void)at; (void)modifiers; }
  virtual void OnDoubleClick(MouseButton b, Point at, uint32_t modifiers) { (void)b; (void)at; (void)modifiers; }
  virtual void OnMouseWheel(int delta, uint32_t modifiers) { (void)delta; (void)modifiers; }
  // `pos` is the thumb position for kThumbTrack and kThumbPosition.
  virtual void OnScroll(Orientation o, ScrollCode code, int pos) { (void)o; (void)code; (void)pos; }
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  virtual void OnTimer(int id) { (void)id; }
  // The font changed (SetFont); the metrics are the new font's.
  virtual void OnFontChange() {}
  // Whether Tab, Enter and Escape come to the control instead of the
  // dialog while it has the focus.
  virtual bool WantsAllKeys() const { return true; }

  // For backends: the peer, set while the window exists.
  CustomPeer* Peer() const { return peer_.get(); }
  // Called by the owning dialog when its window goes away.
  void DetachFromWindow();

 private:
  Dialog* parent_ = nullptr;
  int id_ = 0;
  uint32_t style_ = 0;
  std::unique_ptr<CustomPeer> peer_;
};

}  // namespace inscribo::ui
