/*
 * Keeps the waiting keys in a ring: head_ and tail_ only grow, and their difference is the number
 * waiting.
 */
#include "console/windows/waiting_keys.h"

bool WaitingKeys::EndsRun(ConsoleKey key) {
    return key.kind == ConsoleKeyKind::Break || (key.kind == ConsoleKeyKind::Ordinary && key.code == kKeyEscape);
}

bool WaitingKeys::Push(ConsoleKey key) {
    // Ordinary keys stop at 4096 waiting; the 64 slots beyond take only keys that end the run.
    if (tail_ - head_ >= (EndsRun(key) ? kSlots : kCapacity)) return false;
    keys_[tail_++ % kSlots] = key;
    return true;
}

bool WaitingKeys::TakeEndingKey(ConsoleKey& key) {
    for (long i = head_; i < tail_; ++i) {
        if (EndsRun(keys_[i % kSlots])) {
            key = keys_[i % kSlots];
            head_ = tail_;
            return true;
        }
    }
    return false;
}
