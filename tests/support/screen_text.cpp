/*
 * Reads stretches of the global ScreenCells back as text, and compares the whole of it with an
 * expected picture for failure messages. Columns and rows count from 1, while cells lie row by row
 * from index 0.
 */
#include "tests/support/screen_text.h"

#include "console/console.h"

std::string ScreenText(int column, int row, int width) {
    std::string text;
    for (int c = column; c < column + width && c <= kScreenColumns; ++c) {
        text += static_cast<char>(ScreenCells[ScreenCellIndex(c, row)].character);
    }
    return text;
}

namespace {

// A printable character comes out quoted and others as a number, then the attribute: 'A'/7, or 1/7
// for character 1.
std::string DescribeCell(ScreenCell cell) {
    const bool printable = cell.character >= 0x20 && cell.character < 0x7F;
    return (printable ? "'" + std::string(1, static_cast<char>(cell.character)) + "'"
                      : std::to_string(cell.character)) +
           "/" + std::to_string(cell.attribute);
}

}  // namespace

std::string ScreenDifferences(const std::vector<ScreenCell>& expected) {
    constexpr int kMostShown = 10;
    std::string differences;
    int shown = 0;
    for (int cell = 0; cell < kScreenCellCount && shown < kMostShown; ++cell) {
        // at() throws if the expected picture is too short.
        const ScreenCell want = expected.at(static_cast<std::size_t>(cell));
        const ScreenCell got = ScreenCells[cell];
        if (want.character == got.character && want.attribute == got.attribute) continue;
        // Index kScreenColumns gives column 1, row 2.
        differences += "column " + std::to_string(cell % kScreenColumns + 1) + " row " +
                       std::to_string(cell / kScreenColumns + 1) + ": expected " + DescribeCell(want) + ", got " +
                       DescribeCell(got) + "\n";
        ++shown;
    }
    return differences;
}
