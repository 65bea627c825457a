/*
 * Finds the rows that differ from what was last recorded, as one band, then converts the band's
 * cells and records them in `shown`. The recording comes before the caller's write, so a caller
 * that does not write the band has to clear `shown.valid`.
 */
#include "console/windows/legacy_cells.h"

#include "console/vt/cp437.h"

std::uint16_t ConsoleAttributeOf(TextAttribute attribute) { return attribute & 0x7F; }

LegacyWrite PlanLegacyWrite(const ScreenCell cells[kScreenCellCount], int window_columns, int window_rows,
                            LegacyScreen& shown, LegacyCell out[kScreenCellCount]) {
    const int columns = window_columns < kScreenColumns ? window_columns : kScreenColumns;
    const int rows = window_rows < kScreenRows ? window_rows : kScreenRows;
    LegacyWrite write{1, 0, columns};
    for (int row = 1; row <= rows; ++row) {
        bool differs = !shown.valid;
        for (int column = 1; column <= columns && !differs; ++column) {
            const int index = ScreenCellIndex(column, row);
            differs = cells[index].character != shown.cells[index].character ||
                      cells[index].attribute != shown.cells[index].attribute;
        }
        if (!differs) continue;
        if (write.last_row < write.first_row) write.first_row = row;
        write.last_row = row;
    }
    // Unchanged rows inside the band go too, as it is one rectangle: if rows 3 and 7 differ, 3 to
    // 7 are all written.
    for (int row = write.first_row; row <= write.last_row; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const ScreenCell cell = cells[ScreenCellIndex(column, row)];
            out[(row - write.first_row) * columns + (column - 1)] = {Cp437ToUnicode(cell.character),
                                                                     ConsoleAttributeOf(cell.attribute)};
            shown.cells[ScreenCellIndex(column, row)] = cell;
        }
    }
    // Cells outside the window were not recorded, so `valid` must be cleared before planning for a
    // larger one.
    shown.valid = true;
    return write;
}
