// CAddrReadDlg: the "Read" range dialog the main window's Read command runs
// before it reads the chip. It shows the main window's read-range start and
// end texts in two edits and, on OK, hands whatever was typed back to them;
// Cancel leaves them unchanged. It checks nothing: the read operation parses
// the texts (hexadecimal, "0x" allowed) and judges them.
//
// The two texts belong to the caller and must outlive the dialog. Window
// thread only, as every dialog.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace inscribo {

class CAddrReadDlg : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 181;
  static constexpr int kStartEdit = 1141;
  static constexpr int kEndEdit = 1150;

  CAddrReadDlg(std::string& readStart, std::string& readEnd, ui::Dialog* parent = nullptr);

  static ui::DialogTemplate Template181();

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::string& readStart_;
  std::string& readEnd_;
};

}  // namespace inscribo
