// Custom controls of the Qt backend: a scroll area whose viewport the
// control paints through a Painter, with a drawn, blinking caret, the
// framework's scroll-bar model and virtual key codes.
//
// Painting is double-buffered: the viewport paints into the window's
// backing store, which Qt puts on the screen in one piece, so a repaint
// never flickers; the background is never erased first (the control paints
// every pixel). Coordinates are logical pixels, which Qt scales on high-DPI
// screens; the font's advance is made a whole number of logical pixels, so
// that the character cells the control computes are where the glyphs land
// at any scale.
#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {
namespace {

// Colour channels carry over one to one; the alpha is always opaque.
QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

// `buttons` defaults to none, so key and wheel events report only Shift, Ctrl and Alt. For mouse
// events Qt reports the buttons held after the event: a press includes the button pressed, and a
// release no longer includes the button released.
uint32_t ModifiersOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = Qt::NoButton) {
  uint32_t r = 0;
  if (m & Qt::ShiftModifier) r |= kShift;
  if (m & Qt::ControlModifier) r |= kCtrl;
  if (m & Qt::AltModifier) r |= kAlt;
  if (buttons & Qt::LeftButton) r |= kLeftButtonHeld;
  if (buttons & Qt::RightButton) r |= kRightButtonHeld;
  return r;
}

// Qt key to the framework's virtual key code; 0 when it has none.
int VirtualKeyOf(int key) {
  // Qt's codes for A to Z and 0 to 9 are the uppercase ASCII codes, the same values the
  // framework's virtual keys use, so they pass through unchanged.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // same codes
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  switch (key) {
    case Qt::Key_Backspace: return kVkBack;
    // Shift+Tab arrives as Key_Backtab. It maps to kVkTab, and the handler reads the kShift bit
    // from the modifiers.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPageUp;
    case Qt::Key_PageDown: return kVkPageDown;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    default: return 0;
  }
}

// `font` with every character's advance a whole number of pixels, and its
// metrics (a fixed-pitch font's advance is often fractional: 7.2 pixels
// drawn as 7 per cell would drift away from the cells by a pixel every five
// characters). The spacing counts in strings only, so the advance is
// measured on one.
std::pair<QFont, TextMetrics> WithWholeAdvance(QFont font) {
  // Resetting the spacing first means the measured advance is the font's own, even if the font
  // came in with spacing already set.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  const QString probe(64, QLatin1Char('0'));
  // Averaging over 64 characters gives a fractional advance that a single character's rounded
  // width would hide.
  const qreal advance = QFontMetricsF(font).horizontalAdvance(probe) / probe.size();
  // Because of the 0.01 tolerance, an advance just above a whole number rounds down instead of up.
  // For example, 7.2 becomes 8 with +0.8 spacing, while 7.005 becomes 7 with -0.005 spacing. The
  // result is never below 1 pixel.
  const qreal whole = std::max<qreal>(1, std::ceil(advance - 0.01));
  if (whole != advance) font.setLetterSpacing(QFont::AbsoluteSpacing, whole - advance);
  // The line height is the font height rounded up, so stacked lines never overlap.
  return {font, {static_cast<int>(whole), static_cast<int>(std::ceil(QFontMetricsF(font).height()))}};
}

QPalette::ColorRole RoleOf(SystemColour which) {
  switch (which) {
    case SystemColour::kHighlight: return QPalette::Highlight;
    case SystemColour::kHighlightText: return QPalette::HighlightedText;
    case SystemColour::kButtonFace: return QPalette::Button;
    case SystemColour::kWindowText: return QPalette::WindowText;
  }
  // This is reached only for a value outside the enumerators.
  return QPalette::WindowText;
}

