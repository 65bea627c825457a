#pragma once

#include <string>
#include <vector>

#include "console/screen_cell.h"

// The characters of `width` cells of ScreenCells from (column, row), as text.
std::string ScreenText(int column, int row, int width);

// The first cells of ScreenCells that differ from `expected` (a whole screen), one a line by
// position, so that a failure says where the picture went wrong; empty when none differs.
std::string ScreenDifferences(const std::vector<ScreenCell>& expected);
