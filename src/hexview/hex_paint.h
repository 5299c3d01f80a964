// Painting of the hex view: the background, then the address, hex and
// character columns of the painted rows, with the selection drawn over the
// hex digits. It only reads the layout and the bytes; only the rows on
// screen are formatted.
//
// Called by the view's OnPaint on the window thread; the benchmark and the
// tests call it with a recording painter.
#pragma once

#include <cstdint>

#include "hexview/hex_layout.h"
#include "hexview/hex_text.h"
#include "ui/custom_control.h"

namespace inscribo::hexview {

struct HexColours {
  ui::Colour background = ui::Rgb(210, 210, 210);
  ui::Colour addressBackground = ui::Rgb(90, 0, 0);
  ui::Colour addressText = ui::Rgb(255, 0, 0);
  ui::Colour hexBackground = ui::Rgb(180, 210, 190);
  ui::Colour hexText = ui::Rgb(0, 0, 255);
  ui::Colour charactersBackground = ui::Rgb(0, 20, 0);
  ui::Colour charactersText = ui::Rgb(0, 255, 0);
  // The selection, focused and not, from the system's colours.
  ui::Colour selection;
  ui::Colour selectionText;
  ui::Colour unfocusedSelection;
  ui::Colour unfocusedSelectionText;
};

struct HexPaintInput {
  const HexLayout* layout = nullptr;
  const uint8_t* bytes = nullptr;  // layout->Settings().length of them
  Addressing addressing;
  uint32_t selectionFirst = kNone;
  uint32_t selectionLast = kNone;
  bool focused = false;
  HexColours colours;
  ui::Size client;
};

void PaintHexView(ui::Painter& painter, const HexPaintInput& input);

}  // namespace inscribo::hexview
