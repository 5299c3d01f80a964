/*
 * Fills the selected-model record from the constant kProgrammerModels table, either by row number
 * or by an exact tag match.
 */
#include "link/programmer_model.h"

namespace inscribo {

SelectedProgrammerModel::SelectedProgrammerModel() {
  // Tags are copied once, so SelectByTag compares against these strings only.
  for (int i = 0; i < kProgrammerModelCount; ++i) tags[i] = kProgrammerModels[i].tag;
  SelectByIndex(0);
}

bool SelectedProgrammerModel::SelectByIndex(int newIndex) {
  if (newIndex < 0 || newIndex >= kProgrammerModelCount) return false;
  const ProgrammerModel& row = kProgrammerModels[newIndex];
  // The range check above keeps `row` a valid table entry.
  index = newIndex;
  tag = row.tag;
  lineRate = row.lineRate;
  standalone = row.standalone;
  firmwareId = row.firmwareId;
  return true;
}

bool SelectedProgrammerModel::SelectByTag(std::string_view wanted) {
  for (int i = 0; i < kProgrammerModelCount; ++i) {
    if (tags[i] == wanted) return SelectByIndex(i);
  }
  return false;
}

}  // namespace inscribo
