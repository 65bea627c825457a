#pragma once

// What the terminal shows, as far as the program knows.

#include "console/screen_cell.h"
#include "console/vt/pen.h"

struct PresentedScreen {
    bool valid;                           // false: unknown; the next present clears and repaints
    ScreenCell cells[kScreenCellCount];   // meaningful only while valid
    bool cell_default[kScreenCellCount];  // cell shows in the terminal's default colours
    int cursor_column;                    // 1-based; 0 when unknown
    int cursor_row;
    Pen pen;  // what the terminal draws its next characters in

    // The cursor has the visible colour, not the terminal's own.
    bool cursor_coloured;
};
