#pragma once

// Brings a terminal up to date with the screen model: from what the terminal is known to show
// and what the model holds, the bytes that make the two alike, appended to one output buffer.

#include <cstddef>

#include "console/screen_cell.h"
#include "console/vt/presented_screen.h"
#include "console/vt/terminal_bytes.h"
#include "console/vt/terminal_caps.h"

void InvalidatePresentedScreen(PresentedScreen& shown);
// Appends to `out` the bytes that bring the terminal from `shown` to `cells` with the cursor at
// (cursor_column, cursor_row), and updates `shown` to match. The pen is left in `typing_colours`,
// the colours the next character written at the cursor takes (the terminal's default colours
// where the current colours are those), so that it costs only itself. A repaint from scratch (the
// first, and after anything else has used the terminal) also turns keypad-transmit mode on, so
// that the keys send the strings the terminal's description lists, and sets the visible cursor
// colour where the terminal takes one.
void PresentScreen(const ScreenCell cells[kScreenCellCount], int cursor_column, int cursor_row,
                   TextAttribute typing_colours, PresentedScreen& shown, const TerminalCaps& caps, OutputBuffer& out);
// Appends the bytes that give the terminal's own cursor colour back, reset the colours, show the
// cursor, end keypad-transmit mode and put the cursor on column 1 of `row`.
void PresentLeave(PresentedScreen& shown, const TerminalCaps& caps, int row, OutputBuffer& out);
// Appends a clear screen in the default colours and `message` from the top row, wrapped at plain
// spaces to the terminal's width (U+00A0 shows as a space that never breaks); rows beyond the
// terminal's are left out. Keypad-transmit mode is turned on here too, for the keys that wait.
void PresentMessage(PresentedScreen& shown, const TerminalCaps& caps, const char* message, OutputBuffer& out);
// The columns of a row of a message: one less than the terminal's where writing its last column
// would scroll.
int MessageWidth(const TerminalCaps& caps);
// The rows `message` takes when laid out as PresentMessage does.
int MessageRows(const TerminalCaps& caps, const char* message);
