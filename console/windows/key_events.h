#pragma once

// The keys of a Windows console: what one KEY_EVENT record of ReadConsoleInputW gives the form.
// Kept apart from <windows.h> so the mapping is plain data in, keys out.

#include <cstdint>

#include "console/console_key.h"

// The fields of a KEY_EVENT_RECORD that the mapping reads.
struct KeyEventFields {
    bool key_down;
    std::uint16_t repeat_count;
    std::uint16_t virtual_key;   // VK_...
    char16_t character;          // UnicodeChar: one UTF-16 unit, 0 for none
    std::uint32_t control_keys;  // dwControlKeyState
};

// A character that comes in two key events (a surrogate pair) waits here for its second half.
class KeyEventDecoder {
public:
    // The key a UTF-16 unit stands for, or false while it is the first half of a pair (kept), a
    // second half without a first, or nothing at all.
    bool KeyOfCharacter(char16_t unit, ConsoleKey& key);

private:
    char16_t high_surrogate_ = 0;  // 0, or the first half of a pair
};

// The most keys one event gives (its repeat count, capped).
inline constexpr int kMaxKeysPerEvent = 16;

// Appends to `keys` what the event means, and returns how many: the editing keys (on the
// keypad too, which sends the same virtual keys with Num Lock off, without KEY_EVENT_RECORD's
// ENHANCED_KEY) as extended keys, characters
// 1-127 as ordinary keys (Enter 13, Esc 27, Backspace 8, Ctrl-C 3), characters beyond as
// Character keys; key releases, lone modifier and function keys and Alt combinations give none.
// A character composed with Alt on the keypad comes with the release of Alt.
int KeysOfEvent(KeyEventDecoder& decoder, const KeyEventFields& event, ConsoleKey keys[kMaxKeysPerEvent]);
