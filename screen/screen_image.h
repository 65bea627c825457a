#pragma once

#include <cstdint>

#include "console/screen_cell.h"

// Writes a packed screen image of `length` bytes straight into screen cells from `destination`
// on (a cell of ScreenCells). Neither the cursor nor the console's colours are touched. Cells
// outside ScreenCells are never written, and a run code cut off by the end of the stream stops it.
void ExpandScreenImage(const std::uint8_t* source, ScreenCell* destination, std::uint16_t length);
