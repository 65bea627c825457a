#include "screen/screen_image.h"

#include <functional>

#include "console/console.h"

namespace {

constexpr std::uint8_t kLastForegroundCode = 0x0F;
constexpr std::uint8_t kFirstBackgroundCode = 0x10;
constexpr std::uint8_t kLastBackgroundCode = 0x17;
constexpr std::uint8_t kNewLineCode = 0x18;
constexpr std::uint8_t kSpaceRunCode = 0x19;
constexpr std::uint8_t kCharacterRunCode = 0x1A;
constexpr std::uint8_t kBlinkToggleCode = 0x1B;
constexpr std::uint8_t kFirstCharacterCode = 0x20;

struct Expansion {
    int cell;       // next cell to write, as an index into ScreenCells; may run past the end
    int row_start;  // the expansion's start column on the current row
    TextAttribute attribute;
};

// Index of `destination` in ScreenCells, or -1 when it points anywhere else.
int ScreenCellIndexOf(const ScreenCell* destination) {
    // std::less orders unrelated pointers too, so a foreign pointer is compared safely.
    const std::less<const ScreenCell*> before;
    const ScreenCell* const first = &ScreenCells[0];
    const ScreenCell* const past_last = first + kScreenCellCount;
    if (destination == nullptr || before(destination, first) || !before(destination, past_last)) return -1;
    return static_cast<int>(destination - first);
}

// Cells past the screen's end are counted but never written.
void WriteCells(Expansion& expansion, std::uint8_t character, int count) {
    for (int i = 0; i < count; ++i, ++expansion.cell) {
        if (expansion.cell < kScreenCellCount) ScreenCells[expansion.cell] = {character, expansion.attribute};
    }
}

}  // namespace

void ExpandScreenImage(const std::uint8_t* source, ScreenCell* destination, std::uint16_t length) {
    const int start = ScreenCellIndexOf(destination);
    if (source == nullptr || start < 0) return;

    Expansion expansion{start, start, 0};
    int position = 0;
    while (position < length) {
        const std::uint8_t code = source[position];
        const int bytes_left = length - position;
        if (code <= kLastForegroundCode) {
            expansion.attribute = WithForeground(expansion.attribute, code);
            position += 1;
        } else if (code <= kLastBackgroundCode) {
            expansion.attribute = WithBackground(expansion.attribute, code - kFirstBackgroundCode);
            position += 1;
        } else if (code == kNewLineCode) {
            expansion.row_start += kScreenColumns;
            // Every later cell lies at or beyond the row start, so nothing more can land on screen.
            if (expansion.row_start >= kScreenCellCount) return;
            expansion.cell = expansion.row_start;
            position += 1;
        } else if (code == kSpaceRunCode) {
            if (bytes_left < 2) return;
            WriteCells(expansion, ' ', source[position + 1] + 1);
            position += 2;
        } else if (code == kCharacterRunCode) {
            if (bytes_left < 3) return;
            WriteCells(expansion, source[position + 2], source[position + 1] + 1);
            position += 3;
        } else if (code == kBlinkToggleCode) {
            expansion.attribute = WithBlink(expansion.attribute, !Blinks(expansion.attribute));
            position += 1;
        } else if (code < kFirstCharacterCode) {
            position += 1;  // 0x1C-0x1F carry no meaning
        } else {
            WriteCells(expansion, code, 1);
            position += 1;
        }
    }
}
