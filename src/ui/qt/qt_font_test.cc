// The dialog fonts of the Qt backend with the fonts this machine has: the
// templates' Korean font falls back to one that has Hangul, so the Korean
// words of the About box and its menu item are drawn, not boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_internal.h"

namespace inscribo::ui {
namespace {

bool DrawsHangul(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Korean);
  return raw.isValid() && raw.supportsCharacter(U'정') && raw.supportsCharacter(U'버');
}

TEST(QtFontTest, TheTemplateFontAndTheMenuFontDrawHangul) {
  static int argc = 1;
  static char name[] = "ui_qt_test";
  static char* argv[] = {name, nullptr};
  qt::UseQtBackend(argc, argv);
  const QFont dialog = qt::DialogFont("굴림", 9);
  EXPECT_TRUE(QFontDatabase::writingSystems(QFontInfo(dialog).family())
                  .contains(QFontDatabase::Korean))
      << QFontInfo(dialog).family().toStdString() << " has no Hangul";
  EXPECT_TRUE(DrawsHangul(dialog));
  EXPECT_EQ(QFontInfo(dialog).pointSize(), 9);
  // The window menu is drawn in the application's font.
  EXPECT_TRUE(DrawsHangul(QApplication::font()));
}

}  // namespace
}  // namespace inscribo::ui
