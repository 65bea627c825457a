#pragma once

// What the line mode says: the program hands these to a device that asks one field a line, so
// that the device can name each field the cursor enters.

#include <cstdint>

// One field as the line mode asks it, found by the cells it takes on the screen.
struct FieldPrompt {
    std::uint8_t column;  // the field's first cell
    std::uint8_t row;
    std::uint8_t width;
    const char* label;  // the field's name, said right before its answer
    int number;         // where it stands: `number` of `count`
    int count;
    const char* before;  // a line said before the question, or null
    const char* note;    // what else the question says, after its width, or null
};

struct LineModeTexts {
    const char* opening;  // said once at the start; '\n' ends each line
    const FieldPrompt* prompts;
    int prompt_count;
    const char* nothing_saved;  // said when the run ends without a record
};
