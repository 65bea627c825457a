#pragma once

#include <cstdint>

// One byte of PC text colour: bits 0-3 foreground, bits 4-6 background, bit 7 blink. The byte
// is kept as it is, since packed screen images and the Windows console store it so.
using TextAttribute = std::uint8_t;

// The foreground colour, 0-15: 8-15 are the bright ones.
constexpr int Foreground(TextAttribute attribute) { return attribute & 0x0F; }
// The background colour, 0-7.
constexpr int Background(TextAttribute attribute) { return (attribute >> 4) & 0x07; }
constexpr bool Bright(TextAttribute attribute) { return (attribute & 0x08) != 0; }
constexpr bool Blinks(TextAttribute attribute) { return (attribute & 0x80) != 0; }

// `attribute` with foreground `colour` (0-15); background and blink stay.
constexpr TextAttribute WithForeground(TextAttribute attribute, int colour) {
    return static_cast<TextAttribute>((attribute & 0xF0) | (colour & 0x0F));
}
// `attribute` with background `colour` (0-7); foreground and blink stay.
constexpr TextAttribute WithBackground(TextAttribute attribute, int colour) {
    return static_cast<TextAttribute>((attribute & 0x8F) | ((colour & 0x07) << 4));
}
// `attribute` blinking or steady; the colours stay.
constexpr TextAttribute WithBlink(TextAttribute attribute, bool blink) {
    return static_cast<TextAttribute>(blink ? attribute | 0x80 : attribute & 0x7F);
}

// One text cell: a code page 437 character and its colour. A cell the console writes (a clear, a
// typed character) is in the console's current colours, which a device may show in colours no
// attribute names: on a terminal, its own default colours. Any other writer, such as a packed
// screen image, gives its cells their attribute alone, even one equal to the current colours.
struct ScreenCell {
    std::uint8_t character;
    TextAttribute attribute;
    bool in_current_colours = false;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCellCount = kScreenColumns * kScreenRows;

// Cell number of column `column`, row `row`, both counted from 1.
constexpr int ScreenCellIndex(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }
