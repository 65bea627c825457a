#pragma once

// Whether the terminal is asked to tell Esc apart from the start of a key's sequence: the
// progressive keyboard enhancement protocol, flag 1 ("disambiguate escape codes"), as the kitty
// keyboard protocol's document defines it. The query goes out once, without waiting for its answer; a
// terminal that reports its flags before its device attributes gets the flag pushed (the document's
// "Detection of support"), and popped again whenever the terminal is given back. Each step returns
// the bytes to send, "" for none.

#include <cstdint>

#include "console/keys/csi_u_keys.h"

inline constexpr char kKeyboardQuery[] = "\x1b[?u\x1b[c";
inline constexpr char kKeyboardPush[] = "\x1b[>1u";
inline constexpr char kKeyboardPop[] = "\x1b[<u";

class KeyboardProtocol {
public:
    // Just before the first frame: the query, once.
    const char* Start();
    // An answer the key decoder found in the input.
    const char* OnReply(TerminalReply reply);
    // Before the shell gets the terminal for a while (suspend), and back (resume).
    const char* Suspend();
    const char* Resume();
    // Before the terminal is given back at the end; nothing is pushed after it.
    const char* Leave();
    // True while an answer to the query may still come.
    bool AwaitingAnswer() const;
    // True while the terminal tells Esc apart: it then sends no lone Esc byte, so an Esc byte always
    // starts a sequence, however long the rest of it takes to come.
    bool InForce() const;
    // True once the query has gone out.
    bool Asked() const;

private:
    bool asked_ = false;     // the query has gone out
    bool answered_ = false;  // the device attributes have come: the terminal will say nothing more
    bool speaks_ = false;    // it reported its keyboard flags before them
    bool pushed_ = false;    // our flag is on the terminal's stack now
    bool leaving_ = false;   // the terminal is being given back for good
};

// Whether `bytes`, an unfinished escape sequence, may be the start of an answer to the query (an
// Esc key just before it included): while the answer is awaited, such bytes wait for the rest.
bool KeyboardAnswerMayStartWith(const std::uint8_t* bytes, int length);
