#pragma once

// What a cell's character puts on the terminal: its UTF-8 form, or its ASCII stand-in where the
// locale cannot show Unicode.

#include <cstdint>

struct CellGlyph {
    char bytes[3];
    int length;
};

CellGlyph GlyphOfCharacter(std::uint8_t character, bool utf8);
// The character shows nothing but its background (space, 0, the no-break space).
bool CharacterIsBlank(std::uint8_t character);
// The two characters look the same on the terminal.
bool CharactersLookAlike(std::uint8_t first, std::uint8_t second, bool utf8);
