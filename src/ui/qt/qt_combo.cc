#include "ui/qt/qt_combo.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

#include "ui/dialog_template.h"

namespace inscribo::ui::qt {

DialogCombo::DialogCombo(QWidget* parent, std::function<void(int)> notify)
    : QComboBox(parent), notify_(std::move(notify)) {}

void DialogCombo::showPopup() {
  notify_(kComboDropDown);
  // The list is never narrower than the box, and wide enough for its
  // widest entry and, when it scrolls, its scroll bar.
  QAbstractItemView* list = view();
  int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth();
  if (count() > maxVisibleItems()) widest += list->verticalScrollBar()->sizeHint().width();
  list->setMinimumWidth(std::max(widest, width()));
  QComboBox::showPopup();
}

void DialogCombo::hidePopup() {
  QComboBox::hidePopup();
  notify_(kComboCloseUp);
}

int DialogCombo::TextRoom() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The label is drawn one pixel inside the field on either side; an edit
  // field keeps two.
  return field.width() - (isEditable() ? 4 : 2);
}

QString DialogCombo::ShownText() const {
  const QString text = currentText();
  if (isEditable()) return text;
  return fontMetrics().elidedText(text, Qt::ElideLeft, TextRoom());
}

QString DialogCombo::TipText() const {
  if (!toolTip().isEmpty()) return toolTip();
  const QString text = currentText();
  return fontMetrics().horizontalAdvance(text) > TextRoom() ? text : QString();
}

void DialogCombo::paintEvent(QPaintEvent* event) {
  if (isEditable()) {
    QComboBox::paintEvent(event);
    return;
  }
  // As QComboBox paints itself, with the label's text shortened to fit.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = ShownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool DialogCombo::event(QEvent* event) {
  // A tip set on the control is shown by QWidget; without one, the box
  // tips its whole text when it cannot show it. The edit field of an
  // editable box passes the request on to here.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString tip = TipText();
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    }
    return true;
  }
  return QComboBox::event(event);
}

}  // namespace inscribo::ui::qt
