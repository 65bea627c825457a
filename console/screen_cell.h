#pragma once

#include <cstdint>

// One byte of PC text colour: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
using TextAttribute = std::uint8_t;

// One text cell: a code page 437 character and its colour.
struct ScreenCell {
    std::uint8_t character;
    TextAttribute attribute;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCellCount = kScreenColumns * kScreenRows;

// Cell number of column `column`, row `row`, both counted from 1.
constexpr int ScreenCellIndex(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }
