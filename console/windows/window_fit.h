#pragma once

// How the form fits a console window: the rows it needs, where the cursor is left at the end,
// and the request shown while the window is too small.

#include <cstddef>

#include "console/screen_cell.h"

// The row below the last row that shows anything, so the shell's prompt covers no answer.
int WindowParkingRow(const ScreenCell cells[kScreenCellCount]);
// Down to the cursor's row or the parking row, whichever is lower; at most the screen's 25.
int WindowRowsNeeded(int cursor_row, int parking_row);
// The request to make the window larger, short enough for `lines` rows of `columns` when the
// full sentence is not; plain ASCII.
void FormatSizeRequest(int columns, int lines, int rows_needed, char* text, std::size_t capacity);
