#include "console/keys/key_decoder.h"

#include <cstring>
#include <cuchar>
#include <cwchar>

// The decoder keeps no state beyond the bytes of the unfinished escape sequence: where it stands
// in the sequence is read back from those bytes on every call. A sequence longer than
// kKeyDecoderMaxSequence keeps its first bytes and, in the last slot, its latest byte, and is
// marked by pending_length = kKeyDecoderMaxSequence + 1; such a sequence never matches a key.
//
// A byte that cannot continue an unfinished sequence (a control code, Del, or a byte >= 0x80
// inside a control sequence) means the sequence was cut off: it is dropped and the byte is taken
// afresh, so Enter after a broken sequence is still Enter and an Esc starts a new sequence.
// Ctrl-\ and Ctrl-Z act wherever they arrive, as the terminal driver would raise their signals
// whatever came before.
//
// A lone Esc byte becomes the Esc key only at the wait: bytes arriving together are never a lone
// Esc. Terminals asked to tell keys apart (the kitty keyboard protocol) send Esc as `CSI 27 u`,
// which needs no wait, and no lone Esc at all: then nothing waits, an Esc byte starts a sequence
// whose rest a slow link may hold up, and only an Esc sent before the terminal took the request is
// the Esc key, as the Esc of the next key shows. The wait also ends an unfinished string, so
// Alt+Shift+P does not swallow the typing after it.
// Sequences from the terminal description are matched when a sequence ends by the usual rules.
//
// CR and LF are both Enter: LF is what the terminal driver made of CR before the terminal was
// taken over, what Ctrl-J and some keypads send. Terminals in newline mode (LNM, mode 20 in xterm's
// ctlseqs) and telnet clients (RFC 854's end of line) send CR LF for one Enter, so an LF straight
// after a CR in the same burst gives nothing.
//
// Text beyond ASCII comes as characters in the terminal's encoding. In UTF-8 a character is one
// key however its bytes are split across reads and however long the pause between them: a lead
// byte is never a character on its own, so no wait ends it, only a later byte that cannot
// continue it. A byte that cannot begin or continue one (a stray continuation byte such as 0x8F
// or 0x9B, an over-long or surrogate form) is one invalid character, U+FFFD, and a byte that cut
// a character short is then taken afresh. 8-bit C1 controls are never read as such: terminals
// send them only when asked (S8C1T in xterm's ctlseqs), and here 0x9B is text.
// In any other encoding the locale's own decoder (mbrtoc32, which is mbrtowc giving UTF-32)
// reads each character from its first byte >= 0x80 on, trail bytes in the ASCII range included
// (BIG5's and Shift_JIS's 0x5C, GB18030's digits), so no part of a character is ever taken for a
// key of its own. One the decoder cannot read, or cannot name in Unicode, is U+FFFD.
//
// Mouse reports, from a terminal an earlier program left reporting, are swallowed whole: the
// SGR form `CSI < ... M/m` (mode 1006) ends as any control sequence does, and the X10 form `CSI M` is
// followed by three fields, each one byte of any value or, under a UTF-8 reading, a two-byte
// UTF-8 character (the 1005 mode, for positions past 223); xterm's ctlseqs, "Mouse Tracking".

