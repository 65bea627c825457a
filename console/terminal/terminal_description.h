#pragma once

// What the terminal named by $TERM is, from its terminfo description: its capabilities, and the
// editing keys it sends besides the forms every terminal sends.

#include "console/keys/key_decoder.h"
#include "console/vt/terminal_caps.h"

// Sets the locale, loads the description for the terminal on `output_fd` (or the one standing in
// for it), reads its capabilities into `caps` (the size is left to the caller) and gives
// `decoder`, afresh, the keys it names. Returns null, or a one-line reason why the terminal
// cannot be driven.
const char* LoadTerminalDescription(int output_fd, TerminalCaps& caps, KeyDecoder& decoder);
// Whether the terminal's input is read as UTF-8 in a locale whose character set is `codeset`:
// in UTF-8, and in the C locale (ASCII), which an ssh session gets when the client sends no
// locale, where a byte past ASCII can only be the terminal's own UTF-8.
bool ReadsInputAsUtf8(const char* codeset);
