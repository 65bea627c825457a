#pragma once

// The console of a Windows without virtual-terminal sequences: cells written straight into its
// screen buffer (WriteConsoleOutputW), each as a UTF-16 character and the console's attribute.

#include <cstdint>

#include "console/screen_cell.h"

// A CHAR_INFO as WriteConsoleOutputW takes it.
struct LegacyCell {
    char16_t character;
    std::uint16_t attributes;
};

// The console's attribute has the PC's layout (blue, green, red, intensity; the same four for
// the background: FOREGROUND_BLUE 0x01 to BACKGROUND_INTENSITY 0x80, Microsoft's CHAR_INFO page);
// the PC's blink bit would be a bright background there, so it is dropped.
std::uint16_t ConsoleAttributeOf(TextAttribute attribute);

// What the console's buffer holds of the form, as far as this device knows.
struct LegacyScreen {
    bool valid = false;
    ScreenCell cells[kScreenCellCount]{};
};

// The rows to write: `first_row` to `last_row` (1-based), `columns` wide; none when count is 0.
struct LegacyWrite {
    int first_row;
    int last_row;
    int columns;
    int Rows() const { return last_row >= first_row ? last_row - first_row + 1 : 0; }
};

// Fills `out` (row-major, `columns` to a row) with the band of rows that differ from `shown`
// within a window of the given size, and records them as shown.
LegacyWrite PlanLegacyWrite(const ScreenCell cells[kScreenCellCount], int window_columns, int window_rows,
                            LegacyScreen& shown, LegacyCell out[kScreenCellCount]);
