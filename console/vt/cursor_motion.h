#pragma once

// Moving the cursor the cheapest way the terminal offers.

#include "console/vt/colour_codes.h"
#include "console/vt/presented_screen.h"
#include "console/vt/terminal_bytes.h"
#include "console/vt/terminal_caps.h"

// Appends the fewest bytes that take the cursor from where `shown` has it to (column, row), and
// records it there. Cells on the way may be written again when they already show, in the
// current pen, what they should.
void AppendCursorMotion(PresentedScreen& shown, int column, int row, const TerminalCaps& caps,
                        const ColourScheme& scheme, OutputBuffer& out);