namespace {

constexpr std::uint8_t kEscapeByte = 0x1B;
constexpr std::uint8_t kBellByte = 0x07;
constexpr std::uint8_t kBreakByte = 0x1C;    // Ctrl-backslash
constexpr std::uint8_t kSuspendByte = 0x1A;  // Ctrl-Z
constexpr std::uint8_t kRuboutByte = 0x7F;
constexpr std::uint8_t kCarriageReturnByte = 0x0D;
constexpr std::uint8_t kLineFeedByte = 0x0A;
constexpr int kOverlongLength = kKeyDecoderMaxSequence + 1;
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
constexpr int kMouseReportFields = 3;  // after `CSI M`: button, column, row

struct KnownSequence {
    const char* after_escape;
    ConsoleKey key;
};

// The forms xterm-like, VT220, rxvt and Linux console terminals send, in both cursor-key modes (DECCKM):
// xterm's ctlseqs ("PC-Style Function Keys"), the VT220's Find/Select as CSI 1 ~ and CSI 4 ~ (the Linux
// console's Home and End, its terminfo.src entry), rxvt-unicode's CSI 7 ~ and CSI 8 ~ (9.30).
// The numeric keypad in application mode (DECKPAM) sends SS3 forms for its characters, as the VT220 did.
// clang-format off
constexpr KnownSequence kKnownSequences[] = {
    {"[D", Extended(kKeyLeft)},   {"[C", Extended(kKeyRight)},
    {"[H", Extended(kKeyHome)},   {"[F", Extended(kKeyEnd)},
    {"[1~", Extended(kKeyHome)},  {"[2~", Extended(kKeyInsert)},
    {"[3~", Extended(kKeyDelete)}, {"[4~", Extended(kKeyEnd)},
    {"[7~", Extended(kKeyHome)},  {"[8~", Extended(kKeyEnd)},
    // st 0.9 with the keypad numeric (no ESC =, as here): Del and Ins as the VT102 editing functions DCH
    // and IRM (ECMA-48 8.3.26, 7.2.10), from its config.def.h.
    {"[P", Extended(kKeyDelete)}, {"[4h", Extended(kKeyInsert)},
    {"OD", Extended(kKeyLeft)},   {"OC", Extended(kKeyRight)},
    {"OH", Extended(kKeyHome)},   {"OF", Extended(kKeyEnd)},
    {"OM", Ordinary(kKeyEnter)},
    {"Op", Ordinary('0')}, {"Oq", Ordinary('1')}, {"Or", Ordinary('2')}, {"Os", Ordinary('3')},
    {"Ot", Ordinary('4')}, {"Ou", Ordinary('5')}, {"Ov", Ordinary('6')}, {"Ow", Ordinary('7')},
    {"Ox", Ordinary('8')}, {"Oy", Ordinary('9')}, {"Oj", Ordinary('*')}, {"Ok", Ordinary('+')},
    {"Ol", Ordinary(',')}, {"Om", Ordinary('-')}, {"On", Ordinary('.')}, {"Oo", Ordinary('/')},
    {"OX", Ordinary('=')},
};
// clang-format on

// mlterm (3.9.0) and rxvt (rxvt-unicode 9.30) in the keypad's application mode: the NumLock-off keys
// send the forms above (ESC O w for Home, the key that is 7 with NumLock on) and the NumLock-on keys
// plain digits, so the forms are the editing keys. Begin, Up, Down and the paging keys (0) mean nothing
// here.
struct KeypadEditingForm {
    std::uint8_t final_byte;  // after ESC O
    std::uint8_t second_code;
};

constexpr KeypadEditingForm kKeypadEditingForms[] = {
    {'w', kKeyHome}, {'q', kKeyEnd}, {'t', kKeyLeft}, {'v', kKeyRight}, {'p', kKeyInsert}, {'n', kKeyDelete},
    {'u', 0},        {'x', 0},       {'r', 0},        {'y', 0},         {'s', 0},
};

enum class Phase {
    kIdle,
    kEscape,            // ESC
    kEscapeEscape,      // ESC ESC: Alt+Esc, or Alt before a control sequence
    kControlEntry,      // ESC [
    kLinuxFunctionKey,  // ESC [ [: the Linux console's F1-F5 (ESC [ [ A ..., its terminfo.src entry)
    kMouseReport,       // ESC [ M and up to two of its three bytes
    kControlBody,       // ESC [ with parameters or intermediates
    kSingleShift,       // ESC O, possibly with parameters
    kString,            // ESC P, ESC ], ESC _ or ESC ^ up to BEL (xterm's) or ESC backslash (ECMA-48 5.6)
    kStringEscape,      // a string whose latest byte is ESC
};

struct Output {
    ConsoleKey* keys;
    int count;
};

void Emit(Output& output, ConsoleKey key) {
    if (output.count < kKeyDecoderMaxOutput) output.keys[output.count++] = key;
}

bool IsStringIntroducer(std::uint8_t byte) { return byte == 'P' || byte == ']' || byte == '_' || byte == '^'; }
bool IsParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsContinuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }
// The lead byte of a two-byte UTF-8 character: what the 1005 mouse mode sends for values past 95
// (xterm's ctlseqs, "Extended coordinates").
bool IsTwoByteLead(std::uint8_t byte) { return byte >= 0xC2 && byte <= 0xDF; }

