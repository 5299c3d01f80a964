// CAboutDlg: the About box opened from the main window's system menu item
// "Inscribo 정보(&A)...". Modal, one OK button; nothing to return.
//
// Window thread only, as every dialog.
#pragma once

#include "ui/dialog.h"

namespace inscribo {

// The system-menu command id of the About item, and its text.
inline constexpr int kAboutCommandId = 16;
inline constexpr const char kAboutItemText[] = "Inscribo 정보(&A)...";

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(ui::Dialog* parent = nullptr);
  static ui::DialogTemplate Template100();
};

}  // namespace inscribo
