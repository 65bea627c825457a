#pragma once

// Code page 437, the character set of the screen cells, as a terminal can show it.

#include <cstdint>

// The Unicode character that shows `code`; 0 shows as a space, 1-31 and 127 as their PC glyphs.
char16_t Cp437ToUnicode(std::uint8_t code);
// A plain-ASCII stand-in for `code`, for terminals that cannot show Unicode: always 32-126.
char Cp437ToAscii(std::uint8_t code);
