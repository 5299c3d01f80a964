// Custom controls of the Qt backend: a scroll area whose viewport the
// control paints through a Painter, with a drawn caret, the framework's
// scroll-bar model and virtual key codes.
#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <map>
#include <set>

#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {
namespace {

QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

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
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // same codes
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  switch (key) {
    case Qt::Key_Backspace: return kVkBack;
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

MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::kRight;
  if (b == Qt::MiddleButton) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

class QtPainter final : public Painter {
 public:
  QtPainter(QPainter& p, const QFont& font) : p_(p), fm_(font) { p_.setFont(font); }
  void FillRect(Rect r, Colour c) override { p_.fillRect(r.x, r.y, r.width, r.height, ToQColor(c)); }
  void DrawText(Point at, std::string_view text, Colour colour,
                std::optional<Colour> background) override {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (background) {
      p_.fillRect(at.x, at.y, fm_.horizontalAdvance(s), fm_.height(), ToQColor(*background));
    }
    p_.setPen(ToQColor(colour));
    p_.drawText(at.x, at.y + fm_.ascent(), s);
  }
  void SetClip(Rect r) override { p_.setClipRect(r.x, r.y, r.width, r.height); }
  void ClearClip() override { p_.setClipping(false); }
  TextMetrics Metrics() const override {
    return {fm_.horizontalAdvance(QLatin1Char('0')), fm_.height()};
  }

 private:
  QPainter& p_;
  QFontMetrics fm_;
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
  TextMetrics Metrics() const override {
    QFontMetrics fm(font_);
    return {fm.horizontalAdvance(QLatin1Char('0')), fm.height()};
  }
  bool SetFont(const FontSpec& spec) override {
    QFont f(QString::fromStdString(spec.family));
    if (spec.pointSize > 0) f.setPointSize(spec.pointSize);
    if (!QFontInfo(f).fixedPitch()) return false;
    font_ = f;
    spec_ = spec;
    Invalidate();
    return true;
  }
  FontSpec Font() const override { return spec_; }
  void CreateCaret(Size size) override {
    caret_.exists = true;
    caret_.visible = false;
    caret_.size = size;
  }
  void DestroyCaret() override {
    caret_ = Caret{};
    Invalidate();
  }
  void ShowCaret(bool show) override {
    if (!caret_.exists) return;
    caret_.visible = show;
    blinkOn_ = true;
    Invalidate();
  }
  void SetCaretPos(Point at) override {
    caret_.pos = at;
    blinkOn_ = true;
    Invalidate();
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

  // For the widget.
  CustomControl& Control() { return control_; }
  void Paint(QPainter& p);
  void ScrollAction(Orientation o, int action);
  void BlinkCaret() {
    if (!caret_.exists || !caret_.visible) return;
    blinkOn_ = !blinkOn_;
    Invalidate();
  }

 private:
  struct Caret {
    bool exists = false;
    bool visible = false;
    Size size;
    Point pos;
  };
  static int Slot(Orientation o) { return o == Orientation::kVertical ? 1 : 0; }
  QScrollBar* Bar(Orientation o) const;

  CustomControl& control_;
  QPointer<CustomWidget> widget_;
  QFont font_;
  FontSpec spec_;
  Caret caret_;
  bool blinkOn_ = true;
  ScrollInfo scroll_[2];
  bool capture_ = false;
  TimerSet timers_;
  QTimer* blink_ = nullptr;
};

class CustomWidget final : public QAbstractScrollArea {
 public:
  CustomWidget(QtCustom& peer, QWidget* parent) : QAbstractScrollArea(parent), peer_(peer) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered,
            [this](int a) { peer_.ScrollAction(Orientation::kVertical, a); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered,
            [this](int a) { peer_.ScrollAction(Orientation::kHorizontal, a); });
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
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    peer_.Control().OnSize(peer_.ClientSize());
  }
  bool focusNextPrevChild(bool next) override {
    if (peer_.Control().WantsAllKeys()) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
  }
  void keyPressEvent(QKeyEvent* e) override {
    uint32_t mods = ModifiersOf(e->modifiers());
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

QtCustom::QtCustom(CustomControl& control, QWidget* parent, Rect bounds)
    : control_(control), font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
  widget_ = new CustomWidget(*this, parent);
  scroll_[0].visible = (control.Style() & kCustomHScroll) != 0;
  scroll_[1].visible = (control.Style() & kCustomVScroll) != 0;
  SetScrollInfo(Orientation::kHorizontal, scroll_[0]);
  SetScrollInfo(Orientation::kVertical, scroll_[1]);
  widget_->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
  blink_ = new QTimer(widget_);
  QObject::connect(blink_, &QTimer::timeout, [this] { BlinkCaret(); });
  blink_->start(530);
  widget_->show();
}

QtCustom::~QtCustom() {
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
  int top = info.page > 0 ? info.max - info.page + 1 : info.max;
  top = std::max(top, info.min);
  s.pos = std::clamp(info.pos, info.min, top);
  QScrollBar* bar = Bar(o);
  if (!bar) return;
  QSignalBlocker block(bar);
  bar->setRange(info.min, top);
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
    QtPainter painter(p, font_);
    control_.OnPaint(painter);
  }
  p.setClipping(false);
  if (caret_.exists && caret_.visible && blinkOn_ && HasFocus()) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret_.pos.x, caret_.pos.y, caret_.size.width, caret_.size.height, Qt::white);
  }
}

}  // namespace

std::unique_ptr<CustomPeer> MakeCustom(CustomControl& control, QWidget* parent, Rect bounds) {
  return std::make_unique<QtCustom>(control, parent, bounds);
}

}  // namespace inscribo::ui::qt
