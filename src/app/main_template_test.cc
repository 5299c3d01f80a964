// Template 102 as data: every control the main window addresses is there
// with its kind, text and place, and the scopes of EnableControls.
#include "app/main_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace inscribo {
namespace {

using ui::ControlKind;

// Ids here are literal numbers rather than main_id names, so a wrong constant in the header fails
// this test as well as a wrong template entry.
TEST(MainTemplateTest, ControlsHaveTheirIdsKindsTextsAndPlaces) {
  const ui::DialogTemplate t = MainDialogTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.size, (ui::Size{447, 295}));
  EXPECT_EQ(t.fontName, "굴림");
  EXPECT_EQ(t.fontPointSize, 9);
  struct Case {
    int id;
    ControlKind kind;
    const char* text;
    ui::Rect rect;
  };
  // Only the first and last option labels are listed. Their x values, 10 and 243, pin
  // OptionLabel's spacing at both ends.
  const Case cases[] = {
      {1003, ControlKind::kPushButton, "&New", {15, 19, 38, 17}},
      {1002, ControlKind::kPushButton, "&Save", {53, 19, 38, 17}},
      {1001, ControlKind::kPushButton, "&Open", {91, 19, 38, 17}},
      {1188, ControlKind::kPushButton, "Reload", {129, 19, 38, 17}},
      {1153, ControlKind::kCheckBox, "ReadOnly", {19, 39, 41, 10}},
      {1193, ControlKind::kPushButton, "Test", {129, 38, 38, 11}},
      {1174, ControlKind::kComboBox, "", {7, 56, 361, 80}},
      {1005, ControlKind::kComboBox, "", {179, 18, 44, 77}},
      {1006, ControlKind::kComboBox, "", {179, 38, 44, 76}},
      {1083, ControlKind::kComboBox, "", {233, 18, 75, 204}},
      {1085, ControlKind::kRadioButton, "3.3v", {238, 39, 26, 10}},
      {1086, ControlKind::kRadioButton, "5v", {273, 39, 27, 10}},
      {1022, ControlKind::kPushButton, "&B.check", {376, 17, 31, 20}},
      {1065, ControlKind::kPushButton, "&Lock", {407, 17, 31, 20}},
      {1023, ControlKind::kPushButton, "&Verify", {376, 40, 31, 20}},
      {1030, ControlKind::kPushButton, "&Write", {407, 40, 31, 20}},
      {1156, ControlKind::kStatic, "", {7, 74, 362, 155}},
      {1041, ControlKind::kPushButton, "Erase &Chip", {376, 71, 62, 26}},
      {1042, ControlKind::kPushButton, "&Erase", {376, 98, 62, 26}},
      {1031, ControlKind::kPushButton, "&Read", {376, 125, 62, 25}},
      {1055, ControlKind::kPushButton, "&Auto", {376, 151, 62, 24}},
      {1087, ControlKind::kPushButton, "Run Target", {376, 184, 62, 28}},
      {1053, ControlKind::kPushButton, "&Stop", {376, 212, 62, 27}},
      {1194, ControlKind::kPushButton, "Standalone", {376, 240, 62, 27}},
      {1056, ControlKind::kPushButton, "Se&tting", {376, 267, 62, 24}},
      {1178, ControlKind::kGroupBox, "Config Option", {6, 229, 272, 25}},
      {1177, ControlKind::kStatic, "Erase", {10, 239, 31, 12}},
      {1186, ControlKind::kStatic, "Format", {243, 239, 31, 12}},
      {1187, ControlKind::kStatic, "000 sec", {306, 239, 41, 12}},
      {1172, ControlKind::kEdit, "", {7, 257, 230, 18}},
      {1152, ControlKind::kStatic, "", {239, 256, 64, 22}},
      {1151, ControlKind::kStatic, "PASS", {305, 255, 64, 37}},
      {1045, ControlKind::kProgressBar, "", {7, 279, 230, 12}},
      {1155, ControlKind::kStatic, "", {239, 279, 64, 15}},
  };
  for (const Case& c : cases) {
    // FindControl gives null for an id not in the template. The assertion stops the case before
    // the dereferences below.
    const ui::ControlTemplate* control = ui::FindControl(t, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->kind, c.kind) << c.id;
    EXPECT_EQ(control->text, c.text) << c.id;
    EXPECT_EQ(control->rect, c.rect) << c.id;
  }
  // Test is both hidden and disabled. The view area is hidden because the window makes the hex
  // view over it.
  EXPECT_TRUE(ui::FindControl(t, 1193)->Has(ui::kHidden | ui::kDisabled));
  EXPECT_TRUE(ui::FindControl(t, 1156)->Has(ui::kHidden));
  EXPECT_TRUE(ui::FindControl(t, 1083)->Has(ui::kSorted));
  EXPECT_TRUE(ui::FindControl(t, 1174)->Has(ui::kDropDown));
  EXPECT_TRUE(ui::FindControl(t, 1005)->Has(ui::kDropDownList));
  EXPECT_TRUE(ui::FindControl(t, 1006)->Has(ui::kDropDownList));
  // Of the four lists only the device list has a scroll bar.
  for (int id : {1174, 1005, 1006, 1083}) {
    EXPECT_EQ(ui::FindControl(t, id)->Has(ui::kVScroll), id == 1083) << id;
  }
  // The result, checksum, elapsed time and nine option labels are centred. The old checksum below
  // the checksum is right-aligned instead.
  for (int id : {1151, 1152, 1187, 1177, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186}) {
    EXPECT_TRUE(ui::FindControl(t, id)->Has(ui::kAlignCentre)) << id;
  }
  EXPECT_TRUE(ui::FindControl(t, 1155)->Has(ui::kAlignRight));
  // No default button: Enter presses nothing.
  for (const ui::ControlTemplate& control : t.controls) {
    EXPECT_FALSE(control.Has(ui::kDefaultButton)) << control.id;
  }
  // The two voltage radios form a group of their own.
  EXPECT_EQ(ui::RadioGroupOf(t, 1086), (std::vector<int>{1085, 1086}));
  // The frames without an id, in template order.
  std::vector<std::pair<std::string, ui::Rect>> frames;
  // Frames are collected in template order, so moving one within MainDialogTemplate fails the
  // comparison even with unchanged text and rect.
  for (const ui::ControlTemplate& control : t.controls) {
    if (control.kind == ControlKind::kGroupBox && control.id == ui::kIdStatic) {
      frames.emplace_back(control.text, control.rect);
    }
  }
  EXPECT_EQ(frames, (std::vector<std::pair<std::string, ui::Rect>>{
                        {" FILE ", {7, 6, 166, 47}},
                        {" SERIAL ", {176, 6, 50, 47}},
                        {" IC ", {228, 6, 87, 47}},
                        {" FUNCTION ", {372, 6, 70, 59}},
                        {"", {372, 63, 70, 116}},
                        {"", {372, 176, 70, 117}},
                        {"Elapsed Time", {282, 229, 87, 25}},
                    }));
  // The style is compared whole, so any added flag fails too.
  EXPECT_EQ(t.style, ui::kSystemMenu | ui::kMinimiseBox | ui::kModalFrame);
}

TEST(MainTemplateTest, ScopesDifferOnlyInStopAndRunTarget) {
  // Scopes are compared as sets: only membership counts, not the order within each array.
  const auto set = [](int scope) {
    auto ids = ScopeControls(scope);
    return std::set<int>(ids.begin(), ids.end());
  };
  const std::set<int> all = set(0);
  // 22 equals the array length, so a duplicated id in kAll would shrink the set and fail here.
  EXPECT_EQ(all.size(), 22u);
  EXPECT_EQ(all, (std::set<int>{1194, 1041, 1042, 1022, 1030, 1023, 1031, 1055, 1087, 1003, 1083,
                                1002, 1001, 1006, 1056, 1005, 1153, 1174, 1053, 1085, 1086, 1188}));
  std::set<int> withoutStop = all;
  withoutStop.erase(1053);
  // Scope 1 is exactly the full set without Stop, 1053.
  EXPECT_EQ(set(1), withoutStop);
  std::set<int> withoutRun = all;
  withoutRun.erase(1087);
  // Scope 2 is exactly the full set without Run Target, 1087.
  EXPECT_EQ(set(2), withoutRun);
}

}  // namespace
}  // namespace inscribo