MouseButton ButtonOf(Qt::MouseButton b) {
  // Any button other than right or middle, including the extra side buttons, is reported as left.
  if (b == Qt::RightButton) return MouseButton::kRight;
  if (b == Qt::MiddleButton) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

class QtPainter final : public Painter {
 public:
  // The ascent is taken from the font before it is set on the painter, so DrawText can treat `at`
  // as the top-left corner of a cell instead of the baseline.
  QtPainter(QPainter& p, const QFont& font, TextMetrics metrics)
      : p_(p), ascent_(QFontMetrics(font).ascent()), metrics_(metrics) {
    p_.setFont(font);
  }
  void FillRect(Rect r, Colour c) override { p_.fillRect(r.x, r.y, r.width, r.height, ToQColor(c)); }
  void DrawText(Point at, std::string_view text, Colour colour,
                std::optional<Colour> background) override {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The background spans one cell of charWidth per UTF-16 unit of the text and is one line tall,
    // so it covers whole cells rather than the glyphs' own extent.
    if (background) {
      p_.fillRect(at.x, at.y, static_cast<int>(s.size()) * metrics_.charWidth,
                  metrics_.lineHeight, ToQColor(*background));
    }
    p_.setPen(ToQColor(colour));
    p_.drawText(at.x, at.y + ascent_, s);
  }
  void SetClip(Rect r) override { p_.setClipRect(r.x, r.y, r.width, r.height); }
  void ClearClip() override { p_.setClipping(false); }
  TextMetrics Metrics() const override { return metrics_; }

 private:
  QPainter& p_;
  int ascent_;
  TextMetrics metrics_;
};

class CustomWidget;

class QtCustom final : public CustomPeer {
 public:
  QtCustom(CustomControl& control, QWidget* parent, Rect bounds);
  ~QtCustom() override;

  Rect Bounds() const override;
  void Move(Rect b) override;
  Size ClientSize() const override;
  void Show(bool show) override;
  void Invalidate() override;
  TextMetrics Metrics() const override { return metrics_; }
  // The family is checked after Qt resolves it, so a name that resolves to a proportional font is
  // refused. In that case the current font, spec and metrics stay as they were. A size of zero or
  // less keeps Qt's default size.
  bool SetFont(const FontSpec& spec) override {
    QFont f(QString::fromStdString(spec.family));
    if (spec.pointSize > 0) f.setPointSize(spec.pointSize);
    if (!QFontInfo(f).fixedPitch()) return false;
    UseFont(f);
    spec_ = spec;
    Invalidate();
    return true;
  }
  FontSpec Font() const override { return spec_; }
  // A new caret starts hidden; nothing is drawn until ShowCaret(true).
  void CreateCaret(Size size) override {
    caret_.exists = true;
    caret_.visible = false;
    caret_.size = size;
  }
  void DestroyCaret() override {
    // The old caret area must be repainted while `exists` is still true. After the reset,
    // UpdateCaret would do nothing and a caret left in the blink-on state would stay on the
    // screen.
    UpdateCaret();
    caret_ = Caret{};
    if (blink_) blink_->stop();
  }
  // This call is ignored when there is no caret, so blinking never starts without one.
  void ShowCaret(bool show) override {
    if (!caret_.exists) return;
    caret_.visible = show;
    RestartBlink();
  }
  void SetCaretPos(Point at) override {
    // The old position is repainted before the move, and RestartBlink repaints the new one. This
    // erases the caret where it was and shows it at once where it now is.
    UpdateCaret();
    caret_.pos = at;
    RestartBlink();
  }
  void SetScrollInfo(Orientation o, const ScrollInfo& info) override;
  ScrollInfo GetScrollInfo(Orientation o) const override { return scroll_[Slot(o)]; }
  void SetCapture(bool capture) override { capture_ = capture; }
  bool HasCapture() const override { return capture_; }
  void SetFocus() override;
  bool HasFocus() const override;
  void SetTimer(int id, int periodMs) override;
  void KillTimer(int id) override;
  Size DragSize() const override { return {4, 4}; }
  Colour SystemColourOf(SystemColour which) const override;
  void MoveFocus(bool forward) override;

  // For the widget.
  CustomControl& Control() { return control_; }
  void Paint(QPainter& p);
  void ScrollAction(Orientation o, int action);
  // Each timer tick flips the phase and repaints only the caret rectangle. Paint draws the caret
  // only in the "on" phase.
  void BlinkCaret() {
    if (!caret_.exists || !caret_.visible) return;
    blinkOn_ = !blinkOn_;
    UpdateCaret();
  }

 private:
  struct Caret {
    bool exists = false;
    bool visible = false;
    Size size;
    Point pos;
  };
  // Index 0 is horizontal and index 1 is vertical, which matches the constructor's use of
  // scroll_[0] and scroll_[1].
  static int Slot(Orientation o) { return o == Orientation::kVertical ? 1 : 0; }
  QScrollBar* Bar(Orientation o) const;
  void UseFont(const QFont& font) { std::tie(font_, metrics_) = WithWholeAdvance(font); }
  // Repaints where the caret is (it is drawn over the control's painting).
  void UpdateCaret();
  // Shows the caret at once and blinks it from now on.
  void RestartBlink();

  CustomControl& control_;
  // A QPointer becomes null if the widget is deleted along with its parent, so every method checks
  // it before touching the widget.
  QPointer<CustomWidget> widget_;
  QFont font_;
  TextMetrics metrics_;
  FontSpec spec_;
  Caret caret_;
  bool blinkOn_ = true;
  ScrollInfo scroll_[2];
  bool capture_ = false;
  TimerSet timers_;
  // The blink timer is parented to the widget, so it is deleted with the widget.
  QTimer* blink_ = nullptr;
};

class CustomWidget final : public QAbstractScrollArea {
 public:
  CustomWidget(QtCustom& peer, QWidget* parent) : QAbstractScrollArea(parent), peer_(peer) {
    // Tab brings the focus; a click brings it only when the control takes
    // it (SetFocus from its press handler), as a control that may ignore
    // presses must be able to.
    setFocusPolicy(Qt::TabFocus);
    // The viewport takes no focus, so focus, and with it the key events, stays on the scroll area
    // itself.
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Qt does not erase the viewport before painting, because the control paints every pixel.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Both bars start hidden; SetScrollInfo turns each on according to its `visible` flag.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered,
            [this](int a) { peer_.ScrollAction(Orientation::kVertical, a); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered,
            [this](int a) { peer_.ScrollAction(Orientation::kHorizontal, a); });
    // Releasing the thumb ends a drag with kEndScroll. The position argument is 0 because the
    // control already got the track positions through kThumbTrack.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, [this] {
      peer_.Control().OnScroll(Orientation::kVertical, ScrollCode::kEndScroll, 0);
    });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, [this] {
      peer_.Control().OnScroll(Orientation::kHorizontal, ScrollCode::kEndScroll, 0);
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    peer_.Paint(p);
  }
  // The whole viewport is repainted instead of shifted, since the control paints from its own
  // scroll positions.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void resizeEvent(QResizeEvent* e) override {
    // The base handler runs first so the viewport's geometry is current when the control asks for
    // ClientSize.
    QAbstractScrollArea::resizeEvent(e);
    peer_.Control().OnSize(peer_.ClientSize());
  }
  bool focusNextPrevChild(bool next) override {
    // Returning false keeps Tab and Shift+Tab from moving the focus, so they reach keyPressEvent
    // as kVkTab for a control that wants every key.
    if (peer_.Control().WantsAllKeys()) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
  }

 public:
  // Tab and Shift+Tab on the control's request.
  void MoveFocus(bool next) { QAbstractScrollArea::focusNextPrevChild(next); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    uint32_t mods = ModifiersOf(e->modifiers());
    // A key with a virtual code gets OnKeyDown first. Then every UTF-16 unit of the key's text
    // goes to OnChar, even when the key has no virtual code (a letter with an accent, for
    // example).
    if (int vk = VirtualKeyOf(e->key())) peer_.Control().OnKeyDown(vk, mods);
    for (QChar ch : e->text()) peer_.Control().OnChar(ch.unicode(), mods);
  }
  void mousePressEvent(QMouseEvent* e) override {
    QPoint at = e->position().toPoint();
    peer_.Control().OnMouseDown(ButtonOf(e->button()), {at.x(), at.y()},
                                ModifiersOf(e->modifiers(), e->buttons()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QPoint at = e->position().toPoint();
    peer_.Control().OnMouseUp(ButtonOf(e->button()), {at.x(), at.y()},
                              ModifiersOf(e->modifiers(), e->buttons()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint at = e->position().toPoint();
    peer_.Control().OnMouseMove({at.x(), at.y()}, ModifiersOf(e->modifiers(), e->buttons()));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPoint at = e->position().toPoint();
    peer_.Control().OnDoubleClick(ButtonOf(e->button()), {at.x(), at.y()},
                                  ModifiersOf(e->modifiers(), e->buttons()));
  }
  void wheelEvent(QWheelEvent* e) override {
    // Only the vertical wheel delta is passed on; horizontal wheel turns are dropped. Qt counts
    // 120 per notch of a usual wheel.
    peer_.Control().OnMouseWheel(e->angleDelta().y(), ModifiersOf(e->modifiers()));
  }
  void focusInEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusInEvent(e);
    peer_.Control().OnSetFocus();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusOutEvent(e);
    peer_.Control().OnKillFocus();
  }

 private:
  QtCustom& peer_;
};

QtCustom::QtCustom(CustomControl& control, QWidget* parent, Rect bounds) : control_(control) {
  // The font is set before the widget exists, so the metrics are valid from the start.
  UseFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  widget_ = new CustomWidget(*this, parent);
  scroll_[0].visible = (control.Style() & kCustomHScroll) != 0;
  scroll_[1].visible = (control.Style() & kCustomVScroll) != 0;
  // These calls need widget_, because Bar returns nullptr without it. Applying the style's visible
  // flags through them sets each bar's policy.
  SetScrollInfo(Orientation::kHorizontal, scroll_[0]);
  SetScrollInfo(Orientation::kVertical, scroll_[1]);
  widget_->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
  blink_ = new QTimer(widget_);
  // The lambda captures `this`. It is safe from outliving the peer because the timer dies with the
  // widget, and the destructor deletes the widget.
  QObject::connect(blink_, &QTimer::timeout, [this] { BlinkCaret(); });
  widget_->show();
}

void QtCustom::UpdateCaret() {
  if (widget_ && caret_.exists) {
    widget_->viewport()->update(caret_.pos.x, caret_.pos.y, caret_.size.width, caret_.size.height);
  }
}

void QtCustom::RestartBlink() {
  blinkOn_ = true;
  UpdateCaret();
  // The desktop's cursor flash time is a whole on-off cycle; 0: no blinking.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0 && caret_.visible) {
    blink_->start(std::max(flash / 2, 50));
  } else {
    blink_->stop();
  }
}

Colour QtCustom::SystemColourOf(SystemColour which) const {
  // Without a widget, the application palette is used. The Active group gives the colours of a
  // focused window.
  const QPalette palette = widget_ ? widget_->palette() : QGuiApplication::palette();
  const QColor c = palette.color(QPalette::Active, RoleOf(which));
  return Rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
             static_cast<uint8_t>(c.blue()));
}

