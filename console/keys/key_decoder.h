#pragma once

// Turns the bytes a terminal sends into console keys, one byte at a time, with no terminal and
// no clock: the caller owns the 50 ms wait that tells a lone Esc from the start of a sequence.

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <span>

#include "console/console_key.h"
#include "console/keys/csi_u_keys.h"

inline constexpr int kKeyDecoderMaxSequence = 32;
inline constexpr int kKeyDecoderMaxExtraSequences = 16;
// The most keys a single KeyDecoder::Feed or Timeout call produces.
inline constexpr int kKeyDecoderMaxOutput = 4;

// What the decoder holds between bytes: a plain record, since it is the private state of
// KeyDecoder alone, which the decoder's file-local steps in key_decoder.cpp work on.
struct KeyDecoderState {
    std::uint8_t pending[kKeyDecoderMaxSequence];
    int pending_length;
    // Sequences the terminal's own description names (terminfo), beyond the built-in forms.
    struct Extra {
        std::uint8_t bytes[kKeyDecoderMaxSequence];
        int length;
        std::uint8_t second_code;
    } extras[kKeyDecoderMaxExtraSequences];
    int extra_count;
    // The keypad's application-mode forms (ESC O w ...) are the NumLock-off editing keys, not digits.
    bool keypad_forms_are_editing_keys;
    // The terminal tells Esc apart (the keyboard protocol): no key sends a lone Esc byte.
    bool escape_never_alone;
    // The last byte was a CR: an LF right behind it in the same burst is the same Enter.
    bool after_carriage_return;
    // The terminal sends UTF-8; otherwise it sends the locale's own character set, which the
    // locale's decoder (mbrtoc32) reads.
    bool utf8;
    // A UTF-8 character begun and not yet whole: the bits so far, the continuation bytes still to
    // come, the range the next one must lie in, and whether Alt came before it.
    std::uint32_t character;
    int continuations_left;
    std::uint8_t next_lowest;
    std::uint8_t next_highest;
    bool character_after_alt;
    // A character of the locale's set begun and not yet whole, and its decoder's state.
    bool locale_character_open;
    std::mbstate_t locale_state;
    TerminalReply reply;  // the answer the latest byte completed
    bool ignored_key;     // a whole key sequence came that stands for no key here
};

// Keeps the state between bytes to itself: an unfinished sequence or character, the extra
// sequences, the setup. Reset before use.
class KeyDecoder {
public:
    // `utf8`: the terminal's encoding is UTF-8; otherwise that of the locale's LC_CTYPE, which must
    // stay as it is while the decoder is used (see KeyDecoderState::utf8).
    void Reset(bool utf8);
    // The terminal is left in the keypad's application mode and sends its forms only for the
    // NumLock-off keys: ESC O w is Home, ESC O n Del, ESC O p Ins ... (see TerminalCaps).
    void ReadKeypadFormsAsEditingKeys();
    // The terminal has been asked to tell Esc apart (on) or no longer is (off). While on, an Esc byte
    // always starts a sequence and waits for its rest however long it takes, and one that another
    // Esc byte follows was sent alone before the terminal took the request: the Esc key.
    void SetEscapeNeverAlone(bool on);
    // Throws away an unfinished sequence or character, keeping the decoder's setup.
    void Discard();
    // Adds a key sequence from the terminal description; ignored unless it starts with Esc and fits.
    void AddSequence(const char* sequence, std::uint8_t second_code);
    // Takes one byte; writes the keys it completes to `out` and returns how many.
    int Feed(std::uint8_t byte, ConsoleKey out[kKeyDecoderMaxOutput]);
    // The terminal has gone quiet (nothing more was waiting to be read): the burst is over, so an LF
    // that comes later is an Enter of its own even right after a CR.
    void LineQuiet();
    // True while the bytes taken so far end inside an escape sequence, which the wait may end. A
    // character begun waits for the rest as long as it takes, and is never waiting in this sense;
    // nor is a sequence while Esc is never alone.
    bool Waiting() const;
    // The bytes of the unfinished sequence taken so far; none once it has outgrown what is kept.
    std::span<const std::uint8_t> Pending() const;
    // The terminal's answer to a query that the latest fed byte completed, if any; taken once.
    TerminalReply TakeReply();
    // No more bytes came within the wait: a lone Esc becomes the Esc key, a cut-off sequence is
    // dropped; a character begun is left to wait for the rest.
    int Timeout(ConsoleKey out[kKeyDecoderMaxOutput]);
    // How many sequences from the terminal description were taken (AddSequence).
    int DescribedSequenceCount() const;
    // Whether a whole key sequence has come since the last call that stands for no key here (Up,
    // Down, a function key, Alt with a letter), so that a device may say it did nothing.
    bool TakeIgnoredKey();

private:
    KeyDecoderState state_{};
};
