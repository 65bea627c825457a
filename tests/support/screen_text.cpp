#include "tests/support/screen_text.h"

#include "console/console.h"

std::string ScreenText(int column, int row, int width) {
    std::string text;
    for (int c = column; c < column + width && c <= kScreenColumns; ++c) {
        text += static_cast<char>(ScreenCells[ScreenCellIndex(c, row)].character);
    }
    return text;
}

std::string ScreenRowText(int row) {
    std::string text = ScreenText(1, row, kScreenColumns);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}