int KeptLength(const KeyDecoderState& decoder) {
    return decoder.pending_length > kKeyDecoderMaxSequence ? kKeyDecoderMaxSequence : decoder.pending_length;
}

bool HasAltPrefix(const KeyDecoderState& decoder) {
    return decoder.pending_length >= 2 && decoder.pending[1] == kEscapeByte;
}

Phase PendingPhase(const KeyDecoderState& decoder) {
    const int length = decoder.pending_length;
    if (length == 0) return Phase::kIdle;
    if (length == 1) return Phase::kEscape;
    const int introducer_at = HasAltPrefix(decoder) ? 2 : 1;
    if (length == introducer_at) return Phase::kEscapeEscape;
    const std::uint8_t introducer = decoder.pending[introducer_at];
    if (IsStringIntroducer(introducer)) {
        const bool ends_in_escape =
            length > introducer_at + 1 && decoder.pending[KeptLength(decoder) - 1] == kEscapeByte;
        return ends_in_escape ? Phase::kStringEscape : Phase::kString;
    }
    if (introducer == 'O') return Phase::kSingleShift;
    if (length == introducer_at + 1) return Phase::kControlEntry;
    if (decoder.pending[introducer_at + 1] == '[') return Phase::kLinuxFunctionKey;
    if (introducer == '[' && decoder.pending[introducer_at + 1] == 'M') return Phase::kMouseReport;
    return Phase::kControlBody;
}

void Keep(KeyDecoderState& decoder, std::uint8_t byte) {
    // Unsigned, so that the compiler sees the index is never below 0 either.
    if (static_cast<unsigned>(decoder.pending_length) < kKeyDecoderMaxSequence) {
        decoder.pending[decoder.pending_length++] = byte;
    } else {
        decoder.pending[kKeyDecoderMaxSequence - 1] = byte;
        decoder.pending_length = kOverlongLength;
    }
}

bool PendingEquals(const KeyDecoderState& decoder, const std::uint8_t* bytes, int length) {
    return decoder.pending_length == length &&
           std::memcmp(decoder.pending, bytes, static_cast<std::size_t>(length)) == 0;
}

// `CSI ... u` keys and the terminal's answers (csi_u_keys.h). An answer never comes with Alt, so
// an Esc just before one is the Esc key.
bool CompleteCsiUForm(KeyDecoderState& decoder, Output& output) {
    const int introducer_at = HasAltPrefix(decoder) ? 2 : 1;
    const int kept = KeptLength(decoder);
    if (kept < introducer_at + 2 || decoder.pending[introducer_at] != '[') return false;
    const CsiUReading reading = ReadCsiUSequence(decoder.pending + introducer_at + 1, kept - introducer_at - 2,
                                                 decoder.pending[kept - 1], decoder.pending_length == kept);
    if (!reading.recognised) return false;
    if (reading.reply != TerminalReply::kNone) {
        if (introducer_at == 2) Emit(output, Ordinary(kKeyEscape));
        decoder.reply = reading.reply;
    } else if (reading.has_key && introducer_at == 1) {
        Emit(output, reading.key);
    }
    decoder.pending_length = 0;
    return true;
}

// The sequence is whole: it gives its key, if it names one, and is gone either way.
void Complete(KeyDecoderState& decoder, Output& output) {
    if (CompleteCsiUForm(decoder, output)) return;
    const int keys_before = output.count;
    if (decoder.pending_length <= kKeyDecoderMaxSequence && !HasAltPrefix(decoder)) {
        bool found = false;
        // The terminal's own description goes first: it knows this terminal better than the defaults.
        for (int i = 0; i < decoder.extra_count && !found; ++i) {
            const KeyDecoderState::Extra& extra = decoder.extras[i];
            if (PendingEquals(decoder, extra.bytes, extra.length)) {
                Emit(output, Extended(extra.second_code));
                found = true;
            }
        }
        if (decoder.keypad_forms_are_editing_keys && !found && decoder.pending_length == 3 &&
            decoder.pending[1] == 'O') {
            for (const KeypadEditingForm& form : kKeypadEditingForms) {
                if (decoder.pending[2] != form.final_byte) continue;
                if (form.second_code != 0) Emit(output, Extended(form.second_code));
                found = true;
                break;
            }
        }
        for (const KnownSequence& known : kKnownSequences) {
            if (found) break;
            const int length = static_cast<int>(std::strlen(known.after_escape));
            if (decoder.pending_length == length + 1 &&
                std::memcmp(decoder.pending + 1, known.after_escape, static_cast<std::size_t>(length)) == 0) {
                Emit(output, known.key);
                found = true;
            }
        }
    }
    if (output.count == keys_before) decoder.ignored_key = true;
    decoder.pending_length = 0;
}

