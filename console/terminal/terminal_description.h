#pragma once

// What the terminal named by $TERM is, from its terminfo description: its capabilities, and the
// editing keys it sends besides the forms every terminal sends.

#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_caps.h"

// Sets the locale, loads the description for the terminal on `output_fd` (or the one standing in
// for it), reads its capabilities into `caps` (the size is left to the caller) and gives
// `decoder`, afresh, the keys it names. Returns null, or a one-line reason why the terminal
// cannot be driven.
const char* LoadTerminalDescription(int output_fd, TerminalCaps& caps, KeyDecoder& decoder);
