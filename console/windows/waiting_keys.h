#pragma once

// The keys read from the console and not yet taken by the form. Ordinary keys that find it full
// are dropped; Esc and the break have room kept for them, so they still end the run.

#include "console/console_key.h"

class WaitingKeys {
public:
    // False when the key was dropped.
    bool Push(ConsoleKey key);
    bool Empty() const { return head_ == tail_; }
    ConsoleKey Pop() { return keys_[head_++ % kSlots]; }
    // Takes the first Esc or break among the waiting keys, dropping the rest; false if none waits.
    bool TakeEndingKey(ConsoleKey& key);
    void Clear() { head_ = tail_; }

private:
    static constexpr long kCapacity = 4096;
    static constexpr long kSlots = kCapacity + 64;
    static bool EndsRun(ConsoleKey key);

    ConsoleKey keys_[kSlots]{};
    long head_ = 0;
    long tail_ = 0;
};
