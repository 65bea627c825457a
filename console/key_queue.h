#pragma once

// The keys a device has read and the program has not yet taken. Up to kKeyQueueCapacity keys
// wait; further ordinary keys are dropped, and the bell rings once for each run of drops. Esc,
// the break key and Ctrl-Z act at once, so they have room kept for them behind a full queue.

#include <optional>

#include "console/console_key.h"

inline constexpr int kKeyQueueCapacity = 4096;
// Room kept for the keys that act at once: as many as one read of the input can bring.
inline constexpr int kKeyQueueReserve = 1024;

class KeyQueue {
public:
    // Returns true when `key` is dropped as the first of a run of dropped keys: the bell is due.
    [[nodiscard]] bool Push(ConsoleKey key);
    // The oldest key, for a window the form fits in.
    std::optional<ConsoleKey> TakeNext();
    // For a window too small for the form, where keys wait for it: the first Esc or break key
    // (the queue is emptied, since the run ends), else the first Ctrl-Z, taken out of the middle
    // with the keys around it left in their order; nothing if neither is waiting.
    std::optional<ConsoleKey> TakeActingAtOnce();
    bool Empty() const { return head_ == tail_; }
    void Clear() { head_ = tail_; }

private:
    static constexpr int kSlots = kKeyQueueCapacity + kKeyQueueReserve;

    ConsoleKey slots_[kSlots]{};
    long head_ = 0;
    long tail_ = 0;
    bool dropping_ = false;
};

// Esc, the break key and Ctrl-Z: the keys that act even behind a full queue or a small window.
bool KeyActsAtOnce(ConsoleKey key);
