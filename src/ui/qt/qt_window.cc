// Dialog windows of the Qt backend: widgets placed from the template, the
// dialog's handlers wired to their signals, and property sheets.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QCloseEvent>
#include <algorithm>
#include <map>
#include <set>
#include <optional>

#include "ui/dialog_units.h"
#include "ui/property_sheet.h"
#include "ui/qt/qt_combo.h"
#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {
namespace {

// Conversions between UTF-8 std::string and QString, used wherever text passes between the dialog
// model and the widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Colour supplies only red, green and blue, so the result is always opaque.
QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

// Dialog-unit base of a font: the framework's average character width of
// the 52 letters, rounded, and the character height.
BaseUnits UnitsOf(const QFont& font) {
  QFontMetrics fm(font);
  int width = fm.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing the width of all 52 letters by 26 gives twice the mean width, and adding 1 then
  // halving rounds it: 390 px gives 15, then 16/2 = 8 for a mean of 7.5, while 377 px gives 14,
  // then 7 for a mean of 7.25.
  return {(width / 26 + 1) / 2, fm.height()};
}

// Picks the controls whose colours and font RefreshStaticStyles asks the dialog for: labels, group
// boxes, check boxes, radio buttons, and edits only when the template makes them read-only.
bool AsksStyle(const ControlTemplate& c) {
  switch (c.kind) {
    case ControlKind::kStatic:
    case ControlKind::kGroupBox:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      return true;
    case ControlKind::kEdit:
      return c.Has(kReadOnly);
    default:
      return false;
  }
}

// Discards every key of a mouse-only combo box.
class KeyEater final : public QObject {
 public:
  using QObject::QObject;
  // Returning true consumes key presses and releases before the combo or its line edit sees them;
  // every other event takes the default path.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) return true;
    return QObject::eventFilter(watched, event);
  }
};

class QtWindow;

// The top-level widget: routes closing, Escape, Enter and presses on the
// body to the dialog.
class DialogWidget final : public QDialog {
 public:
  DialogWidget(QtWindow& window, QWidget* parent) : QDialog(parent), window_(window) {}
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void StartManualMove() { manualMove_ = true; }
  // Set by EndModal before done(), so reject and closeEvent let that closing through instead of
  // routing it back to the dialog.
  bool closingByCode = false;

 private:
  QtWindow& window_;
  // True from StartManualMove until the next mouse release; while it is set, mouseMoveEvent drags
  // the window itself.
  bool manualMove_ = false;
  // Pointer position minus the frame's top-left, captured on each left press so that a manual move
  // keeps the grab point under the pointer.
  QPoint grabOffset_;
};

class PageWidget final : public QWidget {
 public:
  using QWidget::QWidget;
};

// One template control and its widget. list holds a model only for combo and list boxes, and
// widget stays null for custom controls; as a QPointer it also turns null if Qt destroys the
// widget, so every accessor checks it.
struct QtControl {
  ControlTemplate tmpl;
  QPointer<QWidget> widget;
  std::optional<ListModel> list;
  std::optional<StaticStyle> applied;  // the style last applied, if any
};

class QtSheet;

class QtWindow final : public WindowPeer {
 public:
  // With pageHost the root is a plain widget inside a property sheet page; otherwise it is a modal
  // top-level DialogWidget whose title-bar buttons come from the template's style bits. The font
  // and units_ must be set before the AddControl loop, because every control rectangle is
  // converted with units_.
  QtWindow(Dialog& dialog, QWidget* ownerWidget, QWidget* pageHost)
      : dialog_(dialog), life_(dialog.LifeToken()) {
    const DialogTemplate& t = dialog.Template();
    if (pageHost) {
      root_ = new PageWidget(pageHost);
    } else {
      dialogWidget_ = new DialogWidget(*this, ownerWidget);
      root_ = dialogWidget_;
      // CustomizeWindowHint turns off the default title-bar buttons, so only the hints added below
      // appear.
      Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
      if (t.Has(kSystemMenu)) flags |= Qt::WindowSystemMenuHint;
      if (t.Has(kMinimiseBox)) flags |= Qt::WindowMinimizeButtonHint;
      if (!t.Has(kNoCloseBox)) flags |= Qt::WindowCloseButtonHint;
      dialogWidget_->setWindowFlags(flags);
      dialogWidget_->setWindowTitle(Q(t.caption));
      dialogWidget_->setModal(true);
      // F1 asks the dialog for help whichever control has the focus (the
      // hex view and the mouse-only lists take every key themselves).
      auto* help = new QShortcut(QKeySequence(Qt::Key_F1), dialogWidget_);
      QObject::connect(help, &QShortcut::activated, [this] { dialog_.OnHelp(); });
    }
    font_ = DialogFont(t.fontName, t.fontPointSize);
    root_->setFont(font_);
    units_ = UnitsOf(font_);
    // The template size is in dialog units; ToPixels scales it with the font's base units, and the
    // root is then fixed at that size.
    Size size = ToPixels(t.size, units_);
    root_->setFixedSize(size.width, size.height);
    for (const ControlTemplate& c : t.controls) AddControl(c);
  }

