/*
 * Snapshots the cursor and its row's characters as a key goes out, then compares them once at the
 * next wait.
 */
#include "console/line/key_outcome.h"

void KeyOutcome::Handed(ConsoleKey key, const ConsoleView& view) {
    // A row off the screen has no cells to compare, so Next then gives kNone.
    handed_ = view.row >= 1 && view.row <= kScreenRows;
    if (!handed_) return;
    changes_unseen_ = key == Extended(kKeyInsert);
    column_ = view.column;
    row_ = view.row;
    for (int i = 0; i < kScreenColumns; ++i) row_text_[i] = view.cells[ScreenCellIndex(i + 1, view.row)].character;
}

KeyResult KeyOutcome::Next(const ConsoleView& view) {
    if (!handed_) return KeyResult::kNone;
    // Cleared first, so a second wait without a new key gives kNone.
    handed_ = false;
    if (changes_unseen_ || view.column != column_ || view.row != row_) return KeyResult::kTaken;
    for (int i = 0; i < kScreenColumns; ++i) {
        if (view.cells[ScreenCellIndex(i + 1, view.row)].character != row_text_[i]) return KeyResult::kTaken;
    }
    return KeyResult::kUnheeded;
}
