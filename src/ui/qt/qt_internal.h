// Pieces of the Qt backend shared between its own files. Private to
// src/ui/qt: nothing outside this folder includes it.
#pragma once

#include <memory>
#include <string>

#include "ui/custom_control.h"
#include "ui/dialog.h"
#include "ui/file_filter.h"
#include "ui/paint_types.h"
#include "ui/window_peer.h"

class QWidget;
class QFont;
class QString;

namespace inscribo::ui::qt {

// A top-level dialog window (owner may be nullptr), or a page inside `host`.
std::unique_ptr<WindowPeer> MakeWindow(Dialog& dialog, WindowPeer* owner);
std::unique_ptr<WindowPeer> MakePageWindow(Dialog& page, QWidget* host);
std::unique_ptr<CustomPeer> MakeCustom(CustomControl& control, QWidget* parent, Rect bounds);

// The widget of a window made by MakeWindow, or nullptr.
QWidget* WidgetOf(WindowPeer* peer);

// The font of a template, falling back to fonts this machine has.
QFont DialogFont(const std::string& family, int pointSize);

// "Desc|*.a;*.b|...||" as Qt's "Desc (*.a *.b);;...".
QString ToQtFilter(const std::vector<FileFilter>& filters);
QString ToQtFilter(const FileFilter& filter);

}  // namespace inscribo::ui::qt
