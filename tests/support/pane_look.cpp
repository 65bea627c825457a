/*
 * Turns tmux's capture of a pane into cells and checks how they look. The capture is replayed into
 * a new emulated terminal, which the caller owns, and stretches of its rows are then compared cell
 * by cell.
 */
#include "tests/support/pane_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

std::unique_ptr<EmulatedTerminal> CapturedCells(TmuxSession& tmux) {
    std::string bytes;
    // In a terminal a bare line feed moves down and keeps the column, so each one gets a carriage
    // return.
    for (char c : tmux.Capture(true)) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // A row more than the capture has, so its last line end scrolls nothing away.
    const int rows = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    auto terminal = std::make_unique<EmulatedTerminal>(rows, 80);
    terminal->Feed(bytes);
    return terminal;
}

void ExpectLooks(const EmulatedTerminal& terminal, int row, std::initializer_list<Look> looks) {
    for (const Look& look : looks) {
        // Both ends belong to the stretch: 3 to 5 checks three cells.
        for (int column = look.first_column; column <= look.last_column; ++column) {
            const EmulatedCell cell = terminal.CellAt(column, row);
            EXPECT_EQ(cell.foreground, look.foreground) << "row " << row << " column " << column;
            EXPECT_EQ(cell.bold, look.bold) << "row " << row << " column " << column;
            EXPECT_EQ(cell.background, 0) << "row " << row << " column " << column;
        }
    }
}
