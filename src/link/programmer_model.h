// The Pavlix programmer models: the five-row table that fixes each model's
// line rate, whether it supports standalone programming, and the identifier a
// box firmware image must carry; and the record of the model the operator
// selected.
//
// The table is constant and safe to read from any thread. A
// `SelectedProgrammerModel` is a plain value owned by the main window: the
// window thread changes it only while no operation runs, and operation
// threads only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace inscribo {

struct ProgrammerModel {
  const char* tag;
  uint32_t lineRate;      // bit/s, what the port is opened at
  bool standalone;        // the box can be set up for PC-less programming
  uint16_t firmwareId;    // identifier a box firmware image must carry
};

inline constexpr int kProgrammerModelCount = 5;

inline constexpr std::array<ProgrammerModel, kProgrammerModelCount>
    kProgrammerModels = {{
        {"P3000", 57600, false, 0x0000},
        {"PQ1", 500000, false, 0x0000},
        {"PQ2", 250000, false, 0x2407},
        {"PQ3", 125000, true, 0x2408},
        {"PY", 250000, false, 0x2407},
    }};

// The selected model. Starts at row 0.
struct SelectedProgrammerModel {
  std::array<std::string, kProgrammerModelCount> tags;
  std::string tag;
  int index = 0;
  uint32_t lineRate = 0;
  bool standalone = false;
  uint16_t firmwareId = 0;

  SelectedProgrammerModel();

  // Selects row `index`; an index outside 0..4 changes nothing and returns
  // false.
  bool SelectByIndex(int index);
  // Selects the row whose tag equals `tag` exactly (case-sensitive); an
  // unknown tag changes nothing and returns false.
  bool SelectByTag(std::string_view tag);
};

}  // namespace inscribo
