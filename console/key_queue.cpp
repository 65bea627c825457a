/*
 * Holds waiting keys in a ring: head and tail are running counts, reduced modulo kSlots only to
 * find a slot, so their difference is the number waiting.
 */
#include "console/key_queue.h"

namespace {
constexpr ConsoleKey kEscapeKey{ConsoleKeyKind::kOrdinary, kKeyEscape};
}  // namespace

bool KeyActsAtOnce(ConsoleKey key) {
    return key.kind == ConsoleKeyKind::kBreak || key.kind == ConsoleKeyKind::kSuspend || key == kEscapeKey;
}

bool KeyQueue::Push(ConsoleKey key) {
    const bool acts_at_once = KeyActsAtOnce(key);
    if (tail_ - head_ < (acts_at_once ? kSlots : kKeyQueueCapacity)) {
        slots_[tail_++ % kSlots] = key;
        // A key that acts at once may fit in the reserve while ordinary keys are still being
        // dropped, so it does not end the run.
        if (!acts_at_once) dropping_ = false;
        return false;
    }
    if (acts_at_once || dropping_) return false;
    dropping_ = true;
    return true;
}

std::optional<ConsoleKey> KeyQueue::TakeNext() {
    if (Empty()) return std::nullopt;
    return slots_[head_++ % kSlots];
}

std::optional<ConsoleKey> KeyQueue::TakeActingAtOnce() {
    for (long i = head_; i < tail_; ++i) {
        const ConsoleKey key = slots_[i % kSlots];
        if (key.kind == ConsoleKeyKind::kBreak || key == kEscapeKey) {
            Clear();
            return key;
        }
        if (key.kind == ConsoleKeyKind::kSuspend) {
            // Closes the gap: from A, Ctrl-Z, B, only B moves down a slot.
            for (long j = i + 1; j < tail_; ++j) slots_[(j - 1) % kSlots] = slots_[j % kSlots];
            --tail_;
            return key;
        }
    }
    return std::nullopt;
}