  // root_ is a QPointer, so a root that Qt has already destroyed along with its parent reads null
  // and is not deleted again.
  ~QtWindow() override {
    // A page's widget belongs to its sheet; a dialog's is ours.
    if (root_) delete root_.data();
  }

  Dialog& Owner() { return dialog_; }
  QWidget* Root() const { return root_; }
  const std::vector<std::pair<int, std::string>>& SystemMenu() const { return systemMenu_; }
  // Hands a window event or timer to the dialog, unless its life has ended
  // (see Dialog::Life).
  void Deliver(const std::function<void(Dialog&)>& handler) {
    // The Held value is tested for truth and kept alive for the call; once the dialog's life has
    // ended the event is dropped without touching dialog_.
    if (const Dialog::Life::Held held = life_->Hold()) handler(dialog_);
  }
  // Left presses on the dialog body arrive in widget coordinates and reach the dialog's
  // OnLButtonDown through Deliver.
  void BodyPressed(QPoint at) {
    Deliver([at](Dialog& d) { d.OnLButtonDown({at.x(), at.y()}); });
  }

  // --- WindowPeer ------------------------------------------------------------
  int RunModal() override {
    // If EndModal has already run, its code is returned without showing the window; a page has no
    // DialogWidget and returns code_ (0 unless EndModal set it) at once.
    if (ended_ || !dialogWidget_) return code_;
    // exec runs a nested event loop until done() is called by EndModal; the result is taken from
    // code_, not from exec.
    dialogWidget_->exec();
    return code_;
  }
  void EndModal(int code) override {
    // Only the first EndModal counts; later calls keep the first code.
    if (ended_) return;
    ended_ = true;
    code_ = code;
    if (dialogWidget_) {
      // Set before done() so the close that follows is neither routed to OnClose nor reported as
      // Cancel.
      dialogWidget_->closingByCode = true;
      dialogWidget_->done(code);
    }
  }
  void ShowModeless() override {
    if (dialogWidget_) {
      // A dialog shown modeless drops the modal flag that the constructor set.
      dialogWidget_->setModal(false);
      dialogWidget_->show();
    } else {
      root_->show();
    }
  }
  void SetCaption(const std::string& text) override { root_->setWindowTitle(Q(text)); }
  std::string Caption() const override { return S(root_->windowTitle()); }
  Rect ClientRect() const override { return {0, 0, root_->width(), root_->height()}; }
  BaseUnits Units() const override { return units_; }
  bool HasControl(int id) const override { return Find(id) != nullptr; }

