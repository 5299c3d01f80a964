// The drop-down lists of the Qt backend (offscreen platform): a current
// text wider than the closed box is shown with an ellipsis and tipped
// whole, and the list opens as wide as its widest entry.
#include "ui/qt/qt_combo.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "ui/dialog.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_internal.h"

namespace inscribo::ui {
namespace {

constexpr int kPorts = 1005;
constexpr int kModels = 1006;

DialogTemplate SerialBox() {
  DialogTemplate t;
  t.id = 1;
  t.caption = "serial";
  t.size = {60, 60};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  t.controls = {
      {kPorts, ControlKind::kComboBox, "", {5, 5, 44, 77}, kDropDownList},
      {kModels, ControlKind::kComboBox, "", {5, 25, 44, 76}, kDropDownList},
  };
  return t;
}

qt::DialogCombo* ComboOf(Dialog& d, int id) {
  for (QWidget* w : qt::WidgetOf(d.Peer())->findChildren<QWidget*>()) {
    if (w->property(qt::kControlIdProperty).toInt() == id) {
      return dynamic_cast<qt::DialogCombo*>(w);
    }
  }
  return nullptr;
}

QString TipShownOver(QWidget* w) {
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(w, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(QtComboTest, ALongTextIsShortenedAtItsStartAndTippedWhole) {
  static int argc = 1;
  static char name[] = "ui_qt_test";
  static char* argv[] = {name, nullptr};
  qt::UseQtBackend(argc, argv);
  Dialog d(SerialBox());
  ASSERT_TRUE(d.Create());
  for (const char* port : {"/dev/ttyUSB0", "/dev/pts/12"}) d.AddString(kPorts, port);
  d.AddString(kModels, "P3000");
  d.SetCurSel(kPorts, 1);
  d.SetCurSel(kModels, 0);
  qt::DialogCombo* ports = ComboOf(d, kPorts);
  qt::DialogCombo* models = ComboOf(d, kModels);
  ASSERT_NE(ports, nullptr);
  ASSERT_NE(models, nullptr);

  // The path does not fit the closed box: its end is shown after an
  // ellipsis, the whole path is the tip, and the dialog still reads it.
  const QString shown = ports->ShownText();
  ASSERT_GT(ports->fontMetrics().horizontalAdvance("/dev/pts/12"), ports->TextRoom());
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(QString("/dev/pts/12").endsWith(shown.mid(1))) << shown.toStdString();
  EXPECT_GE(shown.size(), 4);
  EXPECT_LE(ports->fontMetrics().horizontalAdvance(shown), ports->TextRoom());
  EXPECT_EQ(TipShownOver(ports), "/dev/pts/12");
  EXPECT_EQ(d.Text(kPorts), "/dev/pts/12");
  EXPECT_TRUE(qt::ClippedTexts(d).empty());

  // A text that fits is shown whole and tips nothing; a tip set by the
  // dialog is kept.
  EXPECT_EQ(models->ShownText(), "P3000");
  EXPECT_TRUE(models->TipText().isEmpty());
  d.SetToolTip(kPorts, "the box's port");
  EXPECT_EQ(ports->TipText(), "the box's port");

  // Opened, the list shows the longest path whole.
  ports->showPopup();
  EXPECT_GE(ports->view()->width(),
            ports->view()->fontMetrics().horizontalAdvance("/dev/ttyUSB0") + 8);
  ports->hidePopup();
  d.DestroyWindow();
}

}  // namespace
}  // namespace inscribo::ui
