#include "console/memory/memory_console.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"

MemoryConsole::MemoryConsole(TextAttribute current_colours) {
    ConsoleResetModel(current_colours);
    ConsoleAttachDevice(this);
}

MemoryConsole::~MemoryConsole() { ConsoleAttachDevice(nullptr); }

void MemoryConsole::Type(std::string_view characters) {
    for (char c : characters) keys_.push_back(Ordinary(static_cast<std::uint8_t>(c)));
}

void MemoryConsole::Press(ConsoleKey key) { keys_.push_back(key); }

void MemoryConsole::BreakAfterQueuedKeys() { keys_.push_back({ConsoleKeyKind::kBreak, 0}); }

ConsoleKey MemoryConsole::WaitForKey(const ConsoleView& view) {
    cursor_at_waits_.emplace_back(view.column, view.row);
    if (on_wait_) on_wait_(view);
    // A script that runs dry is the end of input, which ends the program like the break key.
    if (next_key_ >= keys_.size()) return {ConsoleKeyKind::kBreak, 0};
    return keys_[next_key_++];
}

bool MemoryConsole::KeyWasAwaited() const {
    return next_key_ > 0 && std::find(awaited_.begin(), awaited_.end(), next_key_ - 1) != awaited_.end();
}

// A break comes in the key script, as the terminal's end of input does.
bool MemoryConsole::BreakPending() { return false; }

void MemoryConsole::DiscardWaitingKeys() { next_key_ = keys_.size(); }

void MemoryConsole::Leave(std::uint8_t status, const ConsoleView&, std::string_view line_after) {
    if (throw_on_leave_) throw ProgramEnded{status, std::string(line_after)};
    // An empty view may hold no pointer at all, which fwrite must not be given.
    if (!line_after.empty()) std::fwrite(line_after.data(), 1, line_after.size(), stdout);
    std::fflush(stdout);
}