  // A non-editable combo and a list box report the model's selected item, not the widget's text,
  // while an editable combo reports its edit field. Unknown ids, controls without widgets and
  // unlisted widget types give an empty string.
  std::string Text(int id) const override {
    const QtControl* c = Find(id);
    if (!c || !c->widget) return {};
    QWidget* w = c->widget;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->isEditable()) return S(combo->currentText());
      return c->list->Text(c->list->Selection());
    }
    if (c->list) return c->list->Text(c->list->Selection());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return S(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return S(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return S(g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return S(p->toPlainText());
    return {};
  }

  void SetText(int id, const std::string& text) override {
    QtControl* c = Find(id);
    if (!c || !c->widget) return;
    QWidget* w = c->widget;
    // Blocking signals keeps programmatic changes from reaching the dialog as edit or selection
    // commands.
    QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      if (combo->isEditable()) {
        combo->setEditText(Q(text));
      } else {
        // A non-editable combo can only show one of its items: the text selects its exact match in
        // both model and widget, and text with no match leaves both unchanged.
        int at = c->list->FindExact(text);
        if (at != kListError) {
          c->list->Select(at);
          combo->setCurrentIndex(at);
        }
      }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(Q(text));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(Q(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(Q(text));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(Q(text));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      p->setPlainText(Q(text));
    }
  }

  void Enable(int id, bool enable) override {
    if (QWidget* w = WidgetFor(id)) w->setEnabled(enable);
  }
  bool IsEnabled(int id) const override {
    QWidget* w = WidgetFor(id);
    return w && w->isEnabled();
  }
  void Show(int id, bool show) override {
    if (QWidget* w = WidgetFor(id)) w->setVisible(show);
  }
  bool IsVisible(int id) const override {
    QWidget* w = WidgetFor(id);
    // isHidden reflects the control's own show or hide state, set explicitly at creation and by
    // Show, rather than whether the dialog window is on screen.
    return w && !w->isHidden();
  }
  // State 0 unchecks, 2 makes a check box indeterminate (turning on tristate the first time), and
  // any other value checks. Buttons that are not check boxes take any nonzero state as checked.
  // Non-checkable buttons are left alone.
  void SetCheck(int id, int state) override {
    auto* b = qobject_cast<QAbstractButton*>(WidgetFor(id));
    if (!b || !b->isCheckable()) return;
    QSignalBlocker block(b);
    if (auto* box = qobject_cast<QCheckBox*>(b)) {
      if (state == 2) box->setTristate(true);
      box->setCheckState(state == 2 ? Qt::PartiallyChecked
                                    : state ? Qt::Checked : Qt::Unchecked);
    } else {
      b->setChecked(state != 0);
    }
  }
  // Returns 2 for an indeterminate check box, 1 for checked, and 0 otherwise, including ids that
  // have no button.
  int Check(int id) const override {
    auto* b = qobject_cast<QAbstractButton*>(WidgetFor(id));
    if (!b) return 0;
    if (auto* box = qobject_cast<QCheckBox*>(b)) {
      return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
    }
    return b->isChecked() ? 1 : 0;
  }
  void SetReadOnly(int id, bool readOnly) override {
    QWidget* w = WidgetFor(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setReadOnly(readOnly);
  }
  // Only edit controls can be read-only; every other control reports false.
  bool IsReadOnly(int id) const override {
    QWidget* w = WidgetFor(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->isReadOnly();
    return false;
  }
  void SetToolTip(int id, const std::string& text) override {
    if (QWidget* w = WidgetFor(id)) w->setToolTip(Q(text));
  }
  void SetFocus(int id) override {
    if (QWidget* w = WidgetFor(id)) w->setFocus();
  }
  Rect ControlRect(int id) const override {
    if (QWidget* w = WidgetFor(id)) {
      QRect g = w->geometry();
      return {g.x(), g.y(), g.width(), g.height()};
    }
    // When no widget exists for the id (custom controls, or ids missing from index_), the
    // rectangle comes from the template, converted to pixels; if the template lacks the id too,
    // the result is an empty rectangle.
    if (const ControlTemplate* t = FindControl(dialog_.Template(), id)) {
      return ToPixels(t->rect, units_);
    }
    return {};
  }
  void MoveControl(int id, Rect r) override {
    if (QWidget* w = WidgetFor(id)) w->setGeometry(r.x, r.y, r.width, r.height);
  }

  // Null for controls that are not combo or list boxes. The pointer stays valid because controls_
  // grows only in AddControl, which only the constructor calls.
  ListModel* List(int id) override {
    QtControl* c = Find(id);
    return (c && c->list) ? &*c->list : nullptr;
  }

  // Called after the model has changed, to mirror one change into the widget; change.index is used
  // directly as the widget row. Signals are blocked so that the mirroring raises no commands.
  void ListChanged(int id, ListChange change) override {
    QtControl* c = Find(id);
    if (!c || !c->list || !c->widget) return;
    QSignalBlocker block(c->widget);
    const ListModel& m = *c->list;
    if (auto* combo = qobject_cast<QComboBox*>(c->widget.data())) {
      switch (change.kind) {
        case ListChange::kInserted: {
          // Inserting or removing an item can move the combo's current index and replace its edit
          // text. The text is therefore saved first and put back for an editable combo after the
          // model's selection is reapplied.
          QString edit = combo->currentText();
          combo->insertItem(change.index, Q(m.Text(change.index)));
          SyncComboSelection(*c, combo, combo->isEditable() ? std::optional<QString>(edit)
                                                            : std::nullopt);
          break;
        }
        case ListChange::kDeleted: {
          QString edit = combo->currentText();
          combo->removeItem(change.index);
          SyncComboSelection(*c, combo, combo->isEditable() ? std::optional<QString>(edit)
                                                            : std::nullopt);
          break;
        }
        case ListChange::kReset:
          combo->clear();
          // clear() empties the items; an editable combo also loses any typed text.
          if (combo->isEditable()) combo->setEditText(QString());
          break;
        case ListChange::kSelection:
          SyncComboSelection(*c, combo, std::nullopt);
          break;
      }
    } else if (auto* list = qobject_cast<QListWidget*>(c->widget.data())) {
      switch (change.kind) {
        case ListChange::kInserted:
          list->insertItem(change.index, Q(m.Text(change.index)));
          break;
        case ListChange::kDeleted:
          delete list->takeItem(change.index);
          break;
        case ListChange::kReset:
          list->clear();
          break;
        case ListChange::kSelection:
          break;
      }
      // Whatever the change, a list widget always ends on the model's selection.
      list->setCurrentRow(m.Selection());
    }
  }

  void SetProgressRange(int id, int low, int high) override {
    if (auto* p = qobject_cast<QProgressBar*>(WidgetFor(id))) p->setRange(low, high);
  }
  void SetProgressPos(int id, int pos) override {
    if (auto* p = qobject_cast<QProgressBar*>(WidgetFor(id))) {
      // Positions out of range are clamped, e.g. 150 on the default 0–100 range shows 100.
      p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
    }
  }
  int ProgressPos(int id) const override {
    auto* p = qobject_cast<QProgressBar*>(WidgetFor(id));
    // When setRange moves the range past the current value, Qt resets the bar and value() reads
    // minimum() - 1; the max reports that case as the minimum.
    return p ? std::max(p->value(), p->minimum()) : 0;
  }

  // Each tick goes through Deliver, so a timer still running after the dialog's life has ended
  // does nothing. id serves both as the TimerSet key and as the value passed to OnTimer.
  void SetTimer(int id, int periodMs) override {
    timers_.Start(id, periodMs, [this](int timer) {
      Deliver([timer](Dialog& d) { d.OnTimer(timer); });
    });
  }
  void KillTimer(int id) override { timers_.Kill(id); }

  void RefreshStaticStyles() override {
    for (QtControl& c : controls_) {
      // Controls with id kIdStatic are skipped; they are never looked up by id here.
      if (!c.widget || !AsksStyle(c.tmpl) || c.tmpl.id == kIdStatic) continue;
      StaticStyle s = dialog_.StaticStyleFor(c.tmpl.id);
      if (c.applied && *c.applied == s) continue;
      // A control never styled that still gets the default style needs no change. One styled
      // before and now back to default is reset, because the palette below starts again from the
      // root's.
      if (!c.applied && s == StaticStyle{}) continue;
      QWidget* w = c.widget;
      // Starting from the root palette rather than the widget's drops colours applied earlier that
      // the new style no longer sets.
      QPalette pal = root_->palette();
      if (s.text) {
        pal.setColor(QPalette::WindowText, ToQColor(*s.text));
        pal.setColor(QPalette::Text, ToQColor(*s.text));
      }
      if (s.background) {
        pal.setColor(QPalette::Window, ToQColor(*s.background));
        pal.setColor(QPalette::Base, ToQColor(*s.background));
      }
      w->setAutoFillBackground(s.background.has_value());
      w->setPalette(pal);
      // A style with neither family nor size uses the dialog font; otherwise the missing half
      // comes from the template, e.g. an empty family with size 12 gives the template's font name
      // at 12 points.
      w->setFont(s.font.family.empty() && s.font.pointSize == 0
                     ? font_
                     : DialogFont(s.font.family.empty() ? dialog_.Template().fontName
                                                        : s.font.family,
                                  s.font.pointSize > 0 ? s.font.pointSize
                                                       : dialog_.Template().fontPointSize));
      c.applied = s;
    }
  }

  // Items accumulate for contextMenuEvent, where id 0 makes a separator; duplicates are kept.
  void AddSystemMenuItem(int id, const std::string& text) override {
    systemMenu_.emplace_back(id, text);
  }

  void BeginWindowMove() override {
    if (!dialogWidget_) return;
    QWindow* handle = dialogWidget_->windowHandle();
    // startSystemMove hands the drag to the window system and returns false where it cannot; in
    // that case the dialog widget moves itself on mouse moves until the button is released.
    if (handle && handle->startSystemMove()) return;
    // Platforms without a system move: follow the pointer ourselves.
    dialogWidget_->StartManualMove();
  }

  std::unique_ptr<CustomPeer> CreateCustom(CustomControl& control, Rect bounds) override {
    return MakeCustom(control, root_, bounds);
  }

  std::unique_ptr<SheetPeer> CreateSheet(PropertySheet& sheet, Point topLeft,
                                         Size pageSize) override;

 private:
  // index_ holds positions rather than pointers because push_back during construction can move the
  // elements of controls_.
  QtControl* Find(int id) {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &controls_[it->second];
  }
  const QtControl* Find(int id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &controls_[it->second];
  }
  QWidget* WidgetFor(int id) const {
    const QtControl* c = Find(id);
    return c ? c->widget.data() : nullptr;
  }

  // setCurrentIndex can rewrite an editable combo's text to the selected item; when keepEdit is
  // given, it restores what the user typed.
  void SyncComboSelection(QtControl& c, QComboBox* combo, std::optional<QString> keepEdit) {
    combo->setCurrentIndex(c.list->Selection());
    if (keepEdit) combo->setEditText(*keepEdit);
  }

  // Every user signal from a widget reaches the dialog through here, and so through Deliver.
  void Command(int id, int code) {
    Deliver([id, code](Dialog& d) { d.OnCommand(id, code); });
  }

  // Creates the widget for one template control as a child of root_, wires its user signals to
  // commands, and places it at the template rectangle in pixels. Custom controls get no widget
  // here but are still recorded and indexed.
  void AddControl(const ControlTemplate& c) {
    QtControl qc;
    qc.tmpl = c;
    Rect r = ToPixels(c.rect, units_);
    QWidget* w = nullptr;
    const int id = c.id;
    switch (c.kind) {
      case ControlKind::kPushButton: {
        auto* b = new QPushButton(Q(c.text), root_);
        // Auto-default is off so that focus moving between buttons does not change the default.
        // Enter is handled by DialogWidget::keyPressEvent, which clicks the button marked default
        // here.
        b->setAutoDefault(false);
        b->setDefault(c.Has(kDefaultButton));
        QObject::connect(b, &QPushButton::clicked, [this, id] { Command(id, kButtonClicked); });
        w = b;
        break;
      }
      case ControlKind::kCheckBox: {
        auto* b = new QCheckBox(Q(c.text), root_);
        QObject::connect(b, &QCheckBox::clicked, [this, id] {
          // Styles are asked for again after each click, before the command reaches the dialog.
          RefreshStaticStyles();
          Command(id, kButtonClicked);
        });
        w = b;
        break;
      }
      case ControlKind::kRadioButton: {
        auto* b = new QRadioButton(Q(c.text), root_);
        // Groups follow the template, and no radio need be chosen.
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, [this, id] {
          // SetCheck checks the group member equal to id and unchecks the rest, with signals
          // blocked, so these changes raise no further clicks.
          for (int other : RadioGroupOf(dialog_.Template(), id)) SetCheck(other, other == id);
          RefreshStaticStyles();
          Command(id, kButtonClicked);
        });
        w = b;
        break;
      }
      case ControlKind::kGroupBox:
        w = new QGroupBox(Q(c.text), root_);
        break;
      case ControlKind::kStatic: {
        auto* l = new QLabel(Q(c.text), root_);
        Qt::Alignment h = c.Has(kAlignCentre) ? Qt::AlignHCenter
                          : c.Has(kAlignRight) ? Qt::AlignRight
                                               : Qt::AlignLeft;
        l->setAlignment(h | Qt::AlignTop);
        l->setWordWrap(true);
        // Plain text format stops characters such as '<' from being read as rich-text markup.
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
      }
      case ControlKind::kEdit:
        if (c.Has(kMultiline)) {
          auto* p = new QPlainTextEdit(Q(c.text), root_);
          p->setReadOnly(c.Has(kReadOnly));
          QObject::connect(p, &QPlainTextEdit::textChanged, [this, id, p] {
            if (!p->signalsBlocked()) Command(id, kEditChange);
          });
          w = p;
        } else {
          auto* e = new QLineEdit(Q(c.text), root_);
          e->setReadOnly(c.Has(kReadOnly));
          Qt::Alignment h = c.Has(kAlignCentre) ? Qt::AlignHCenter
                            : c.Has(kAlignRight) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
          e->setAlignment(h | Qt::AlignVCenter);
          // textEdited fires only when the user types, not on setText, so programmatic changes
          // raise no kEditChange.
          QObject::connect(e, &QLineEdit::textEdited, [this, id] { Command(id, kEditChange); });
          w = e;
        }
        break;
      case ControlKind::kComboBox: {
        // The model takes its sort flag from the template; the widget only mirrors the model
        // through ListChanged.
        qc.list.emplace(c.Has(kSorted));
        auto* combo = new DialogCombo(root_, [this, id](int code) { Command(id, code); });
        bool editable = !c.Has(kDropDownList);
        combo->setEditable(editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // At least five rows drop down, and more when the template height allows it, e.g. a
        // 120-pixel rectangle with units_.y of 16 gives 7; max(1, …) avoids a division by zero.
        combo->setMaxVisibleItems(std::max(5, r.height / std::max(1, units_.y)));
        if (c.Has(kNoKeyboardInput)) {
          // Both the combo and its line edit get a filter, since keys reach the line edit
          // directly; the eaters are children of the combo and are destroyed with it.
          combo->installEventFilter(new KeyEater(combo));
          if (combo->lineEdit()) {
            combo->lineEdit()->setReadOnly(true);
            combo->lineEdit()->installEventFilter(new KeyEater(combo));
          }
        }
        // activated fires only on a user choice, so the model's selection is updated here before
        // the dialog hears kSelectionChange; SetText and ListChanged change the index without
        // raising it.
        QObject::connect(combo, &QComboBox::activated, [this, id](int index) {
          if (QtControl* me = Find(id)) me->list->Select(index);
          Command(id, kSelectionChange);
        });
        if (editable && combo->lineEdit()) {
          QObject::connect(combo->lineEdit(), &QLineEdit::textEdited,
                           [this, id] { Command(id, kComboEditChange); });
        }
        // The template height includes the dropped list; closed, a combo
        // is as tall as its font needs.
        r.height = std::min(r.height, combo->sizeHint().height());
        w = combo;
        break;
      }
      case ControlKind::kListBox: {
        qc.list.emplace(c.Has(kSorted));
        auto* list = new QListWidget(root_);
        // Programmatic row changes are ignored; a user change first updates the model's selection
        // and then raises kSelectionChange.
        QObject::connect(list, &QListWidget::currentRowChanged, [this, id, list](int row) {
          if (list->signalsBlocked()) return;
          if (QtControl* me = Find(id)) me->list->Select(row);
          Command(id, kSelectionChange);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked,
                         [this, id] { Command(id, kListDoubleClick); });
        w = list;
        break;
      }
      case ControlKind::kProgressBar: {
        auto* p = new QProgressBar(root_);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        w = p;
        break;
      }
      case ControlKind::kCustom:
        break;  // made by the dialog from its binding
    }
    if (w) {
      w->setProperty(kControlIdProperty, c.id);
      w->setGeometry(r.x, r.y, r.width, r.height);
      w->setEnabled(!c.Has(kDisabled));
      w->setVisible(!c.Has(kHidden));
      qc.widget = w;
    }
    // Only the first control with a given id is indexed, and kIdStatic never is; all controls
    // still go into controls_, which RefreshStaticStyles walks.
    if (c.id != kIdStatic && !index_.count(c.id)) index_[c.id] = controls_.size();
    controls_.push_back(std::move(qc));
  }

  Dialog& dialog_;
  // Shared with the dialog; Deliver holds it to check that the dialog is still alive before
  // calling into it.
  std::shared_ptr<Dialog::Life> life_;
  QPointer<QWidget> root_;
  DialogWidget* dialogWidget_ = nullptr;  // null for pages; owned by root_
  QFont font_;
  BaseUnits units_;
  std::vector<QtControl> controls_;
  std::map<int, size_t> index_;
  TimerSet timers_;
  std::vector<std::pair<int, std::string>> systemMenu_;
  // Set once by EndModal; RunModal returns code_.
  bool ended_ = false;
  int code_ = 0;
};

// QDialog sends Escape to reject. Here it becomes a Cancel command, and the window stays open
// until the dialog calls EndModal.
void DialogWidget::reject() {
  if (closingByCode) return;
  window_.Deliver([](Dialog& d) { d.OnCommand(kIdCancel, kButtonClicked); });
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  if (closingByCode) {
    QDialog::closeEvent(event);
    return;
  }
  // The dialog decides: its OnClose ends it (or not) with EndDialog.
  event->ignore();
  window_.Deliver([](Dialog& d) { d.OnClose(); });
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  // Enter clicks the first enabled, visible default button among all descendant push buttons, page
  // buttons included; if there is none, it is sent as the OK command. Other keys, Escape among
  // them, go to QDialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    for (QPushButton* b : findChildren<QPushButton*>()) {
      if (b->isDefault() && b->isEnabled() && b->isVisible()) {
        b->click();
        return;
      }
    }
    window_.Deliver([](Dialog& d) { d.OnCommand(kIdOk, kButtonClicked); });
    return;
  }
  QDialog::keyPressEvent(event);
}

void DialogWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Recorded before the dialog sees the press, so a manual move started from its handler already
    // has the offset.
    grabOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    window_.BodyPressed(event->position().toPoint());
    return;
  }
  QDialog::mousePressEvent(event);
}

void DialogWidget::mouseMoveEvent(QMouseEvent* event) {
  if (manualMove_ && (event->buttons() & Qt::LeftButton)) {
    // Keeps the grab point under the pointer: an offset of (40, 10) and a pointer at (500, 300)
    // put the frame's top-left at (460, 290).
    move(event->globalPosition().toPoint() - grabOffset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Any mouse release ends a manual move.
  manualMove_ = false;
  QDialog::mouseReleaseEvent(event);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
  const auto& items = window_.SystemMenu();
  // With no items added, no menu opens at all.
  if (items.empty()) return;
  QMenu menu(this);
  for (const auto& [id, text] : items) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(Q(text));
    int commandId = id;
    QObject::connect(a, &QAction::triggered,
                     [this, commandId] {
                       window_.Deliver([commandId](Dialog& d) { d.OnSysCommand(commandId); });
                     });
  }
  // exec blocks in a nested loop until an item is chosen or the menu closes; the QMenu lives on
  // the stack, so its actions go with it.
  menu.exec(event->globalPos());
}

// --- Property sheets ------------------------------------------------------------

class QtSheet final : public SheetPeer {
 public:
  // Tab switches made by the user go to the sheet as TabClicked; settingCurrent_ silences the
  // signal while the code itself changes tabs.
  QtSheet(PropertySheet& sheet, QWidget* parent, Point topLeft, Size pageSize)
      : sheet_(sheet), pageSize_(pageSize) {
    tabs_ = new QTabWidget(parent);
    tabs_->move(topLeft.x, topLeft.y);
    QObject::connect(tabs_, &QTabWidget::currentChanged, [this](int index) {
      if (settingCurrent_) return;
      sheet_.TabClicked(index);
    });
    tabs_->show();
  }
  ~QtSheet() override {
    // tabs_ is a QPointer: if its parent has already destroyed the tab widget, it reads null and
    // nothing is deleted twice.
    if (tabs_) delete tabs_.data();
  }
  void AddTab(const std::string& caption) override {
    auto* holder = new QWidget();
    holder->setFixedSize(pageSize_.width, pageSize_.height);
    settingCurrent_ = true;
    // Adding the first tab makes it current and emits currentChanged, which must not reach the
    // sheet as a click.
    tabs_->addTab(holder, Q(caption));
    settingCurrent_ = false;
    // Each tab holds a holder fixed at the page size, so the size hint grows the tab widget to fit
    // the page plus the tab bar.
    tabs_->resize(tabs_->sizeHint());
  }
  void SetCurrent(int index) override {
    settingCurrent_ = true;
    tabs_->setCurrentIndex(index);
    settingCurrent_ = false;
  }
  int Current() const override { return tabs_->currentIndex(); }
  Rect Bounds() const override {
    QRect g = tabs_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  std::unique_ptr<WindowPeer> CreatePageWindow(Dialog& page, int index) override {
    // An index with no tab gives no page window.
    QWidget* holder = tabs_->widget(index);
    if (!holder) return nullptr;
    auto window = MakePageWindow(page, holder);
    // The page's root is placed at the holder's corner and shown explicitly, since a child added
    // to an already visible widget stays hidden until shown.
    if (QWidget* w = WidgetOf(window.get())) {
      w->move(0, 0);
      w->show();
    }
    return window;
  }

 private:
  PropertySheet& sheet_;
  Size pageSize_;  // pixels
  QPointer<QTabWidget> tabs_;
  bool settingCurrent_ = false;
};

std::unique_ptr<SheetPeer> QtWindow::CreateSheet(PropertySheet& sheet, Point topLeft,
                                                 Size pageSize) {
  // pageSize arrives in dialog units and is converted with this window's units; topLeft is passed
  // through unchanged.
  return std::make_unique<QtSheet>(sheet, root_, topLeft, ToPixels(pageSize, units_));
}

}  // namespace

// The owner's root widget, if there is one, becomes the Qt parent of the new dialog.
std::unique_ptr<WindowPeer> MakeWindow(Dialog& dialog, WindowPeer* owner) {
  return std::make_unique<QtWindow>(dialog, WidgetOf(owner), nullptr);
}

std::unique_ptr<WindowPeer> MakePageWindow(Dialog& page, QWidget* host) {
  return std::make_unique<QtWindow>(page, nullptr, host);
}

QWidget* WidgetOf(WindowPeer* peer) {
  // Null for a null peer or for one not made by this backend.
  auto* w = dynamic_cast<QtWindow*>(peer);
  return w ? w->Root() : nullptr;
}

// The timers have no parent, so the set deletes whatever is left; killed timers are already gone
// from the map.
TimerSet::~TimerSet() {
  for (auto& [id, timer] : timers_) delete timer;
}

void TimerSet::Start(int id, int periodMs, std::function<void(int)> fire) {
  // A repeated Start for an existing id restarts the same timer with the new period, and the
  // callback given the first time stays in use.
  QTimer*& timer = timers_[id];
  if (!timer) {
    timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [this, id, fire = std::move(fire)] {
      // firing_ drops a tick that arrives while the same timer's callback is still running, for
      // instance when the callback runs a nested event loop.
      if (firing_.count(id)) return;
      firing_.insert(id);
      fire(id);
      firing_.erase(id);
    });
  }
  // A period of zero or less becomes 1 ms.
  timer->start(std::max(periodMs, 1));
}

void TimerSet::Kill(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // deleteLater is used rather than delete, since Kill can be called from inside this timer's own
  // timeout callback.
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace inscribo::ui::qt
