// The in-memory windows of the headless backend: a dialog's controls with
// their texts, states, lists and rectangles; property sheets; and custom
// controls whose painting is recorded as a list of draw calls.
//
// Made and used on the window thread only (see ui/headless_backend.h).
// Tests reach them through ui/headless_driver.h.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/custom_control.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/window_peer.h"

namespace inscribo::ui {

class HeadlessBackend;
class HeadlessCustom;

// One recorded drawing operation of a custom control.
struct DrawCall {
  enum Kind { kFill, kText, kClip, kClearClip } kind = kFill;
  Rect rect;        // kFill, kClip; kText: the cells the text covers
  std::string text;  // kText
  Colour colour;     // fill colour or text colour
  std::optional<Colour> background;  // kText drawn opaque
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

class RecordingPainter final : public Painter {
 public:
  void FillRect(Rect rect, Colour colour) override;
  void DrawText(Point at, std::string_view text, Colour textColour,
                std::optional<Colour> background) override;
  void SetClip(Rect rect) override;
  void ClearClip() override;
  TextMetrics Metrics() const override { return kHeadlessTextMetrics; }
  const std::vector<DrawCall>& Calls() const { return calls_; }

 private:
  std::vector<DrawCall> calls_;
};

struct HeadlessControl {
  ControlTemplate tmpl;
  Rect rect;  // client pixels
  std::string text;
  bool enabled = true;
  bool visible = true;
  int check = 0;
  bool readOnly = false;
  std::string toolTip;
  std::optional<ListModel> list;
  int low = 0, high = 100, pos = 0;
};

class HeadlessWindow final : public WindowPeer {
 public:
  // `origin`: where a page window sits in its host, pixels.
  HeadlessWindow(HeadlessBackend& backend, Dialog& dialog, Point origin = {});
  ~HeadlessWindow() override;

  int RunModal() override;
  void EndModal(int code) override;
  void ShowModeless() override {}
  void SetCaption(const std::string& text) override { caption_ = text; }
  std::string Caption() const override { return caption_; }
  Rect ClientRect() const override;
  BaseUnits Units() const override { return kHeadlessBaseUnits; }
  bool HasControl(int id) const override { return Find(id) != nullptr; }
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  void Enable(int id, bool enable) override;
  bool IsEnabled(int id) const override;
  void Show(int id, bool show) override;
  bool IsVisible(int id) const override;
  void SetCheck(int id, int state) override;
  int Check(int id) const override;
  void SetReadOnly(int id, bool readOnly) override;
  bool IsReadOnly(int id) const override;
  void SetToolTip(int id, const std::string& text) override;
  void SetFocus(int id) override;
  Rect ControlRect(int id) const override;
  void MoveControl(int id, Rect rect) override;
  ListModel* List(int id) override;
  void ListChanged(int id, ListChange change) override;
  void SetProgressRange(int id, int low, int high) override;
  void SetProgressPos(int id, int pos) override;
  int ProgressPos(int id) const override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  void RefreshStaticStyles() override {}
  void AddSystemMenuItem(int id, const std::string& text) override;
  void BeginWindowMove() override { ++moves_; }
  std::unique_ptr<CustomPeer> CreateCustom(CustomControl& control, Rect bounds) override;
  std::unique_ptr<SheetPeer> CreateSheet(PropertySheet& sheet, Point topLeft,
                                         Size pageSize) override;

  // For the driver.
  Dialog& Owner() const { return dialog_; }
  HeadlessControl* Find(int id);
  const HeadlessControl* Find(int id) const;
  std::vector<std::pair<int, std::string>> SystemMenu() const { return systemMenu_; }
  int MoveRequests() const { return moves_; }
  int FocusId() const { return focusId_; }
  std::string ToolTip(int id) const;
  // Focus moves to `custom` (nullptr: to a plain control).
  void FocusCustom(HeadlessCustom* custom);
  HeadlessCustom* FocusedCustom() const { return focusCustom_; }
  // Tab (Shift+Tab) out of a custom control: custom controls come after the
  // template's controls, so the focus goes to the first (last) control that
  // takes it, when there is one.
  void FocusFromCustom(bool forward);
  void CustomGone(HeadlessCustom* custom);
  PropertySheet* Sheet() const { return sheet_; }

