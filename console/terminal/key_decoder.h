#pragma once

// Turns the bytes a terminal sends into console keys, one byte at a time, with no terminal and
// no clock: the caller owns the 50 ms wait that tells a lone Esc from the start of a sequence.

#include <cstddef>
#include <cstdint>

#include "console/console_key.h"
#include "console/terminal/csi_u_keys.h"

inline constexpr int kKeyDecoderMaxSequence = 32;
inline constexpr int kKeyDecoderMaxExtraSequences = 16;
// The most keys a single KeyDecoderFeed or KeyDecoderTimeout call produces.
inline constexpr int kKeyDecoderMaxOutput = 4;

struct KeyDecoder {
    std::uint8_t pending[kKeyDecoderMaxSequence];
    int pending_length;
    // Sequences the terminal's own description names (terminfo), beyond the built-in forms.
    struct Extra {
        std::uint8_t bytes[kKeyDecoderMaxSequence];
        int length;
        std::uint8_t second_code;
    } extras[kKeyDecoderMaxExtraSequences];
    int extra_count;
    // The last byte was a CR: an LF right behind it in the same burst is the same Enter.
    bool after_carriage_return;
    TerminalReply reply;  // the answer the latest byte completed
};

void KeyDecoderInit(KeyDecoder& decoder);
// Adds a key sequence from the terminal description; ignored unless it starts with Esc and fits.
void KeyDecoderAddSequence(KeyDecoder& decoder, const char* sequence, std::uint8_t second_code);
// Takes one byte; writes the keys it completes to `out` and returns how many.
int KeyDecoderFeed(KeyDecoder& decoder, std::uint8_t byte, ConsoleKey out[kKeyDecoderMaxOutput]);
// The terminal has gone quiet (nothing more was waiting to be read): the burst is over, so an LF
// that comes later is an Enter of its own even right after a CR.
void KeyDecoderLineQuiet(KeyDecoder& decoder);
// True while the bytes taken so far end inside an escape sequence.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
// The terminal's answer to a query that the latest fed byte completed, if any; taken once.
TerminalReply KeyDecoderTakeReply(KeyDecoder& decoder);
// No more bytes came within the wait: a lone Esc becomes the Esc key, a cut-off sequence is dropped.
int KeyDecoderTimeout(KeyDecoder& decoder, ConsoleKey out[kKeyDecoderMaxOutput]);
