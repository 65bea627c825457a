#pragma once

// The keys that the latest bytes or key event made, handed out one at a time. In a terminal or a
// console, Ctrl-D quits as Esc does: screen readers keep Esc for themselves.

#include "console/console_key.h"

inline constexpr int kPendingKeyCapacity = 32;
inline constexpr std::uint8_t kLineQuitKey = 4;  // Ctrl-D

struct PendingKeys {
    ConsoleKey keys[kPendingKeyCapacity] = {};
    int count = 0;
    int next = 0;

    // The keys were written to `keys`; `made` of them.
    void Made(int made) {
        count = made;
        next = 0;
    }
    void Clear() { count = next = 0; }
    // The next key, if any; with `typed`, Ctrl-D as Esc.
    bool Take(ConsoleKey& key, bool typed) {
        if (next >= count) return false;
        key = keys[next++];
        if (typed && key == Ordinary(kLineQuitKey)) key = Ordinary(kKeyEscape);
        return true;
    }
};
