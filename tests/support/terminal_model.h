#pragma once

// A VT-style terminal held in memory: it reads the bytes a program sends and keeps the grid of
// cells and the cursor they leave, so a test can compare what a terminal would show with what
// was meant. Anything it cannot read is listed, not guessed at.

#include <string>
#include <string_view>
#include <vector>

struct TerminalCell {
    char32_t character;
    int foreground;  // -1 default, 0-7 the SGR 30-37 colours, 8-15 the bright 90-97 ones
    int background;  // -1 default, 0-7
    bool bold;
    bool blink;
};

struct TerminalModel {
    int lines;
    int columns;
    bool auto_margin;        // am: writing the last column wraps
    bool newline_glitch;     // xenl: ... but only when the next character comes
    bool back_colour_erase;  // bce: erased cells take the current background
    std::vector<TerminalCell> cells;
    int cursor_column;  // from 0
    int cursor_row;
    bool wrap_pending;
    TerminalCell pen;
    bool cursor_visible;
    int scrolls;
    std::vector<std::string> unreadable;  // sequences the model does not know, as sent
};

TerminalModel MakeTerminalModel(int lines, int columns, bool auto_margin, bool newline_glitch, bool back_colour_erase);
void FeedTerminal(TerminalModel& terminal, std::string_view bytes);
// Column and row from 1.
const TerminalCell& TerminalCellAt(const TerminalModel& terminal, int column, int row);
