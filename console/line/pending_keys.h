#pragma once

// The keys that the latest bytes or key event made, handed out one at a time.

#include "console/console_key.h"

inline constexpr int kPendingKeyCapacity = 32;
// Ctrl-D, which the line mode reads as readline does (line_device.h).
inline constexpr std::uint8_t kLineQuitKey = 4;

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
    // The next key, if any.
    bool Take(ConsoleKey& key) {
        if (next >= count) return false;
        key = keys[next++];
        return true;
    }
};
