/*
 * Builds the Read range dialog's layout in code, copies the caller's two range texts into its
 * edits when it opens, and copies the edits back only when OK is pressed. Nothing is parsed or
 * checked here.
 */
#include "settings/addr_read_dlg.h"

namespace inscribo {

ui::DialogTemplate CAddrReadDlg::Template181() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.id = kTemplateId;
  t.caption = "Read";
  t.size = {160, 62};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  t.style = ui::kSystemMenu | ui::kModalFrame;
  // OK carries kDefaultButton, so pressing Enter anywhere in the dialog goes through OnOK.
  t.controls = {
      {ui::kIdStatic, ControlKind::kStatic, "Start Address", {10, 10, 54, 10}, 0},
      {kStartEdit, ControlKind::kEdit, "", {68, 8, 82, 13}, ui::kTabStop | ui::kGroupStart},
      {ui::kIdStatic, ControlKind::kStatic, "End   Address", {10, 27, 54, 10}, ui::kGroupStart},
      {kEndEdit, ControlKind::kEdit, "", {68, 25, 82, 13}, ui::kTabStop | ui::kGroupStart},
      {ui::kIdOk, ControlKind::kPushButton, "OK", {32, 43, 50, 14},
       ui::kDefaultButton | ui::kTabStop | ui::kGroupStart},
      {ui::kIdCancel, ControlKind::kPushButton, "Cancel", {90, 43, 50, 14}, ui::kTabStop},
  };
  return t;
}

CAddrReadDlg::CAddrReadDlg(std::string& readStart, std::string& readEnd, ui::Dialog* parent)
    : ui::Dialog(Template181(), parent), readStart_(readStart), readEnd_(readEnd) {}

bool CAddrReadDlg::OnInitDialog() {
  SetText(kStartEdit, readStart_);
  SetText(kEndEdit, readEnd_);
  return true;
}

// The texts are copied before EndDialog, so the caller's strings already hold the typed values
// when the modal run returns kIdOk.
void CAddrReadDlg::OnOK() {
  readStart_ = Text(kStartEdit);
  readEnd_ = Text(kEndEdit);
  EndDialog(ui::kIdOk);
}

}  // namespace inscribo
