#pragma once

// Moving the cursor the cheapest way the terminal offers.

#include "console/terminal/colour_codes.h"
#include "console/terminal/presented_screen.h"
#include "console/terminal/terminal_bytes.h"
#include "console/terminal/terminal_caps.h"

// Appends the fewest bytes that take the cursor from where `shown` has it to (column, row), and
// records it there. Cells on the way may be written again when they already show, in the
// current pen, what they should.
void AppendCursorMotion(PresentedScreen& shown, int column, int row, const TerminalCaps& caps,
                        const ColourScheme& scheme, OutputBuffer& out);
