// Whether the texts of a dialog's controls fit the controls, measured the
// way Qt draws them: with each control's font and the style's own idea of
// where the text goes (a button's contents inside its frame, a check box's
// text beside its indicator, a drop-down list's field beside its arrow).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <climits>

#include "ui/backend.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_combo.h"
#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {
namespace {

struct Measure {
  QSize needed;
  QRect room;
};

QStyleOptionButton ButtonOption(QAbstractButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  option.icon = b->icon();
  option.iconSize = b->iconSize();
  if (auto* push = qobject_cast<QPushButton*>(b)) {
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  }
  return option;
}

// A button's text goes in the style's contents rectangle of its kind.
Measure OfButton(QAbstractButton* b, QStyle::SubElement contents) {
  const QStyleOptionButton option = ButtonOption(b);
  return {b->fontMetrics().size(Qt::TextShowMnemonic, b->text()),
          b->style()->subElementRect(contents, &option, b)};
}

// A static wraps its text at word breaks, as QLabel lays it out.
Measure OfLabel(QLabel* l) {
  const QRect room = l->contentsRect();
  int flags = static_cast<int>(l->alignment());
  if (l->wordWrap()) flags |= Qt::TextWordWrap;
  const QFontMetrics fm = l->fontMetrics();
  const QRect bounds = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 4), flags, l->text());
  // A line is as tall as the font (the height the dialog units are made
  // of); the lines below it each a line spacing more.
  const int spacing = std::max(1, fm.lineSpacing());
  const int lines = std::max(1, (bounds.height() + spacing / 2) / spacing);
  return {QSize(bounds.width(), (lines - 1) * spacing + fm.height()), room};
}

// A group box's title runs from the style's label position to the frame's
// right edge.
Measure OfGroupBox(QGroupBox* g) {
  QStyleOptionGroupBox option;
  option.initFrom(g);
  option.text = g->title();
  option.textAlignment = g->alignment();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label =
      g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
  return {g->fontMetrics().size(Qt::TextShowMnemonic, g->title()),
          QRect(label.left(), label.top(), g->width() - label.left(), label.height())};
}

bool Fits(const Measure& m) {
  return m.needed.width() <= m.room.width() && m.needed.height() <= m.room.height();
}

}  // namespace

std::vector<ClippedText> ClippedTexts(Dialog& dialog) {
  std::vector<ClippedText> clipped;
  RunOnWindowThreadAndWait([&] {
    QWidget* root = WidgetOf(dialog.Peer());
    if (!root) return;
    for (QWidget* w : root->findChildren<QWidget*>()) {
      const QVariant id = w->property(kControlIdProperty);
      if (!id.isValid()) continue;
      QString text;
      Measure m;
      if (auto* combo = dynamic_cast<DialogCombo*>(w)) {
        // An edit field scrolls; a drop-down list either fits, or shows an
        // ellipsis and tips its whole text.
        text = combo->currentText();
        if (combo->isEditable() || text.isEmpty()) continue;
        m = {combo->fontMetrics().size(0, text), QRect(0, 0, combo->TextRoom(), combo->height())};
        if (!Fits(m) && combo->ShownText() != text && combo->TipText() == text) continue;
      } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        text = check->text();
        m = OfButton(check, QStyle::SE_CheckBoxContents);
      } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        text = radio->text();
        m = OfButton(radio, QStyle::SE_RadioButtonContents);
      } else if (auto* push = qobject_cast<QPushButton*>(w)) {
        text = push->text();
        m = OfButton(push, QStyle::SE_PushButtonContents);
      } else if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        m = OfLabel(label);
      } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        text = group->title();
        m = OfGroupBox(group);
      } else {
        continue;
      }
      if (text.isEmpty() || Fits(m)) continue;
      clipped.push_back({id.toInt(), text.toStdString(), m.needed.width(), m.needed.height(),
                         m.room.width(), m.room.height()});
    }
  });
  return clipped;
}

}  // namespace inscribo::ui::qt
