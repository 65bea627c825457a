#pragma once

// Answers that come one a line (from a file or a pipe), turned into the keys that type them, so
// that each goes through the field editor as typed: its characters, then Enter at the line's end.

#include <cstdint>

#include "console/console_key.h"
#include "console/keys/key_decoder.h"

// The most keys one byte, or the end of the input, gives.
inline constexpr int kAnswerLineMaxKeys = kKeyDecoderMaxOutput + 1;

class AnswerLines {
public:
    // `utf8`: bytes beyond ASCII are UTF-8 (see KeyDecoder).
    void Reset(bool utf8);
    // Takes the next byte of the input; writes the keys it completes to `keys` and returns how
    // many. An answer is text: the control codes in a line (a CR before its LF, a tab, Esc) type
    // nothing.
    int Feed(std::uint8_t byte, ConsoleKey keys[kAnswerLineMaxKeys]);
    // At the end of the input: a last line without its line end is an answer all the same.
    int End(ConsoleKey keys[kAnswerLineMaxKeys]);

private:
    KeyDecoder decoder_;      // characters beyond ASCII, in UTF-8 where the locale reads it
    bool line_open_ = false;  // a line has begun and its end has not come
};