void EmitCharacter(KeyDecoderState& decoder, std::uint32_t code, Output& output) {
    // Alt with a character means nothing, as Alt with a letter does.
    if (!decoder.character_after_alt) Emit(output, Character(code));
    decoder.character_after_alt = false;
    decoder.continuations_left = 0;
    decoder.locale_character_open = false;
    decoder.locale_state = std::mbstate_t{};
}

// The Unicode value of a character the locale's decoder read; only a character beyond ASCII
// counts, so that no multibyte form stands for a control or a key.
std::uint32_t UnicodeValue(char32_t character) {
#ifdef __STDC_UTF_32__
    const std::uint32_t code = character;
    if (code >= 0x80 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) return code;
#else
    static_cast<void>(character);
#endif
    return kReplacementCharacter;
}

// Hands one byte to the locale's decoder. False when the byte cannot continue the character
// begun, which is then left behind as an invalid one and the byte is to be taken afresh.
bool TakeLocaleByte(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    const bool continuing = decoder.locale_character_open;
    const char text = static_cast<char>(byte);
    char32_t character = 0;
    const std::size_t read = std::mbrtoc32(&character, &text, 1, &decoder.locale_state);
    if (read == static_cast<std::size_t>(-2)) {
        decoder.locale_character_open = true;
        return true;
    }
    if (read == static_cast<std::size_t>(-1)) {
        EmitCharacter(decoder, kReplacementCharacter, output);
        return !continuing;
    }
    EmitCharacter(decoder, UnicodeValue(character), output);
    return true;
}

// A byte >= 0x80 outside any sequence: a whole character, or the lead byte of one.
void StartCharacter(KeyDecoderState& decoder, std::uint8_t byte, bool after_alt, Output& output) {
    decoder.character_after_alt = after_alt;
    if (!decoder.utf8) {
        decoder.locale_state = std::mbstate_t{};
        TakeLocaleByte(decoder, byte, output);
        return;
    }
    int continuations = -1;  // a byte no UTF-8 character starts with
    std::uint8_t lowest = 0x80, highest = 0xBF;
    if (IsTwoByteLead(byte)) {
        continuations = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuations = 2;
        if (byte == 0xE0) lowest = 0xA0;   // shorter forms are over-long
        if (byte == 0xED) highest = 0x9F;  // beyond are the surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuations = 3;
        if (byte == 0xF0) lowest = 0x90;
        if (byte == 0xF4) highest = 0x8F;  // beyond U+10FFFF
    }
    if (continuations < 0) {
        EmitCharacter(decoder, kReplacementCharacter, output);
        return;
    }
    decoder.character = byte & (0x3F >> continuations);
    decoder.continuations_left = continuations;
    decoder.next_lowest = lowest;
    decoder.next_highest = highest;
}

// Takes a byte while a UTF-8 character is unfinished; false when the byte does not continue it,
// which leaves the cut-off character behind as an invalid one.
bool ContinueCharacter(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    if (byte < decoder.next_lowest || byte > decoder.next_highest) {
        EmitCharacter(decoder, kReplacementCharacter, output);
        return false;
    }
    decoder.character = (decoder.character << 6) | (byte & 0x3F);
    decoder.next_lowest = 0x80;
    decoder.next_highest = 0xBF;
    if (--decoder.continuations_left == 0) EmitCharacter(decoder, decoder.character, output);
    return true;
}

