// The hex view in the real main window (Qt backend, offscreen platform): the
// example image loaded, a click ignored while "ReadOnly" is ticked, a drag
// and Shift+keys selecting, typed digits, Tab out; the selection in the
// desktop's highlight colour and every glyph in its cell at scale 1 and 2;
// saved as build/screenshots/hex-view.png for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "testing/temp_dir.h"
#include "ui/qt/qt_backend.h"
#include "ui/scripted_responder.h"

namespace inscribo {
namespace {

using namespace main_id;

class HexViewQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_hex_view_qt_test";
    static char* argv[] = {name, nullptr};
    backend_ = &ui::qt::UseQtBackend(argc, argv);
    responder_ = std::make_shared<ui::ScriptedResponder>();
    backend_->SetResponder(responder_);
    settings_ = dir_.File("PNLOG/Pavlix_Manager.ini");
    ASSERT_TRUE(CreateSettingsDirectory(settings_));

    CInscriboDlg::Environment env;
    env.settingsPath = settings_;
    env.logDirectory = dir_.path();
    env.listPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0"}; };
    window_ = std::make_unique<CInscriboDlg>(env);
    ASSERT_TRUE(window_->Create());
    ASSERT_GE(window_->SetCurSel(kDeviceList, window_->FindStringExact(kDeviceList, "QZ3xxK")), 0);
    window_->OnCommand(kDeviceList, ui::kSelectionChange);
    responder_->AnswerNextFile(std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex");
    window_->OnCommand(kOpen, ui::kButtonClicked);
    ASSERT_EQ(window_->Text(kChecksum), "0xE3C2");

    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == "Pavlix_Manager_V19.21") main_ = w;
    }
    ASSERT_NE(main_, nullptr);
    const ui::Rect bounds = View().Bounds();
    for (auto* area : main_->findChildren<QAbstractScrollArea*>()) {
      if (area->parentWidget() == main_ && area->geometry() == QRect(bounds.x, bounds.y,
                                                                     bounds.width, bounds.height)) {
        widget_ = area;
      }
    }
    ASSERT_NE(widget_, nullptr);
    QApplication::setActiveWindow(main_);
  }
  void TearDown() override {
    window_->DestroyWindow();
    window_.reset();
    backend_->SetResponder(nullptr);
  }

  hexview::CHexEditBase& View() { return window_->HexView(); }
  QWidget* Viewport() { return widget_->viewport(); }
  // The middle of byte `column`'s first digit on screen row `row`.
  QPoint At(int row, int column) {
    const hexview::HexLayout& l = View().Layout();
    return {l.ScreenX(l.HexX()) + 3 * column * l.CharWidth() + l.CharWidth() / 2 - 1,
            l.RowY(static_cast<uint32_t>(row)) + l.LineHeight() / 2};
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, Viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
  }

  ui::Backend* backend_ = nullptr;
  std::shared_ptr<ui::ScriptedResponder> responder_;
  testing::TempDir dir_;
  std::string settings_;
  std::unique_ptr<CInscriboDlg> window_;
  QWidget* main_ = nullptr;
  QAbstractScrollArea* widget_ = nullptr;
};

// Non-white pixels of a text row within the hex column, as logical x.
std::pair<double, double> InkSpan(const QImage& image, int top, int height, int left, int right) {
  const double ratio = image.devicePixelRatio();
  int first = -1, last = -1;
  for (int y = static_cast<int>(top * ratio); y < static_cast<int>((top + height) * ratio); ++y) {
    for (int x = static_cast<int>(left * ratio); x < static_cast<int>(right * ratio); ++x) {
      if (image.pixelColor(x, y).lightness() < 128) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
    }
  }
  return {first / ratio, (last + 1) / ratio};
}

TEST_F(HexViewQtTest, SelectsTypesAndIsPhotographed) {
  EXPECT_EQ(View().Length(), 0x4000u);
  EXPECT_GT(View().Metrics().charWidth, 0);
  // The layout's client area is the viewport the view paints (the vertical
  // bar is shown, the horizontal one not).
  EXPECT_EQ(QSize(View().ClientSize().width, View().ClientSize().height), Viewport()->size());
  EXPECT_TRUE(widget_->verticalScrollBar()->isVisible());
  EXPECT_FALSE(widget_->horizontalScrollBar()->isVisible());
  // "ReadOnly" is ticked: a click neither moves the caret nor takes the focus.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(2, 5));
  EXPECT_EQ(View().CaretIndex(), 0u);
  EXPECT_FALSE(widget_->hasFocus());

  window_->SetCheck(kReadOnly, 0);
  Drag(At(1, 3), At(4, 10));
  EXPECT_TRUE(widget_->hasFocus());
  EXPECT_EQ(View().SelectionFirst(), 19u);
  EXPECT_EQ(View().SelectionLast(), 74u);
  QTest::keyClick(widget_, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(View().SelectionLast(), 90u);
  QTest::keyClick(widget_, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(View().SelectionLast(), 74u);

  const std::string shots = INSCRIBO_SCREENSHOT_DIR;
  window_->SetStatusLine("Bytes 0x13 to 0x4A selected");
  ASSERT_TRUE(ui::qt::SaveScreenshot(*window_, shots + "/hex-view.png"));

  // The selection is filled with the desktop's highlight colour: look at the
  // blank after byte 5 of row 2.
  const hexview::HexLayout& l = View().Layout();
  const QImage shot = Viewport()->grab().toImage();
  const QPoint blank(l.ScreenX(l.HexX()) + 17 * l.CharWidth() + l.CharWidth() / 2,
                     l.RowY(2) + l.LineHeight() / 2);
  const double ratio = shot.devicePixelRatio();
  EXPECT_EQ(shot.pixelColor(static_cast<int>(blank.x() * ratio), static_cast<int>(blank.y() * ratio)),
            widget_->palette().color(QPalette::Active, QPalette::Highlight));

  // Typed digits overwrite the byte under the caret (74, its first digit);
  // the checksum follows.
  QTest::keyClicks(widget_, "4");
  QTest::keyClicks(widget_, "1");
  EXPECT_EQ(window_->ViewCopy()[74], 0x41);
  EXPECT_EQ(window_->Image().m_Image[74], 0x41);
  EXPECT_EQ(window_->Text(kChecksum), window_->Image().ChecksumText());
  // Tab leaves the view for the window's controls.
  QTest::keyClick(widget_, Qt::Key_Tab);
  EXPECT_FALSE(widget_->hasFocus());
}

TEST_F(HexViewQtTest, GlyphsStayInTheirCellsAtAnyScale) {
  const hexview::HexLayout& l = View().Layout();
  const int left = l.ScreenX(l.HexX());
  const int width = (3 * 16 - 1) * l.CharWidth();
  for (double ratio : {1.0, 2.0}) {
    QImage image(Viewport()->size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    Viewport()->render(&image);
    // Row 0, "02 49 ... 54 20 50": ink from the first cell to the last,
    // looked for between the gaps around the hex column.
    const auto [first, last] = InkSpan(image, l.RowY(0), l.LineHeight(), left - 4, left + width + 4);
    EXPECT_GE(first, left) << ratio;
    EXPECT_LT(first, left + l.CharWidth()) << ratio;
    EXPECT_GT(last, left + width - l.CharWidth()) << ratio;
    EXPECT_LE(last, left + width + 1) << ratio;
  }
}

}  // namespace
}  // namespace inscribo