void QtCustom::MoveFocus(bool forward) {
  if (widget_) widget_->MoveFocus(forward);
}

QtCustom::~QtCustom() {
  // Deleting the widget also deletes the blink timer. If the widget is already gone with its
  // parent, nothing is deleted twice.
  if (widget_) delete widget_.data();
}

Rect QtCustom::Bounds() const {
  if (!widget_) return {};
  QRect g = widget_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void QtCustom::Move(Rect b) {
  if (widget_) widget_->setGeometry(b.x, b.y, b.width, b.height);
}

Size QtCustom::ClientSize() const {
  if (!widget_) return {};
  // The viewport's size follows the bars only after layout; compute it.
  int w = widget_->width() - (scroll_[1].visible ? widget_->verticalScrollBar()->sizeHint().width() : 0);
  int h = widget_->height() -
          (scroll_[0].visible ? widget_->horizontalScrollBar()->sizeHint().height() : 0);
  return {std::max(w, 0), std::max(h, 0)};
}

void QtCustom::Show(bool show) {
  if (widget_) widget_->setVisible(show);
}

void QtCustom::Invalidate() {
  if (widget_) widget_->viewport()->update();
}

QScrollBar* QtCustom::Bar(Orientation o) const {
  if (!widget_) return nullptr;
  return o == Orientation::kVertical ? widget_->verticalScrollBar()
                                     : widget_->horizontalScrollBar();
}

void QtCustom::SetScrollInfo(Orientation o, const ScrollInfo& info) {
  ScrollInfo& s = scroll_[Slot(o)];
  s = info;
  // The bar's top is the last position at which a whole page still fits. For example, min 0, max
  // 99 and page 10 give a top of 90, so a pos of 95 is stored as 90. With no page, the top is max
  // itself. The top never drops below min.
  int top = info.page > 0 ? info.max - info.page + 1 : info.max;
  top = std::max(top, info.min);
  s.pos = std::clamp(info.pos, info.min, top);
  QScrollBar* bar = Bar(o);
  if (!bar) return;
  // Signals are blocked while the range and value change, so setting the bar never reaches the
  // control as a scroll of its own.
  QSignalBlocker block(bar);
  bar->setRange(info.min, top);
  // A page of zero still gives the bar a page step of 1.
  bar->setPageStep(std::max(info.page, 1));
  bar->setValue(s.pos);
  bar->setEnabled(info.enabled);
  auto policy = info.visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (o == Orientation::kVertical) {
    widget_->setVerticalScrollBarPolicy(policy);
  } else {
    widget_->setHorizontalScrollBarPolicy(policy);
  }
}

void QtCustom::ScrollAction(Orientation o, int action) {
  QScrollBar* bar = Bar(o);
  if (!bar) return;
  ScrollCode code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::kLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::kLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = ScrollCode::kPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::kPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = ScrollCode::kTop; break;
    case QAbstractSlider::SliderToMaximum: code = ScrollCode::kBottom; break;
    case QAbstractSlider::SliderMove: code = ScrollCode::kThumbTrack; break;
    default: return;
  }
  // When actionTriggered fires, the slider position already includes the action. That position is
  // the track position passed to the handler and is kept in trackPos for GetScrollInfo during the
  // call.
  int track = bar->sliderPosition();
  scroll_[Slot(o)].trackPos = track;
  control_.OnScroll(o, code, track);
  // The control decides where the bar stands: Qt would otherwise apply its
  // own step after this signal.
  if (QScrollBar* again = Bar(o)) again->setSliderPosition(scroll_[Slot(o)].pos);
}

