#pragma once

#include <cstdint>

#include "screen/field_text.h"

// Edits one single-line field of `width` cells that starts at the cursor. The answer starts
// empty; Enter returns with the text on screen and the cursor at column 1 of the next row;
// Esc ends the program with status 0.
void EditField(std::uint8_t width, FieldText& answer, char fill);
