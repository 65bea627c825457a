#include "console/keys/csi_u_keys.h"

// With "disambiguate escape codes" on, a terminal sends Esc, Ctrl+key, Alt+key, Ctrl+Alt+key and
// every keypad key as `CSI code[:alternates] ; modifiers[:event] ; text u` (the kitty keyboard
// protocol, sw.kovidgoyal.net/kitty/keyboard-protocol: "Disambiguate escape codes"; its tables below
// too). Each is read as the bytes the same key sends without the request (the terminal's legacy
// encoding), and those bytes as the key decoder reads them: Ctrl+C is code 3, Ctrl+\ and Ctrl+4 the
// break key, Alt+letter nothing, and a key the legacy encoding itself sends as `CSI u` nothing as well.

namespace {

constexpr std::uint32_t kShift = 1, kAlt = 2, kCtrl = 4, kSuper = 8, kHyper = 16, kMeta = 32;
constexpr std::uint32_t kLocks = 64 | 128;  // Caps Lock and Num Lock change no key's meaning here
constexpr std::uint32_t kReleaseEvent = 3;
constexpr std::uint32_t kNumberCap = 0xFFFFFF;

// The bytes Ctrl gives with the keys it changes; a letter gives its position in the alphabet. The
// protocol's "Legacy ctrl mapping of ASCII keys".
struct CtrlByte {
    char key;
    std::uint8_t byte;
};

constexpr CtrlByte kCtrlBytes[] = {
    {' ', 0},   {'/', 31}, {'2', 0},  {'3', 27},  {'4', 28}, {'5', 29}, {'6', 30}, {'7', 31}, {'8', 127},
    {'?', 127}, {'@', 0},  {'[', 27}, {'\\', 28}, {']', 29}, {'^', 30}, {'_', 31}, {'~', 30},
};

// The keys the legacy encoding sends as bytes with Ctrl and with Alt ("Legacy text keys"); others then
// send `CSI u`.
constexpr char kLegacyTextKeys[] = "`-=[]\\;',./ ";

// The keypad's keys (KP_0 57399 to KP_BEGIN 57427, "Functional key definitions") as their
// main-keyboard equivalents: a character (Enter as 13), or an extended key, which counts only
// unmodified since modified cursor keys mean nothing today.
struct KeypadKey {
    std::uint32_t code;
    std::uint8_t character;  // 0: an extended key, or nothing
    std::uint8_t extended;   // 0: nothing
};

// clang-format off
constexpr KeypadKey kKeypadKeys[] = {
    {57399, '0', 0}, {57400, '1', 0}, {57401, '2', 0}, {57402, '3', 0}, {57403, '4', 0},
    {57404, '5', 0}, {57405, '6', 0}, {57406, '7', 0}, {57407, '8', 0}, {57408, '9', 0},
    {57409, '.', 0}, {57410, '/', 0}, {57411, '*', 0}, {57412, '-', 0}, {57413, '+', 0},
    {57414, 13, 0},  {57415, '=', 0}, {57416, ',', 0},
    {57417, 0, kKeyLeft},   {57418, 0, kKeyRight}, {57419, 0, 0},        {57420, 0, 0},  // arrows
    {57421, 0, 0},          {57422, 0, 0},                                              // paging
    {57423, 0, kKeyHome},   {57424, 0, kKeyEnd},   {57425, 0, kKeyInsert}, {57426, 0, kKeyDelete},
    {57427, 0, 0},                                                                      // Begin
};
// clang-format on

constexpr std::uint32_t kEscapeCode = 27, kEnterCode = 13, kTabCode = 9, kBackspaceCode = 127;

struct Meaning {
    bool has_key;
    ConsoleKey key;
};

constexpr Meaning kNothing{false, {}};
constexpr Meaning Key(ConsoleKey key) { return {true, key}; }

bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
bool IsLetter(std::uint32_t code) { return code >= 'a' && code <= 'z'; }

bool IsLegacyTextKey(std::uint32_t code) {
    if (IsLetter(code) || (code >= '0' && code <= '9')) return true;
    for (const char* key = kLegacyTextKeys; *key != '\0'; ++key) {
        if (static_cast<std::uint32_t>(*key) == code) return true;
    }
    return false;
}

std::uint8_t WithCtrl(std::uint32_t code) {
    if (IsLetter(code)) return static_cast<std::uint8_t>(code - 'a' + 1);
    for (const CtrlByte& entry : kCtrlBytes) {
        if (static_cast<std::uint32_t>(entry.key) == code) return entry.byte;
    }
    return static_cast<std::uint8_t>(code);
}

// A byte as the decoder takes it outside any sequence.
Meaning ByteMeaning(std::uint8_t byte) {
    switch (byte) {
        case 0: return kNothing;
        case 0x1A: return Key({ConsoleKeyKind::kSuspend, 0});
        case 0x1B: return Key(Ordinary(kKeyEscape));
        case 0x1C: return Key({ConsoleKeyKind::kBreak, 0});
        case 0x7F: return Key(Ordinary(kKeyBackspace));
        default: return byte < 0x80 ? Key(Ordinary(byte)) : kNothing;
    }
}

// After Alt's Esc the decoder lets only the break key and Ctrl-Z act, and Esc Esc is Esc.
Meaning AfterAlt(std::uint8_t byte) {
    return byte == 0x1A || byte == 0x1B || byte == 0x1C ? ByteMeaning(byte) : kNothing;
}

Meaning KeyMeaning(std::uint32_t code, std::uint32_t modifiers) {
    modifiers &= ~kLocks;
    if ((modifiers & (kSuper | kHyper | kMeta)) != 0) return kNothing;
    const bool shift = (modifiers & kShift) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    const bool ctrl = (modifiers & kCtrl) != 0;
    switch (code) {
        case kEscapeCode: return Key(Ordinary(kKeyEscape));
        case kEnterCode: return alt ? kNothing : Key(Ordinary(kKeyEnter));
        case kBackspaceCode: return alt ? kNothing : Key(Ordinary(kKeyBackspace));
        case kTabCode: return alt || shift ? kNothing : Key(Ordinary(kTabCode));
        default: break;
    }
    for (const KeypadKey& keypad : kKeypadKeys) {
        if (keypad.code != code) continue;
        if (keypad.character != 0) return KeyMeaning(keypad.character, modifiers);
        return keypad.extended != 0 && modifiers == 0 ? Key(Extended(keypad.extended)) : kNothing;
    }
    if (code >= 0x80) return kNothing;
    if (!IsLegacyTextKey(code)) return modifiers == 0 ? ByteMeaning(static_cast<std::uint8_t>(code)) : kNothing;
    if (ctrl && shift) return kNothing;
    std::uint8_t byte = static_cast<std::uint8_t>(code);
    if (ctrl) {
        byte = WithCtrl(code);
    } else if (shift) {
        // Only a letter's shifted form is known without the terminal's layout.
        if (!IsLetter(code)) return kNothing;
        byte = static_cast<std::uint8_t>(code - 'a' + 'A');
    }
    return alt ? AfterAlt(byte) : ByteMeaning(byte);
}

// Reads `CSI key[:alternates] [; modifiers[:event] [; text]] u`.
Meaning ReadKey(const std::uint8_t* parameters, int length) {
    std::uint32_t numbers[3] = {0, 1, 1};  // key, modifiers, event
    bool key_given = false;
    int field = 0;
    int sub_field = 0;
    std::uint32_t value = 0;
    bool digits = false;
    auto store = [&]() {
        if (!digits) return;
        if (field == 0 && sub_field == 0) {
            numbers[0] = value;
            key_given = true;
        } else if (field == 1 && sub_field <= 1) {
            numbers[1 + sub_field] = value;
        }
    };
    for (int i = 0; i < length; ++i) {
        const std::uint8_t byte = parameters[i];
        if (IsDigit(byte)) {
            value = value > kNumberCap ? value : value * 10 + (byte - '0');
            digits = true;
            continue;
        }
        if (byte != ';' && byte != ':') return kNothing;
        store();
        if (byte == ';') {
            ++field;
            sub_field = 0;
        } else {
            ++sub_field;
        }
        value = 0;
        digits = false;
    }
    store();
    if (!key_given || numbers[2] == kReleaseEvent) return kNothing;
    return KeyMeaning(numbers[0], numbers[1] > 0 ? numbers[1] - 1 : 0);
}

// An answer's parameters: numbers, at least one digit of them.
bool IsAnswerParameters(const std::uint8_t* bytes, int length) {
    if (length == 0 || !IsDigit(bytes[0])) return false;
    for (int i = 0; i < length; ++i) {
        if (!IsDigit(bytes[i]) && bytes[i] != ';') return false;
    }
    return true;
}

}  // namespace

CsiUReading ReadCsiUSequence(const std::uint8_t* parameters, int length, std::uint8_t final_byte, bool whole) {
    CsiUReading reading{false, false, {}, TerminalReply::kNone};
    const bool private_form = length > 0 && parameters[0] == '?';
    if (final_byte == 'c') {
        if (!private_form || !IsAnswerParameters(parameters + 1, length - 1)) return reading;
        reading.recognised = true;
        reading.reply = TerminalReply::kDeviceAttributes;
        return reading;
    }
    if (final_byte != 'u') return reading;
    reading.recognised = true;
    if (private_form) {
        if (IsAnswerParameters(parameters + 1, length - 1)) reading.reply = TerminalReply::kKeyboardFlags;
    } else if (whole) {
        const Meaning meaning = ReadKey(parameters, length);
        reading.has_key = meaning.has_key;
        reading.key = meaning.key;
    }
    return reading;
}