void QtCustom::SetFocus() {
  if (widget_) widget_->setFocus();
}

bool QtCustom::HasFocus() const { return widget_ && widget_->hasFocus(); }

void QtCustom::SetTimer(int id, int periodMs) {
  timers_.Start(id, periodMs, [this](int timer) { control_.OnTimer(timer); });
}

void QtCustom::KillTimer(int id) { timers_.Kill(id); }

void QtCustom::Paint(QPainter& p) {
  {
    QtPainter painter(p, font_, metrics_);
    control_.OnPaint(painter);
  }
  // Clipping is turned off because the control may have left a clip rectangle set, which would
  // hide the caret.
  p.setClipping(false);
  // The caret is drawn only while the control has focus, so an unfocused control shows no caret
  // even when it is visible.
  if (caret_.exists && caret_.visible && blinkOn_ && HasFocus()) {
    // XOR with white inverts the pixels underneath, so the caret shows on any background.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret_.pos.x, caret_.pos.y, caret_.size.width, caret_.size.height, Qt::white);
  }
}

}  // namespace

// The returned peer owns its widget and deletes it when destroyed.
std::unique_ptr<CustomPeer> MakeCustom(CustomControl& control, QWidget* parent, Rect bounds) {
  return std::make_unique<QtCustom>(control, parent, bounds);
}

}  // namespace inscribo::ui::qt
