#pragma once

#include <string>

// The characters of `width` cells of ScreenCells from (column, row), as text.
std::string ScreenText(int column, int row, int width);
