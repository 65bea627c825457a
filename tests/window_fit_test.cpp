#include "console/window_fit/window_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_device.h"

namespace {

struct Mark {
    int column;
    int row;
    std::uint8_t character;
};

struct FitCase {
    const char* name;
    std::vector<Mark> marks;  // on a screen of spaces
    int cursor_row;
    int parking_row;
    int rows_needed;
};

// A cell counts as showing something unless it is a space, NUL or 255, whatever its colours.
const std::vector<FitCase> kFitCases = {
    {"a blank screen", {}, 1, 1, 1},
    {"blank characters only", {{1, 20, 0}, {80, 22, 0xFF}}, 1, 1, 1},
    {"a character on row 10", {{40, 10, 'x'}}, 1, 11, 11},
    {"the lowest row counts", {{1, 3, 'a'}, {80, 12, 'b'}, {5, 7, 'c'}}, 1, 13, 13},
    {"the cursor below the text", {{1, 10, 'x'}}, 20, 11, 20},
    {"text on the last row", {{1, 25, 'x'}}, 1, 26, 25},
};

TEST(WindowFit, ParkingRowAndRowsNeededFollowTheLowestText) {
    static ScreenCell cells[kScreenCellCount];
    for (const FitCase& fit_case : kFitCases) {
        SCOPED_TRACE(fit_case.name);
        for (ScreenCell& cell : cells) cell = {' ', 0x1F};
        for (const Mark& mark : fit_case.marks)
            cells[ScreenCellIndex(mark.column, mark.row)].character = mark.character;
        const ConsoleView view{cells, 1, static_cast<std::uint8_t>(fit_case.cursor_row), 0x07};
        EXPECT_EQ(ParkingRow(cells), fit_case.parking_row);
        EXPECT_EQ(RowsNeeded(view), fit_case.rows_needed);
        EXPECT_TRUE(WindowFits(view, {kScreenColumns, fit_case.rows_needed}));
        EXPECT_TRUE(WindowFits(view, {200, 100}));
        EXPECT_FALSE(WindowFits(view, {kScreenColumns - 1, 100}));
        if (fit_case.rows_needed > 1) {
            EXPECT_FALSE(WindowFits(view, {200, fit_case.rows_needed - 1}));
        }
    }
}

TEST(WindowFit, TheSizeRequestInFullAndShort) {
    const std::string nbsp = "\u00a0";
    EXPECT_EQ(std::string(FullSizeRequest(24, {60, 20}).text),
              "Please make this window at least 80" + nbsp + "x" + nbsp + "24 (it" + nbsp + "is" + nbsp + "60" + nbsp +
                  "x" + nbsp + "20" + nbsp + "now); Esc" + nbsp + "quits. Or run zarnapp" + nbsp +
                  "--accessible for plain lines.");
    EXPECT_EQ(std::string(ShortSizeRequest(25, {9999, 9999}).text),
              "Need 80" + nbsp + "x" + nbsp + "25, not 9999" + nbsp + "x" + nbsp + "9999. Esc" + nbsp + "quits.");
}

}  // namespace
