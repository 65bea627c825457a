#pragma once

// The keys a terminal sends as `CSI code ; modifiers u` once asked to tell them apart, read as
// the bytes the same key sends without that request, so that each keeps its present meaning;
// and the terminal's two answers to the keyboard query that the key decoder must swallow.

#include <cstdint>

#include "console/console_key.h"

enum class TerminalReply : std::uint8_t {
    kNone,
    kKeyboardFlags,     // CSI ? flags u: the terminal speaks the keyboard protocol
    kDeviceAttributes,  // CSI ? ... c: the primary device attributes (DA1, ECMA-48 8.3.24; xterm's ctlseqs)
};

struct CsiUReading {
    bool recognised;  // false: not a form read here; the decoder's other tables decide
    bool has_key;
    ConsoleKey key;
    TerminalReply reply;
};

// `parameters` are the bytes between `ESC [` and `final_byte`. `whole` is false when the
// decoder kept only part of a long sequence; a key is never read from such a part.
CsiUReading ReadCsiUSequence(const std::uint8_t* parameters, int length, std::uint8_t final_byte, bool whole);
