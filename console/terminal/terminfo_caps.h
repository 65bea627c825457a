#pragma once

// The capability record of a Unix terminal, read from its terminfo description.

#include "console/vt/terminal_caps.h"

// Reads the capabilities of the description loaded for the terminal named `term` (setupterm must
// have succeeded, for `term` or for the description standing in for it); `xterm_like` goes by the
// name, and so does the cursor colour where the description is silent on it (`colorfgbg`: the
// COLORFGBG variable rxvt sets, or null). `utf8` and the size are filled in by the caller.
TerminalCaps ReadTerminalCaps(const char* term, const char* colorfgbg = nullptr);
