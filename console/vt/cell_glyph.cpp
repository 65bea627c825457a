/*
 * Encodes a cell's character as one to three bytes and compares characters by what they show,
 * going through the code page 437 tables.
 */
#include "console/vt/cell_glyph.h"

#include "console/vt/cp437.h"

CellGlyph GlyphOfCharacter(std::uint8_t character, bool utf8) {
    CellGlyph glyph{};
    if (!utf8) {
        glyph.bytes[0] = Cp437ToAscii(character);
        glyph.length = 1;
        return glyph;
    }
    const char16_t code = Cp437ToUnicode(character);
    if (code < 0x80) {
        glyph.bytes[0] = static_cast<char>(code);
        glyph.length = 1;
    } else if (code < 0x800) {
        glyph.bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        glyph.bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        glyph.length = 2;
    } else {
        // U+2588, the full block, becomes E2 96 88; char16_t never needs a fourth byte.
        glyph.bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        glyph.bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        glyph.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        glyph.length = 3;
    }
    return glyph;
}

bool CharacterIsBlank(std::uint8_t character) {
    const char16_t code = Cp437ToUnicode(character);
    return code == u' ' || code == u'\u00A0';
}

bool CharactersLookAlike(std::uint8_t first, std::uint8_t second, bool utf8) {
    // Blanks are matched first because a space and a no-break space have different Unicode codes
    // yet look the same.
    if (CharacterIsBlank(first) && CharacterIsBlank(second)) return true;
    if (utf8) return Cp437ToUnicode(first) == Cp437ToUnicode(second);
    return Cp437ToAscii(first) == Cp437ToAscii(second);
}
