// Pieces of the Qt backend shared between its own files. Private to
// src/ui/qt: nothing outside this folder includes it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ui/custom_control.h"
#include "ui/dialog.h"
#include "ui/file_filter.h"
#include "ui/responder.h"
#include "ui/paint_types.h"
#include "ui/window_peer.h"

class QFileDialog;
class QWidget;
class QFont;
class QString;
class QTimer;

namespace inscribo::ui::qt {

// A top-level dialog window (owner may be nullptr), or a page inside `host`.
std::unique_ptr<WindowPeer> MakeWindow(Dialog& dialog, WindowPeer* owner);
std::unique_ptr<WindowPeer> MakePageWindow(Dialog& page, QWidget* host);
std::unique_ptr<CustomPeer> MakeCustom(CustomControl& control, QWidget* parent, Rect bounds);

// The property that holds the template control id of a control's widget.
inline constexpr char kControlIdProperty[] = "inscriboControlId";

// The widget of a window made by MakeWindow, or nullptr.
QWidget* WidgetOf(WindowPeer* peer);

// The font of a template, falling back to fonts this machine has.
QFont DialogFont(const std::string& family, int pointSize);

// A filter pattern as Qt's file dialogs match it, so that they show what
// the pattern means: "*.*" is "*" (every name, also one without a dot) and
// each letter matches either case ("*.DM" as "*.[dD][mM]"), since Qt
// compares names case-sensitively on Linux.
QString ToQtPattern(const std::string& pattern);
// "Desc|*.a;*.b|...||" as Qt's "Desc (*.a *.b);;...", patterns as above.
QString ToQtFilter(const std::vector<FileFilter>& filters);
QString ToQtFilter(const FileFilter& filter);

// Sets up `dialog` as `request` asks: open or save, the filters with the
// chosen one selected, the overwrite question, and the start: the
// directory of `initialPath` (the nearest one still there) with its file
// selected.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The timers of one window or custom control, by id. A timer never fires
// again while the handler of its previous firing still runs (a handler may
// show a box, which runs a nested event loop). Window thread only.
class TimerSet {
 public:
  TimerSet() = default;
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;
  ~TimerSet();

  // Starts (or restarts) timer `id` every `periodMs`, calling `fire(id)`.
  void Start(int id, int periodMs, std::function<void(int)> fire);
  void Kill(int id);

 private:
  std::map<int, QTimer*> timers_;
  std::set<int> firing_;
};

}  // namespace inscribo::ui::qt