 private:
  HeadlessBackend& backend_;
  Dialog& dialog_;
  Point origin_;
  std::string caption_;
  std::vector<HeadlessControl> controls_;
  std::map<int, size_t> index_;  // id -> first control with it
  std::vector<std::pair<int, std::string>> systemMenu_;
  int moves_ = 0;
  int focusId_ = 0;
  HeadlessCustom* focusCustom_ = nullptr;
  PropertySheet* sheet_ = nullptr;
  bool ended_ = false;
  int code_ = 0;
};

class HeadlessSheet final : public SheetPeer {
 public:
  HeadlessSheet(HeadlessBackend& backend, Rect bounds, Rect pageArea)
      : backend_(backend), bounds_(bounds), pageArea_(pageArea) {}
  void AddTab(const std::string& caption) override { tabs_.push_back(caption); }
  void SetCurrent(int index) override { current_ = index; }
  int Current() const override { return current_; }
  Rect Bounds() const override { return bounds_; }
  std::unique_ptr<WindowPeer> CreatePageWindow(Dialog& page, int index) override;
  const std::vector<std::string>& Tabs() const { return tabs_; }

 private:
  HeadlessBackend& backend_;
  Rect bounds_;
  Rect pageArea_;  // in the host's client pixels
  std::vector<std::string> tabs_;
  int current_ = -1;
};

class HeadlessCustom final : public CustomPeer {
 public:
  HeadlessCustom(HeadlessBackend& backend, HeadlessWindow& window, CustomControl& control,
                 Rect bounds);
  ~HeadlessCustom() override;

  Rect Bounds() const override { return bounds_; }
  void Move(Rect bounds) override { bounds_ = bounds; }
  Size ClientSize() const override;
  void Show(bool show) override { visible_ = show; }
  void Invalidate() override { ++invalidations_; }
  TextMetrics Metrics() const override { return kHeadlessTextMetrics; }
  bool SetFont(const FontSpec& font) override;
  FontSpec Font() const override { return font_; }
  void CreateCaret(Size size) override;
  void DestroyCaret() override;
  void ShowCaret(bool show) override;
  void SetCaretPos(Point at) override { caret_.pos = at; }
  void SetScrollInfo(Orientation o, const ScrollInfo& info) override;
  ScrollInfo GetScrollInfo(Orientation o) const override;
  void SetCapture(bool capture) override { capture_ = capture; }
  bool HasCapture() const override { return capture_; }
  void SetFocus() override { window_.FocusCustom(this); }
  bool HasFocus() const override { return window_.FocusedCustom() == this; }
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  Size DragSize() const override { return {4, 4}; }
  Colour SystemColourOf(SystemColour which) const override { return DefaultSystemColour(which); }
  void MoveFocus(bool forward) override { window_.FocusFromCustom(forward); }

  struct Caret {
    bool exists = false;
    bool visible = false;
    Size size;
    Point pos;
  };
  CustomControl& Control() const { return control_; }
  const Caret& CaretState() const { return caret_; }
  int Invalidations() const { return invalidations_; }
  void SetTrackPos(Orientation o, int pos) {
    scroll_[o == Orientation::kVertical ? 1 : 0].trackPos = pos;
  }
  bool Visible() const { return visible_; }
  // The timers running now: id and period.
  const std::map<int, int>& Timers() const { return timers_; }
  std::vector<DrawCall> Paint();

 private:
  HeadlessBackend& backend_;
  HeadlessWindow& window_;
  CustomControl& control_;
  Rect bounds_;
  bool visible_ = true;
  FontSpec font_;
  Caret caret_;
  ScrollInfo scroll_[2];
  bool capture_ = false;
  int invalidations_ = 0;
  std::map<int, int> timers_;
};

// Scroll bars take this much of a custom control's client area.
inline constexpr int kHeadlessScrollBarWidth = 16;

}  // namespace inscribo::ui