void TakeFresh(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    // NUL would read as the first code of an extended key.
    if (byte == 0) return;
    if (byte >= 0x80) {
        StartCharacter(decoder, byte, false, output);
        return;
    }
    if (byte == kEscapeByte) {
        decoder.pending[0] = kEscapeByte;
        decoder.pending_length = 1;
    } else if (byte == kBreakByte) {
        Emit(output, {ConsoleKeyKind::kBreak, 0});
    } else if (byte == kSuspendByte) {
        Emit(output, {ConsoleKeyKind::kSuspend, 0});
    } else if (byte == kRuboutByte) {
        Emit(output, Ordinary(kKeyBackspace));
    } else if (byte == kLineFeedByte) {
        Emit(output, Ordinary(kKeyEnter));
    } else {
        Emit(output, Ordinary(byte));
    }
}

void TakeAfterEscape(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    if (byte >= 0x80) {
        decoder.pending_length = 0;
        StartCharacter(decoder, byte, true, output);
        return;
    }
    Keep(decoder, byte);
    const bool opens_longer = byte == '[' || byte == 'O' || byte == kEscapeByte || IsStringIntroducer(byte);
    // Anything else is Alt with one key: Alt+letter, Alt+Enter, Alt+Backspace.
    if (!opens_longer) Complete(decoder, output);
}

void TakeInControlSequence(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    if (IsParameterOrIntermediate(byte)) {
        Keep(decoder, byte);
    } else if (IsFinal(byte)) {
        Keep(decoder, byte);
        Complete(decoder, output);
    } else {
        decoder.pending_length = 0;
        TakeFresh(decoder, byte, output);
    }
}

// What a mouse report's bytes after `CSI M` come to: the fields complete, and whether the last
// byte is a two-byte lead whose field may go on.
struct MouseFields {
    int complete;
    bool lead_open;
};

MouseFields ReadMouseFields(const KeyDecoderState& decoder) {
    const int start = HasAltPrefix(decoder) ? 4 : 3;
    MouseFields fields{0, false};
    for (int i = start; i < decoder.pending_length; ++i) {
        if (decoder.utf8 && IsTwoByteLead(decoder.pending[i])) {
            if (i + 1 == decoder.pending_length) {
                fields.lead_open = true;
                break;
            }
            if (IsContinuation(decoder.pending[i + 1])) ++i;
        }
        ++fields.complete;
    }
    return fields;
}

void TakeInMouseReport(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    const MouseFields fields = ReadMouseFields(decoder);
    // A lead byte that this byte does not continue was a field of its own, as in the X10 form.
    if (fields.lead_open && !IsContinuation(byte) && fields.complete + 1 == kMouseReportFields) {
        decoder.pending_length = 0;
        TakeFresh(decoder, byte, output);
        return;
    }
    Keep(decoder, byte);
    const MouseFields now = ReadMouseFields(decoder);
    if (now.complete == kMouseReportFields) decoder.pending_length = 0;
}

void Take(KeyDecoderState& decoder, std::uint8_t byte, Output& output) {
    if (decoder.continuations_left > 0 && ContinueCharacter(decoder, byte, output)) return;
    if (decoder.locale_character_open && TakeLocaleByte(decoder, byte, output)) return;
    if (byte == kBreakByte || byte == kSuspendByte) {
        decoder.pending_length = 0;
        TakeFresh(decoder, byte, output);
        return;
    }
    switch (PendingPhase(decoder)) {
        case Phase::kIdle: TakeFresh(decoder, byte, output); break;
        case Phase::kEscape:
            if (byte == kEscapeByte && decoder.escape_never_alone) {
                // The first was sent alone, before the terminal told Esc apart; this one starts the next key.
                Emit(output, Ordinary(kKeyEscape));
                break;
            }
            TakeAfterEscape(decoder, byte, output);
            break;
        case Phase::kEscapeEscape:
            if (byte == '[' || byte == 'O') {
                Keep(decoder, byte);
            } else {
                // Alt+Esc with more behind it is dropped: the Esc key only ever comes from the wait.
                decoder.pending_length = 0;
                TakeFresh(decoder, byte, output);
            }
            break;
        case Phase::kControlEntry:
            if (byte == '[' || byte == 'M') {
                Keep(decoder, byte);
            } else {
                TakeInControlSequence(decoder, byte, output);
            }
            break;
        case Phase::kLinuxFunctionKey:
            if (byte >= 0x20 && byte <= 0x7E) {
                Keep(decoder, byte);
                Complete(decoder, output);
            } else {
                decoder.pending_length = 0;
                TakeFresh(decoder, byte, output);
            }
            break;
        case Phase::kMouseReport: TakeInMouseReport(decoder, byte, output); break;
        case Phase::kControlBody:
        case Phase::kSingleShift: TakeInControlSequence(decoder, byte, output); break;
        case Phase::kString:
            if (byte == kBellByte) {
                decoder.pending_length = 0;
            } else {
                Keep(decoder, byte);
            }
            break;
        case Phase::kStringEscape:
            if (byte == '\\') {
                decoder.pending_length = 0;
            } else {
                // An Esc that does not end the string starts the next sequence.
                decoder.pending_length = 1;
                TakeAfterEscape(decoder, byte, output);
            }
            break;
    }
}

}  // namespace

