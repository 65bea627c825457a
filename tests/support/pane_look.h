#pragma once

// The colours of a tmux pane as the eye would see them: tmux's own rendering of the pane,
// replayed into a terminal emulator and read back cell by cell.

#include <initializer_list>
#include <memory>

#include "tests/support/emulated_terminal.h"
#include "tests/support/tmux_session.h"

std::unique_ptr<EmulatedTerminal> CapturedCells(TmuxSession& tmux);

// How a stretch of a row should look: its ANSI colour (8-15 bright) or, on an 8-colour
// terminal, 0-7 and bold; always on black.
struct Look {
    int first_column;
    int last_column;
    int foreground;
    bool bold;
};

void ExpectLooks(const EmulatedTerminal& terminal, int row, std::initializer_list<Look> looks);
