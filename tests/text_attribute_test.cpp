// The attribute byte's layout, checked when the tests build. The presenter's tests judge the
// terminal with these same readers, so a wrong bit here would pass there unnoticed.

#include "console/screen_cell.h"

namespace {

struct AttributeReading {
    TextAttribute attribute;
    int foreground;
    int background;
    bool bright;
    bool blinks;
};

// Bits 0-3 foreground (bit 3 bright), bits 4-6 background, bit 7 blink.
constexpr AttributeReading kReadings[] = {
    {0x07, 7, 0, false, false},  // light grey on black
    {0x1E, 14, 1, true, false},  // yellow on blue
    {0x9E, 14, 1, true, true},   // the same, blinking: the blink bit is not part of the background
    {0x70, 0, 7, false, false},  // black on light grey
    {0x08, 8, 0, true, false},   // dark grey
    {0x80, 0, 0, false, true},   // blink alone
    {0xFF, 15, 7, true, true},
};

constexpr bool ReadsAsDocumented() {
    for (const AttributeReading& reading : kReadings) {
        if (Foreground(reading.attribute) != reading.foreground ||
            Background(reading.attribute) != reading.background || Bright(reading.attribute) != reading.bright ||
            Blinks(reading.attribute) != reading.blinks) {
            return false;
        }
    }
    return true;
}
static_assert(ReadsAsDocumented());

// Each change leaves the other fields as they were.
static_assert(WithForeground(0x9E, 3) == 0x93);
static_assert(WithBackground(0x8F, 4) == 0xCF);
static_assert(WithBackground(0xFF, 0) == 0x8F);
static_assert(WithBlink(0x1E, true) == 0x9E);
static_assert(WithBlink(0xFF, false) == 0x7F);

}  // namespace
