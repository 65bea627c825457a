#pragma once

#include <string>

#include "console/screen_cell.h"

// An SVG picture of an 80 x 25 screen of cells as a VGA shows it: 9 x 16 pixel cells, each
// character in its foreground colour over its background, in a monospace font, and the cursor
// as the PC's underline at (column, row), counted from 1. Blink shows as steady. The same cells
// always give the same bytes.
std::string ScreenSvg(const ScreenCell* cells, int cursor_column, int cursor_row);
