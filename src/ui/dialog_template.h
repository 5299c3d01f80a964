// Dialog templates as data: the window's caption, size and font, and its
// controls with their numeric ids, kinds, texts, rectangles (in dialog units)
// and style flags. A template is built once by the dialog that uses it and
// never changes afterwards; both backends create their windows from it.
//
// Also the ids and notification codes that dialogs and backends share, with
// the values the dialog framework gives them, so that handlers written
// against those numbers work unchanged.
//
// Pure data and pure functions: safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace inscribo::ui {

// Command ids of the standard buttons, and the results of message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdApply = 0x3021;
// Id of controls that are never addressed (labels, frames).
inline constexpr int kIdStatic = -1;

// Notification codes carried by OnCommand(id, code).
inline constexpr int kButtonClicked = 0;      // push button, check box, radio
inline constexpr int kSelectionChange = 1;    // combo box and list box
inline constexpr int kListDoubleClick = 2;    // list box
inline constexpr int kComboEditChange = 5;    // typing into a combo's edit
inline constexpr int kComboDropDown = 7;      // combo list about to open
inline constexpr int kComboCloseUp = 8;       // combo list closed
inline constexpr int kEditChange = 0x0300;    // typing into an edit

enum class ControlKind {
  kPushButton,
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kStatic,
  kEdit,
  kComboBox,
  kListBox,
  kProgressBar,
  kCustom,  // a ui::CustomControl bound by the dialog before its window exists
};

// Control style flags; combine with |.
enum ControlStyle : uint32_t {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kGroupStart = 1u << 2,      // first control of a group (radio groups, tab order)
  kTabStop = 1u << 3,
  kAlignCentre = 1u << 4,     // statics and edits
  kAlignRight = 1u << 5,      // statics and edits
  kSorted = 1u << 6,          // combo and list boxes keep entries sorted
  kDropDown = 1u << 7,        // combo: list drops down, entry editable
  kDropDownList = 1u << 8,    // combo: list drops down, no edit
  kVScroll = 1u << 9,
  kHScroll = 1u << 10,
  kReadOnly = 1u << 11,       // edits
  kMultiline = 1u << 12,      // edits
  kDefaultButton = 1u << 13,  // push button pressed by Enter
  kNoKeyboardInput = 1u << 14,  // combo: keys are discarded, mouse only
};

// Dialog style flags.
enum DialogStyle : uint32_t {
  kSystemMenu = 1u << 0,
  kMinimiseBox = 1u << 1,
  kModalFrame = 1u << 2,
  kNoCloseBox = 1u << 3,
  kChild = 1u << 4,  // property pages: shown inside another window
};

struct ControlTemplate {
  int id = kIdStatic;
  ControlKind kind = ControlKind::kStatic;
  std::string text;  // UTF-8; "&" marks the mnemonic of buttons
  Rect rect;         // dialog units
  uint32_t style = 0;

  bool Has(uint32_t flag) const { return (style & flag) != 0; }
};

struct DialogTemplate {
  int id = 0;
  std::string caption;   // UTF-8
  Size size;             // dialog units
  std::string fontName;  // may name a font this machine lacks
  int fontPointSize = 9;
  uint32_t style = 0;
  std::vector<ControlTemplate> controls;  // in tab and group order

  bool Has(uint32_t flag) const { return (style & flag) != 0; }
};

// The first control with `id`, or nullptr.
const ControlTemplate* FindControl(const DialogTemplate& tmpl, int id);

// The ids of the radio buttons in the same group as radio button `id`: the
// run of consecutive radio buttons that starts at the nearest control marked
// kGroupStart at or before it and ends before the next kGroupStart. Empty when
// `id` is not a radio button.
std::vector<int> RadioGroupOf(const DialogTemplate& tmpl, int id);

}  // namespace inscribo::ui
