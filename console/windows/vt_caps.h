#pragma once

// The capabilities of a Windows console that takes virtual-terminal sequences (Windows 10 and
// later, Windows Terminal; Microsoft's "Console Virtual Terminal Sequences"): a fixed set, as no
// terminal description exists there.

#include "console/vt/terminal_caps.h"

// 16 colours, UTF-8 output (turned into UTF-16 on its way to the console), the given size.
TerminalCaps VirtualTerminalCaps(int columns, int lines);