void KeyDecoder::Reset(bool utf8) {
    state_ = KeyDecoderState{};
    state_.utf8 = utf8;
}

void KeyDecoder::ReadKeypadFormsAsEditingKeys() { state_.keypad_forms_are_editing_keys = true; }

void KeyDecoder::SetEscapeNeverAlone(bool on) { state_.escape_never_alone = on; }

void KeyDecoder::Discard() {
    state_.pending_length = 0;
    state_.continuations_left = 0;
    state_.locale_character_open = false;
    state_.locale_state = std::mbstate_t{};
    state_.character_after_alt = false;
    state_.after_carriage_return = false;
    state_.reply = TerminalReply::kNone;
}

void KeyDecoder::AddSequence(const char* sequence, std::uint8_t second_code) {
    if (sequence == nullptr || state_.extra_count >= kKeyDecoderMaxExtraSequences) return;
    // Only keys the console hands on as extended keys; anything else would reach the form as a
    // code it does not expect.
    if (!IsExtendedSecondCode(second_code)) return;
    int length = 0;
    while (length <= kKeyDecoderMaxSequence && sequence[length] != '\0') ++length;
    // A lone Esc is the Esc key, never a sequence.
    if (length < 2 || length > kKeyDecoderMaxSequence || sequence[0] != '\x1b') return;
    KeyDecoderState::Extra& extra = state_.extras[state_.extra_count++];
    std::memcpy(extra.bytes, sequence, static_cast<std::size_t>(length));
    extra.length = length;
    extra.second_code = second_code;
}

int KeyDecoder::Feed(std::uint8_t byte, ConsoleKey out[kKeyDecoderMaxOutput]) {
    Output output{out, 0};
    const bool second_half_of_enter = byte == kLineFeedByte && state_.after_carriage_return;
    if (!second_half_of_enter) Take(state_, byte, output);
    state_.after_carriage_return = byte == kCarriageReturnByte && output.count > 0;
    return output.count;
}

void KeyDecoder::LineQuiet() { state_.after_carriage_return = false; }

bool KeyDecoder::Waiting() const { return state_.pending_length > 0 && !state_.escape_never_alone; }

std::span<const std::uint8_t> KeyDecoder::Pending() const {
    if (state_.pending_length > kKeyDecoderMaxSequence) return {};
    return {state_.pending, static_cast<std::size_t>(state_.pending_length)};
}

TerminalReply KeyDecoder::TakeReply() {
    const TerminalReply reply = state_.reply;
    state_.reply = TerminalReply::kNone;
    return reply;
}

int KeyDecoder::Timeout(ConsoleKey out[kKeyDecoderMaxOutput]) {
    Output output{out, 0};
    const Phase phase = PendingPhase(state_);
    if (phase == Phase::kEscape || phase == Phase::kEscapeEscape) Emit(output, Ordinary(kKeyEscape));
    state_.pending_length = 0;
    return output.count;
}

int KeyDecoder::DescribedSequenceCount() const { return state_.extra_count; }

bool KeyDecoder::TakeIgnoredKey() {
    const bool ignored = state_.ignored_key;
    state_.ignored_key = false;
    return ignored;
}
