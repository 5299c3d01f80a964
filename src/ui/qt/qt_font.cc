// The fonts of the Qt backend's dialogs.
//
// The templates name fonts of the platform they were drawn on: "굴림" at
// 9 points for the dialogs, "Arial Black" for the big texts of the main
// window. A named font that is installed is used as it is. Otherwise the
// font falls back to the installed Korean font whose metrics come closest
// to 굴림 9 pt, since the templates' rectangles (in dialog units of the
// font) were sized for its texts:
//   NanumSquare   average letter 6.8 px (a 7 px dialog unit base, as 굴림
//                 has), line 13 px (굴림 about 12): every text fits;
//   NanumGothic   7.0 px, line 14 px: "ReadOnly" misses its box by a pixel;
//   Noto Sans CJK KR, Noto Sans KR, then DejaVu Sans, which has no Hangul.
// A heavy face ("Arial Black") falls back to NanumGothic's bold face first:
// Qt does not tell NanumSquare's bold face from its regular one.
// fontconfig's own choice covers any glyph the chosen font lacks.
//
// Advances are taken unhinted, so a text measures the same on every
// desktop whatever its hinting settings, as it does in the tests.
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {

QFont DialogFont(const std::string& family, int pointSize) {
  const QString named = QString::fromStdString(family);
  QFont::Weight weight = QFont::Normal;
  if (named.contains(QStringLiteral("Black"), Qt::CaseInsensitive)) {
    weight = QFont::Black;
  } else if (named.contains(QStringLiteral("Bold"), Qt::CaseInsensitive)) {
    weight = QFont::Bold;
  }
  QStringList families;
  if (!named.isEmpty()) families << named;
  families << QStringLiteral("Gulim");
  if (weight == QFont::Normal) families << QStringLiteral("NanumSquare");
  families << QStringLiteral("NanumGothic") << QStringLiteral("Noto Sans CJK KR")
           << QStringLiteral("Noto Sans KR") << QStringLiteral("DejaVu Sans");
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setFamilies(families);
  font.setPointSize(pointSize > 0 ? pointSize : 9);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

}  // namespace inscribo::ui::qt
