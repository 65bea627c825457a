#pragma once

// What the line mode says: the program hands these to a device that asks one field a line, so
// that the device can name each field the cursor enters.

#include <cstdint>

// One field as the line mode asks it, found by the cells it takes on the screen.
struct FieldPrompt {
    std::uint8_t column;  // the field's first cell
    std::uint8_t row;
    std::uint8_t width;
    const char* label;  // as the form shows it
    int number;         // where it stands: `number` of `count`
    int count;
    const char* before;  // a line said before the prompt, or null
};

struct LineModeTexts {
    const char* opening;  // said once at the start; '\n' ends each line
    const FieldPrompt* prompts;
    int prompt_count;
    const char* nothing_saved;  // said when the run ends without a record
};
