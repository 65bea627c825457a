#include "console/windows/key_events.h"

namespace {

// Virtual-key codes and control-key flags, as the Windows headers define them (Microsoft's "Virtual-Key
// Codes" and KEY_EVENT_RECORD pages).
constexpr std::uint16_t kVkMenu = 0x12;
constexpr std::uint32_t kRightAltPressed = 0x0001;
constexpr std::uint32_t kLeftAltPressed = 0x0002;
constexpr std::uint32_t kRightCtrlPressed = 0x0004;
constexpr std::uint32_t kLeftCtrlPressed = 0x0008;

struct EditingKey {
    std::uint16_t virtual_key;
    std::uint8_t second_code;
};

constexpr EditingKey kEditingKeys[] = {
    {0x24, kKeyHome},    // VK_HOME
    {0x23, kKeyEnd},     // VK_END
    {0x25, kKeyLeft},    // VK_LEFT
    {0x27, kKeyRight},   // VK_RIGHT
    {0x2D, kKeyInsert},  // VK_INSERT
    {0x2E, kKeyDelete},  // VK_DELETE
};

// Keys whose character some consoles leave out of the event (wine 8.0's gives Esc with none).
struct ControlKey {
    std::uint16_t virtual_key;
    char16_t character;
};

constexpr ControlKey kControlKeys[] = {
    {0x08, kKeyBackspace},  // VK_BACK
    {0x09, u'\t'},          // VK_TAB
    {0x0D, kKeyEnter},      // VK_RETURN
    {0x1B, kKeyEscape},     // VK_ESCAPE
};

char16_t CharacterOf(const KeyEventFields& event) {
    if (event.character != 0) return event.character;
    for (const ControlKey& key : kControlKeys) {
        if (key.virtual_key == event.virtual_key) return key.character;
    }
    return 0;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

int Repeated(ConsoleKey key, std::uint16_t repeat_count, ConsoleKey keys[kMaxKeysPerEvent]) {
    const int count = repeat_count == 0 ? 1 : (repeat_count < kMaxKeysPerEvent ? repeat_count : kMaxKeysPerEvent);
    for (int i = 0; i < count; ++i) keys[i] = key;
    return count;
}

}  // namespace

bool KeyEventDecoder::KeyOfCharacter(char16_t unit, ConsoleKey& key) {
    if (IsHighSurrogate(unit)) {
        high_surrogate_ = unit;
        return false;
    }
    const char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    if (IsLowSurrogate(unit)) {
        if (high == 0) return false;
        key = {ConsoleKeyKind::kCharacter, 0x10000u + ((high - 0xD800u) << 10) + (unit - 0xDC00u)};
        return true;
    }
    if (unit == 0) return false;
    key = {unit < 128 ? ConsoleKeyKind::kOrdinary : ConsoleKeyKind::kCharacter, unit};
    return true;
}

int KeysOfEvent(KeyEventDecoder& decoder, const KeyEventFields& event, ConsoleKey keys[kMaxKeysPerEvent]) {
    ConsoleKey key{};
    if (!event.key_down) {
        // Alt held while digits are typed on the keypad: the character comes as Alt goes up (conhost's
        // Alt+Numpad, as microsoft/terminal issues 3323 and 9052 describe it).
        if (event.virtual_key == kVkMenu && decoder.KeyOfCharacter(event.character, key)) return Repeated(key, 1, keys);
        return 0;
    }
    const bool alt = (event.control_keys & (kLeftAltPressed | kRightAltPressed)) != 0;
    const bool ctrl = (event.control_keys & (kLeftCtrlPressed | kRightCtrlPressed)) != 0;
    // Alt alone makes a menu or keypad-composing chord; Alt with Ctrl is AltGr, which types characters
    // (Windows reports AltGr as Left Ctrl with Right Alt).
    if (alt && !ctrl) return 0;
    for (const EditingKey& editing : kEditingKeys) {
        if (editing.virtual_key == event.virtual_key) {
            return Repeated({ConsoleKeyKind::kExtended, editing.second_code}, event.repeat_count, keys);
        }
    }
    if (!decoder.KeyOfCharacter(CharacterOf(event), key)) return 0;
    return Repeated(key, event.repeat_count, keys);
}
