/*
 * Describes the main window as one constant dialog template and lists the command controls
 * switched together in each scope. MainDialogTemplate fills the caption, font, style and controls
 * in a fixed order. Unaddressed frames share kIdStatic, and OptionLabel spaces the nine option
 * labels. ScopeControls returns spans over static arrays, so they stay valid for the whole
 * program.
 */
#include "app/main_template.h"

#include <array>

namespace inscribo {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::kIdStatic;

namespace {

// The nine option labels sit side by side in the "Config Option" frame,
// from x = 10 to x = 243.
ControlTemplate OptionLabel(int index, const char* word) {
  // The nine labels share 233 units, and each left edge is index*233/8 rounded to the nearest unit
  // (+4 is half of 8). Index 0 gives x = 10, index 4 gives 10 + 936/8 = 127, and index 8 gives 10
  // + 1868/8 = 243, the edge the test checks.
  const int x = 10 + (233 * index + 4) / 8;
  // Every label is 31 x 12 at y = 239, inside the option frame spanning y 229 to 254. Its id comes
  // from kOptionLabelIds by the same index, so the index must stay below nine.
  return {main_id::kOptionLabelIds[index], ControlKind::kStatic, word, {x, 239, 31, 12},
          ui::kAlignCentre};
}

}  // namespace

ui::DialogTemplate MainDialogTemplate() {
  using namespace main_id;
  ui::DialogTemplate t;
  t.id = 102;
  t.caption = "Pavlix_Manager";
  t.size = {447, 295};
  t.fontName = "굴림";
  t.fontPointSize = 9;
  t.style = ui::kSystemMenu | ui::kMinimiseBox | ui::kModalFrame;
  // The shared style of the push buttons and the ReadOnly check box: a tab stop, with kGroupStart
  // added where a new group begins.
  const uint32_t button = ui::kTabStop;
  // Order matters: a control with kGroupStart opens a group that the following controls join. The
  // 3.3v radio starts the voltage group, and 5v, with style 0, joins it. Reordering entries
  // changes the grouping the tests check.
  t.controls = {
      {kIdStatic, ControlKind::kGroupBox, " FILE ", {7, 6, 166, 47}, ui::kGroupStart},
      {kNew, ControlKind::kPushButton, "&New", {15, 19, 38, 17}, button | ui::kGroupStart},
      {kSave, ControlKind::kPushButton, "&Save", {53, 19, 38, 17}, button},
      {kOpen, ControlKind::kPushButton, "&Open", {91, 19, 38, 17}, button},
      {kReload, ControlKind::kPushButton, "Reload", {129, 19, 38, 17}, button},
      {kReadOnly, ControlKind::kCheckBox, "ReadOnly", {19, 39, 41, 10}, button},
      {kTest, ControlKind::kPushButton, "Test", {129, 38, 38, 11},
       button | ui::kHidden | ui::kDisabled},
      {kRecentList, ControlKind::kComboBox, "", {7, 56, 361, 80},
       ui::kDropDown | ui::kTabStop | ui::kGroupStart},
      {kIdStatic, ControlKind::kGroupBox, " SERIAL ", {176, 6, 50, 47}, ui::kGroupStart},
      {kPortList, ControlKind::kComboBox, "", {179, 18, 44, 77},
       ui::kDropDownList | ui::kTabStop | ui::kGroupStart},
      {kModelList, ControlKind::kComboBox, "", {179, 38, 44, 76},
       ui::kDropDownList | ui::kTabStop},
      {kIdStatic, ControlKind::kGroupBox, " IC ", {228, 6, 87, 47}, ui::kGroupStart},
      {kDeviceList, ControlKind::kComboBox, "", {233, 18, 75, 204},
       ui::kDropDownList | ui::kSorted | ui::kVScroll | ui::kTabStop | ui::kGroupStart},
      {kVolt33, ControlKind::kRadioButton, "3.3v", {238, 39, 26, 10},
       ui::kGroupStart | ui::kTabStop},
      {kVolt5, ControlKind::kRadioButton, "5v", {273, 39, 27, 10}, 0},
      {kIdStatic, ControlKind::kGroupBox, " FUNCTION ", {372, 6, 70, 59}, ui::kGroupStart},
      {kBlankCheck, ControlKind::kPushButton, "&B.check", {376, 17, 31, 20},
       button | ui::kGroupStart},
      {kLock, ControlKind::kPushButton, "&Lock", {407, 17, 31, 20}, button},
      {kVerify, ControlKind::kPushButton, "&Verify", {376, 40, 31, 20}, button},
      {kWrite, ControlKind::kPushButton, "&Write", {407, 40, 31, 20}, button},
      {kViewArea, ControlKind::kStatic, "", {7, 74, 362, 155}, ui::kHidden | ui::kGroupStart},
      {kIdStatic, ControlKind::kGroupBox, "", {372, 63, 70, 116}, ui::kGroupStart},
      {kEraseChip, ControlKind::kPushButton, "Erase &Chip", {376, 71, 62, 26},
       button | ui::kGroupStart},
      {kErase, ControlKind::kPushButton, "&Erase", {376, 98, 62, 26}, button},
      {kRead, ControlKind::kPushButton, "&Read", {376, 125, 62, 25}, button},
      {kAuto, ControlKind::kPushButton, "&Auto", {376, 151, 62, 24}, button},
      {kIdStatic, ControlKind::kGroupBox, "", {372, 176, 70, 117}, ui::kGroupStart},
      {kRunTarget, ControlKind::kPushButton, "Run Target", {376, 184, 62, 28},
       button | ui::kGroupStart},
      {kStop, ControlKind::kPushButton, "&Stop", {376, 212, 62, 27}, button},
      {kStandalone, ControlKind::kPushButton, "Standalone", {376, 240, 62, 27}, button},
      {kSetting, ControlKind::kPushButton, "Se&tting", {376, 267, 62, 24}, button},
      {kOptionFrame, ControlKind::kGroupBox, "Config Option", {6, 229, 272, 25},
       ui::kGroupStart},
      OptionLabel(0, "Erase"),
      OptionLabel(1, "Write"),
      OptionLabel(2, "Blank"),
      OptionLabel(3, "Verify"),
      OptionLabel(4, "IFVerify"),
      OptionLabel(5, "Lock"),
      OptionLabel(6, "Reload"),
      OptionLabel(7, "Speed"),
      OptionLabel(8, "Format"),
      {kIdStatic, ControlKind::kGroupBox, "Elapsed Time", {282, 229, 87, 25}, ui::kGroupStart},
      {kElapsed, ControlKind::kStatic, "000 sec", {306, 239, 41, 12}, ui::kAlignCentre},
      {kStatusLine, ControlKind::kEdit, "", {7, 257, 230, 18}, ui::kTabStop | ui::kGroupStart},
      {kChecksum, ControlKind::kStatic, "", {239, 256, 64, 22}, ui::kAlignCentre},
      {kResult, ControlKind::kStatic, "PASS", {305, 255, 64, 37}, ui::kAlignCentre},
      {kProgress, ControlKind::kProgressBar, "", {7, 279, 230, 12}, 0},
      {kOldChecksum, ControlKind::kStatic, "", {239, 279, 64, 15}, ui::kAlignRight},
  };
  return t;
}

// All three arrays list the same ids in the same order except for the one left out. Any scope
// other than 1 or 2 gets kAll.
std::span<const int> ScopeControls(int scope) {
  using namespace main_id;
  // The switched controls: command buttons, the four lists, ReadOnly, the voltage radios and
  // Reload. Lock, the hidden Test button and the display controls are not among them.
  static constexpr std::array<int, 22> kAll = {
      kStandalone, kEraseChip, kErase,    kBlankCheck, kWrite,    kVerify,
      kRead,       kAuto,      kRunTarget, kNew,       kDeviceList, kSave,
      kOpen,       kModelList, kSetting,  kPortList,  kReadOnly, kRecentList,
      kStop,       kVolt33,    kVolt5,    kReload};
  // Scope 1 leaves Stop out, so Stop keeps its state while the rest are switched.
  static constexpr std::array<int, 21> kWithoutStop = {
      kStandalone, kEraseChip, kErase,    kBlankCheck, kWrite,    kVerify,
      kRead,       kAuto,      kRunTarget, kNew,       kDeviceList, kSave,
      kOpen,       kModelList, kSetting,  kPortList,  kReadOnly, kRecentList,
      kVolt33,     kVolt5,     kReload};
  // Scope 2 leaves Run Target out instead.
  static constexpr std::array<int, 21> kWithoutRunTarget = {
      kStandalone, kEraseChip, kErase,    kBlankCheck, kWrite,    kVerify,
      kRead,       kAuto,      kNew,      kDeviceList, kSave,     kOpen,
      kModelList,  kSetting,   kPortList, kReadOnly,  kRecentList, kStop,
      kVolt33,     kVolt5,     kReload};
  switch (scope) {
    case 1: return kWithoutStop;
    case 2: return kWithoutRunTarget;
    default: return kAll;
  }
}

}  // namespace inscribo
