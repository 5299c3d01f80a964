// Figures of the hex view on a 64 KiB image:
//   BM_Format     laying out and formatting a full view for a painter that
//                 draws nothing (our own share of a repaint);
//   BM_PaintQt    a full repaint of the Qt view, text and selection included;
//   BM_KeyboardScrollQt
//                 Down from the first row to the last, one key event and one
//                 repaint a step; mean and longest step.
// Each at the main window's view size and at 1900 x 1000 pixels. Runs on the
// offscreen platform unless QT_QPA_PLATFORM names another (xcb, wayland) to
// measure on a screen.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hexview/hex_edit_base.h"
#include "ui/dialog.h"
#include "ui/qt/qt_backend.h"

namespace inscribo {
namespace {

constexpr int kViewArea = 1156;
// The main window's view area, in its dialog units and font.
constexpr ui::Rect kWindowViewArea{7, 74, 362, 155};

// A dialog in the main window's font holding a view configured as the main
// window's, over a 64 KiB image with every byte selected.
class Host : public ui::Dialog {
 public:
  Host()
      : Dialog(ui::DialogTemplate{102, "hex view benchmark", {1100, 600}, "굴림", 9, 0,
                                  {{kViewArea, ui::ControlKind::kStatic, "", kWindowViewArea,
                                    ui::kHidden}}}),
        image_(0x10000) {
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>(i * 7);
  }
  bool OnInitDialog() override {
    view.Create(*this, {0, 0, 600, 430}, 256, hexview::kHexMultiLine);
    view.SetAddressColours(ui::Rgb(192, 192, 192), ui::Rgb(0, 0, 0), false);
    view.SetCharacterColours(ui::Rgb(192, 192, 192), ui::Rgb(0, 0, 0), false);
    view.SetHexColours(ui::Rgb(255, 255, 255), ui::Rgb(0, 0, 0), false);
    view.SetBackgroundColour(ui::Rgb(255, 255, 255), false);
    view.ShowAddressColumn(true, false);
    view.ShowCharacterColumn(true, false);
    view.AttachBuffer(image_.data(), static_cast<uint32_t>(image_.size()), false);
    view.SetFocus();
    view.SelectAll();
    return true;
  }
  // Puts the view at `size` pixels (0: the main window's view area).
  void Size(int which) {
    if (which != 0) Widget()->window()->resize(1920, 1080);  // the view all inside it
    view.Move(which == 0 ? ControlRect(kViewArea) : ui::Rect{0, 0, 1900, 1000});
  }
  QAbstractScrollArea* Widget() {
    QAbstractScrollArea* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      for (auto* area : top->findChildren<QAbstractScrollArea*>()) {
        const ui::Rect b = view.Bounds();
        if (area->geometry() == QRect(b.x, b.y, b.width, b.height)) found = area;
      }
    }
    return found;
  }

  hexview::CHexEditBase view;

 private:
  std::vector<uint8_t> image_;
};

Host& TheHost() {
  static Host* host = [] {
    auto* h = new Host;
    h->Create();
    QWidget* window = h->Widget()->window();
    QApplication::setActiveWindow(window);
    // A window paints only once the platform has exposed it.
    for (int i = 0; i < 500 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return h;
  }();
  return *host;
}

void Label(benchmark::State& state, Host& host) {
  const ui::Size client = host.view.ClientSize();
  const hexview::HexLayout& l = host.view.Layout();
  state.SetLabel(std::to_string(client.width) + "x" + std::to_string(client.height) + " px, " +
                 std::to_string(l.PaintedRows()) + " rows");
}

class NullPainter final : public ui::Painter {
 public:
  explicit NullPainter(ui::TextMetrics metrics) : metrics_(metrics) {}
  void FillRect(ui::Rect rect, ui::Colour) override { benchmark::DoNotOptimize(rect); }
  void DrawText(ui::Point, std::string_view text, ui::Colour, std::optional<ui::Colour>) override {
    benchmark::DoNotOptimize(text.data());
  }
  void SetClip(ui::Rect) override {}
  void ClearClip() override {}
  ui::TextMetrics Metrics() const override { return metrics_; }

 private:
  ui::TextMetrics metrics_;
};

void BM_Format(benchmark::State& state) {
  Host& host = TheHost();
  host.Size(static_cast<int>(state.range(0)));
  NullPainter painter(host.view.Metrics());
  for (auto _ : state) host.view.OnPaint(painter);
  Label(state, host);
}

void BM_PaintQt(benchmark::State& state) {
  Host& host = TheHost();
  host.Size(static_cast<int>(state.range(0)));
  QWidget* viewport = host.Widget()->viewport();
  for (auto _ : state) viewport->repaint();
  Label(state, host);
}

void BM_KeyboardScrollQt(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Host& host = TheHost();
  host.Size(static_cast<int>(state.range(0)));
  QAbstractScrollArea* widget = host.Widget();
  const uint32_t rows = host.view.Layout().Rows();
  double longest = 0;
  double total = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    host.view.SetTopRow(0, false);
    host.view.PlaceCaret(0, true);
    for (uint32_t row = 1; row < rows; ++row) {
      const auto start = Clock::now();
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(widget, &down);
      widget->viewport()->repaint();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      longest = std::max(longest, ms);
      total += ms;
      ++steps;
    }
    // The caret ends on the last row; the view shows it in its full rows
    // or, as every row the caret enters from above, in the partial one.
    if (host.view.CaretIndex() / 16 != rows - 1 ||
        host.view.Layout().TopRow() + 1 < host.view.Layout().LastTopRow()) {
      state.SkipWithError("the caret or the view stopped short of the last row");
    }
  }
  state.counters["steps"] = static_cast<double>(rows - 1);
  state.counters["step_ms_mean"] = total / static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["step_ms_max"] = longest;
  Label(state, host);
}

BENCHMARK(BM_Format)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintQt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyboardScrollQt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace inscribo

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  inscribo::ui::qt::UseQtBackend(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
