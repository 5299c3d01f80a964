// The main window's dialog template (102) as data, the ids of its controls,
// and the control sets that EnableControls switches in each scope.
//
// Constant data and pure functions; safe from any thread.
#pragma once

#include <span>

#include "ui/dialog_template.h"

namespace inscribo {

// Control ids of template 102.
namespace main_id {
inline constexpr int kOpen = 1001;
inline constexpr int kSave = 1002;
inline constexpr int kNew = 1003;
inline constexpr int kPortList = 1005;
inline constexpr int kModelList = 1006;
inline constexpr int kBlankCheck = 1022;
inline constexpr int kVerify = 1023;
inline constexpr int kWrite = 1030;
inline constexpr int kRead = 1031;
inline constexpr int kEraseChip = 1041;
inline constexpr int kErase = 1042;
inline constexpr int kProgress = 1045;
inline constexpr int kStop = 1053;
inline constexpr int kAuto = 1055;
inline constexpr int kSetting = 1056;
inline constexpr int kLock = 1065;
inline constexpr int kDeviceList = 1083;
inline constexpr int kVolt33 = 1085;
inline constexpr int kVolt5 = 1086;
inline constexpr int kRunTarget = 1087;
inline constexpr int kResult = 1151;
inline constexpr int kChecksum = 1152;
inline constexpr int kReadOnly = 1153;
inline constexpr int kOldChecksum = 1155;
inline constexpr int kViewArea = 1156;
inline constexpr int kStatusLine = 1172;
inline constexpr int kRecentList = 1174;
inline constexpr int kOptionFrame = 1178;
inline constexpr int kElapsed = 1187;
inline constexpr int kReload = 1188;
inline constexpr int kTest = 1193;
inline constexpr int kStandalone = 1194;
// The hex view, made by the window over kViewArea.
inline constexpr int kHexView = 256;
// The nine option labels, in the order of OptionLabels().
inline constexpr int kOptionLabelIds[] = {1177, 1179, 1180, 1181, 1182,
                                          1183, 1184, 1185, 1186};
}  // namespace main_id

// Template 102: "Pavlix_Manager" main window, 447 x 295 dialog units.
ui::DialogTemplate MainDialogTemplate();

// The command controls EnableControls acts on: scope 0 all of them, scope 1
// without Stop, scope 2 without Run Target. Any other scope gives scope 0's.
std::span<const int> ScopeControls(int scope);

}  // namespace inscribo
