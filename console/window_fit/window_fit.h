#pragma once

// Whether the form fits the window a device has, and the request it shows when it does not.

#include "console/console_device.h"
#include "console/screen_cell.h"

struct WindowSize {
    int columns;
    int lines;
};

// Below the last row that shows anything, so the shell's prompt never covers an answer; 1 when
// nothing shows. Can be one past the screen's last row.
int ParkingRow(const ScreenCell cells[kScreenCellCount]);
// The rows the form needs: down to its last row that shows anything, and the row below it
// where the cursor is left at the end (or the cursor's row, if lower); at most the screen's.
int RowsNeeded(const ConsoleView& view);
bool WindowFits(const ConsoleView& view, WindowSize window);

// What a window too small for the form shows on its first row when the run ends with `status`,
// in place of the form's last frame: the "^C" of a break, else nothing.
const char* SmallWindowEnding(int status);

// The request to make the window larger, or to run the line mode instead, in UTF-8. Its spaces
// that must not break are U+00A0, so that the sizes and the ways out stay whole when it is wrapped.
struct SizeRequest {
    char text[160];
};
SizeRequest FullSizeRequest(int rows_needed, WindowSize window);
// The same in fewer words, for a window too small to hold the full one.
SizeRequest ShortSizeRequest(int rows_needed, WindowSize window);
// The request a window too small for the form shows: the full one, or the short one where the
// full one, laid out in rows of `text_width` columns (console/window_fit/message_layout.h), needs more rows
// than the window has.
SizeRequest FittingSizeRequest(const ConsoleView& view, WindowSize window, int text_width);
