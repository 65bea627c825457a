#pragma once

// What the key handed to the form came to, seen from the form's screen alone: a key that leaves
// the row it was typed on and the cursor as they were, and rang no bell of its own, was refused
// or did nothing (a character into a full field, Tab, Up, Ctrl-C, Left at the start), and the
// line mode says so each time.

#include <cstdint>

#include "console/console_device.h"
#include "console/console_key.h"
#include "console/screen_cell.h"

enum class KeyResult {
    kNone,      // no key outstanding, or the form has said it refused it (the bell)
    kTaken,     // it changed the answer or moved the cursor, or switched insert mode
    kUnheeded,  // it changed nothing
};

class KeyOutcome {
public:
    // `key` goes to the form, which shows `view`.
    void Handed(ConsoleKey key, const ConsoleView& view);
    // The form has rung the bell for the key handed.
    void Rang() { handed_ = false; }
    // At the next wait, with the form showing `view`: what the key handed last came to.
    KeyResult Next(const ConsoleView& view);

private:
    bool handed_ = false;
    bool changes_unseen_ = false;  // a key whose effect the screen does not show (Ins)
    std::uint8_t column_ = 0;
    std::uint8_t row_ = 0;
    std::uint8_t row_text_[kScreenColumns] = {};
};
