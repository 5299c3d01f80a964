/*
 * Builds the About box from a fixed template: caption, font, size in dialog units, two static text
 * lines and a default OK button. The constructor passes that template and the optional parent to
 * the base dialog.
 */
#include "app/about_dlg.h"

namespace inscribo {

ui::DialogTemplate CAboutDlg::Template100() {
  ui::DialogTemplate t;
  t.id = 100;
  t.caption = "Inscribo 정보";
  t.size = {235, 55};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  // A system menu and a modal frame.
  t.style = ui::kSystemMenu | ui::kModalFrame;
  t.controls = {
      {ui::kIdStatic, ui::ControlKind::kStatic, "Pavlix_Manager 버전 19.21", {40, 10, 119, 8}, 0},
      {ui::kIdStatic, ui::ControlKind::kStatic,
       "Programs 8-bit microcontrollers through the Pavlix box", {40, 25, 188, 8}, 0},
      {ui::kIdOk, ui::ControlKind::kPushButton, "OK", {178, 7, 50, 14},
       ui::kDefaultButton | ui::kTabStop | ui::kGroupStart},
  };
  return t;
}

CAboutDlg::CAboutDlg(ui::Dialog* parent) : ui::Dialog(Template100(), parent) {}

}  // namespace inscribo
