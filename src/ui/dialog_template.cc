/*
 * Looks up controls of a DialogTemplate by id, and collects the radio buttons in the same group as
 * a given one by scanning the control list in its stored order.
 */
#include "ui/dialog_template.h"

namespace inscribo::ui {

const ControlTemplate* FindControl(const DialogTemplate& tmpl, int id) {
  for (const ControlTemplate& c : tmpl.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::vector<int> RadioGroupOf(const DialogTemplate& tmpl, int id) {
  const auto& cs = tmpl.controls;
  size_t at = cs.size();
  for (size_t i = 0; i < cs.size(); ++i) {
    if (cs[i].id == id && cs[i].kind == ControlKind::kRadioButton) {
      at = i;
      break;
    }
  }
  if (at == cs.size()) return {};
  // Walks back to the nearest kGroupStart. Index 0 starts a group even when it is unmarked.
  size_t first = at;
  while (first > 0 && !cs[first].Has(kGroupStart)) --first;
  std::vector<int> group;
  for (size_t i = first; i < cs.size(); ++i) {
    // The group ends at the next kGroupStart. Non-radio controls inside it are skipped, and they
    // do not end it.
    if (i > first && cs[i].Has(kGroupStart)) break;
    if (cs[i].kind == ControlKind::kRadioButton) group.push_back(cs[i].id);
  }
  return group;
}

}  // namespace inscribo::ui
