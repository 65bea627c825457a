/*
 * Works out the rows the form needs in a console window and words the request to enlarge it, in a
 * shorter sentence when the first would take more rows than the window has.
 */
#include "console/windows/window_fit.h"

#include <cstdio>
#include <cstring>

int WindowParkingRow(const ScreenCell cells[kScreenCellCount]) {
    for (int row = kScreenRows; row >= 1; --row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::uint8_t character = cells[ScreenCellIndex(column, row)].character;
            if (character != ' ' && character != 0 && character != 0xFF) return row + 1;
        }
    }
    return 1;
}

int WindowRowsNeeded(int cursor_row, int parking_row) {
    const int row = cursor_row > parking_row ? cursor_row : parking_row;
    // The parking row can be one past the last row, hence the cap.
    return row < kScreenRows ? row : kScreenRows;
}

void FormatSizeRequest(int columns, int lines, int rows_needed, char* text, std::size_t capacity) {
    std::snprintf(text, capacity, "Please make this window at least %d x %d (it is %d x %d now); Esc quits.",
                  kScreenColumns, rows_needed, columns, lines);
    const int length = static_cast<int>(std::strlen(text));
    // Rounds up to whole rows, one byte to a column in ASCII: 70 characters at 40 columns give (70
    // + 39) / 40 = 2. Testing `columns` first avoids a division by zero.
    if (columns > 0 && (length + columns - 1) / columns > lines) {
        std::snprintf(text, capacity, "Need %d x %d, not %d x %d. Esc quits.", kScreenColumns, rows_needed, columns,
                      lines);
    }
}
