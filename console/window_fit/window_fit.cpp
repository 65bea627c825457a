/*
 * Works out from the cells and the cursor how many rows the form takes, and words the request
 * shown when the window is too small. WindowFits and FittingSizeRequest both rely on RowsNeeded,
 * so the size asked for is the size that passes the test.
 */
#include "console/window_fit/window_fit.h"

#include <cstdint>
#include <cstdio>

#include "console/window_fit/message_layout.h"

int ParkingRow(const ScreenCell cells[kScreenCellCount]) {
    // From the bottom up, so the first cell that shows something settles the row; a space, 0 and
    // 0xFF count as blank whatever their attribute.
    for (int row = kScreenRows; row >= 1; --row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::uint8_t character = cells[ScreenCellIndex(column, row)].character;
            if (character != ' ' && character != 0 && character != 0xFF) return row + 1;
        }
    }
    return 1;
}

int RowsNeeded(const ConsoleView& view) {
    const int parking_row = ParkingRow(view.cells);
    const int row = view.row > parking_row ? view.row : parking_row;
    // Text on the last row puts the parking row one past the screen, hence the cap. Text down to
    // row 10 with the cursor on row 5 gives 11.
    return row < kScreenRows ? row : kScreenRows;
}

bool WindowFits(const ConsoleView& view, WindowSize window) {
    return window.lines >= RowsNeeded(view) && window.columns >= kScreenColumns;
}

const char* SmallWindowEnding(int status) { return status == kBreakExitStatus ? "^C" : ""; }

SizeRequest FullSizeRequest(int rows_needed, WindowSize window) {
    SizeRequest request;
    std::snprintf(request.text, sizeof request.text,
                  "Please make this window at least %d\u00a0x\u00a0%d (it\u00a0is\u00a0%d\u00a0x\u00a0%d\u00a0now); "
                  "Esc\u00a0quits. Or run zarnapp\u00a0--accessible for plain lines.",
                  kScreenColumns, rows_needed, window.columns, window.lines);
    return request;
}

SizeRequest ShortSizeRequest(int rows_needed, WindowSize window) {
    SizeRequest request;
    std::snprintf(request.text, sizeof request.text, "Need %d\u00a0x\u00a0%d, not %d\u00a0x\u00a0%d. Esc\u00a0quits.",
                  kScreenColumns, rows_needed, window.columns, window.lines);
    return request;
}

SizeRequest FittingSizeRequest(const ConsoleView& view, WindowSize window, int text_width) {
    const SizeRequest request = FullSizeRequest(RowsNeeded(view), window);
    // A null callback makes this a count of rows only; the short request is not measured in turn.
    if (LayOutMessage(request.text, text_width, nullptr, nullptr) <= window.lines) return request;
    return ShortSizeRequest(RowsNeeded(view), window);
}
