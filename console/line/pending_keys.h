#pragma once

// The keys that the latest bytes or key event made, handed out one at a time.

#include "console/console_key.h"

inline constexpr int kPendingKeyCapacity = 32;
// Ctrl-D, which the line mode reads as readline does (line_device.h).
inline constexpr std::uint8_t kLineQuitKey = 4;

class PendingKeys {
public:
    // Where the next keys are written, room for kPendingKeyCapacity; Made then says how many.
    ConsoleKey* Room() { return keys_; }
    // `made` keys were written to Room(): they wait, first to last.
    void Made(int made) {
        count_ = made;
        next_ = 0;
    }
    void Clear() { count_ = next_ = 0; }
    // The next key, if any.
    bool Take(ConsoleKey& key) {
        if (next_ >= count_) return false;
        key = keys_[next_++];
        return true;
    }

private:
    ConsoleKey keys_[kPendingKeyCapacity] = {};
    int count_ = 0;  // written; those from next_ on still wait
    int next_ = 0;
};
