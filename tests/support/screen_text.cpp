#include "tests/support/screen_text.h"

#include "console/console.h"

std::string ScreenText(int column, int row, int width) {
    std::string text;
    for (int c = column; c < column + width && c <= kScreenColumns; ++c) {
        text += static_cast<char>(ScreenCells[ScreenCellIndex(c, row)].character);
    }
    return text;
}
