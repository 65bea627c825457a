/*
 * Checks the packed picture of the form against a table that spells out its cells by row, column,
 * text and colour. ExpectedForm lays the table over a chosen background, DrawForm expands the
 * image into ScreenCells, and FormDifferences compares the two, giving an empty string when they
 * agree. The same table then serves to check that the input fields from FormFields lie on blank
 * cells, while the last test looks at the drawn screen for the brackets and dashes around the
 * short fields. A change to the form's layout therefore has to be made in the image, the table
 * and, if fields move, in FormFields together.
 */
#include "app/form_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/form_fields.h"
#include "console/console.h"
#include "console/memory/memory_console.h"
#include "screen/screen_image.h"
#include "tests/support/screen_text.h"

namespace {

// A colour attribute holds the foreground in its low four bits and the background above them, so
// these four are all drawn on black.
constexpr TextAttribute kWhite = 0x0F;
constexpr TextAttribute kLightGrey = 0x07;
constexpr TextAttribute kLightCyan = 0x0B;
constexpr TextAttribute kCyan = 0x03;

// Marks an entry whose cells are all spaces.
constexpr const char* kBlank = nullptr;

// One stretch of the picture: a row, its first and last column, the text and its colour.
struct FormEntry {
    int row;
    // Columns count from 1 and both ends are included, so a single cell has the same number twice.
    int first_column;
    int last_column;
    // Must be exactly as long as the columns it covers: "zarn application generator" has 26
    // characters for columns 27 to 52. Blank stretches use kBlank instead.
    const char* text;
    // Checked for blank stretches too, so a space in the wrong colour is a difference.
    TextAttribute colour;
};

// Every cell the form draws, row by row; anything not listed must stay as it was.
const FormEntry kFormEntries[] = {
    {1, 1, 22, kBlank, kWhite},
    {1, 23, 23, ".", kWhite},
    {1, 24, 25, "xX", kLightGrey},
    {1, 26, 26, "[", kLightCyan},
    {1, 27, 52, "zarn application generator", kCyan},
    {1, 53, 53, "]", kLightCyan},
    {1, 54, 55, "Xx", kLightGrey},
    {1, 56, 56, ".", kWhite},

    {2, 1, 2, "Ha", kLightCyan},
    {2, 3, 5, "ndl", kCyan},
    {2, 6, 6, "e", kLightGrey},
    {2, 7, 7, ":", kWhite},

    {3, 1, 2, "Cu", kLightCyan},
    {3, 3, 5, "rre", kCyan},
    {3, 6, 14, "nt Affils", kLightGrey},
    {3, 15, 15, ":", kWhite},

    {4, 1, 2, "Pr", kLightCyan},
    {4, 3, 5, "evi", kCyan},
    {4, 6, 15, "ous Affils", kLightGrey},
    {4, 16, 16, ":", kWhite},

    {5, 1, 2, "2-", kLightCyan},
    {5, 3, 5, "3le", kCyan},
    {5, 6, 10, "tter?", kLightGrey},
    {5, 11, 11, kBlank, kLightGrey},
    {5, 12, 16, "[   ]", kWhite},
    {5, 17, 17, kBlank, kWhite},
    {5, 18, 18, "<", kLightCyan},
    {5, 19, 19, "-", kCyan},
    {5, 20, 20, kBlank, kCyan},
    {5, 21, 38, kBlank, kLightGrey},

    {7, 1, 2, "po", kWhite},
    {7, 3, 30, "sitions are you applying for", kLightGrey},
    {7, 31, 31, ":", kWhite},

    {9, 1, 2, "Re", kLightCyan},
    {9, 3, 4, "al", kCyan},
    {9, 5, 5, kBlank, kCyan},
    {9, 6, 9, "name", kLightGrey},
    {9, 10, 10, ":", kWhite},
    {9, 11, 34, kBlank, kWhite},
    {9, 35, 36, "Do", kLightCyan},
    {9, 37, 37, kBlank, kLightCyan},
    {9, 38, 39, "yo", kCyan},
    {9, 40, 51, "u run a bbs?", kLightGrey},
    {9, 52, 52, kBlank, kLightGrey},
    {9, 53, 55, "[ ]", kWhite},

    {10, 1, 2, "Ph", kLightCyan},
    {10, 3, 4, "on", kCyan},
    {10, 5, 12, "e number", kLightGrey},
    {10, 13, 23, ": (   )   -", kWhite},
    {10, 24, 34, kBlank, kWhite},
    {10, 35, 36, "If", kLightCyan},
    {10, 37, 37, kBlank, kLightCyan},
    {10, 38, 39, "ye", kCyan},
    {10, 40, 40, "s", kLightGrey},
    {10, 41, 41, ":", kWhite},

    {11, 1, 2, "Ad", kLightCyan},
    {11, 3, 4, "dr", kCyan},
    {11, 5, 13, "ess line1", kLightGrey},
    {11, 14, 14, ":", kWhite},
    {11, 15, 35, kBlank, kWhite},
    {11, 36, 37, "Na", kLightCyan},
    {11, 38, 39, "me", kCyan},
    {11, 40, 40, ":", kWhite},

    {12, 1, 2, "Ad", kLightCyan},
    {12, 3, 4, "dr", kCyan},
    {12, 5, 13, "ess line2", kLightGrey},
    {12, 14, 14, ":", kWhite},
    {12, 15, 35, kBlank, kWhite},
    {12, 36, 37, "Nu", kLightCyan},
    {12, 38, 39, "mb", kCyan},
    {12, 40, 41, "er", kLightGrey},
    {12, 42, 42, ":", kWhite},

    {13, 1, 2, "Ci", kLightCyan},
    {13, 3, 4, "ty", kCyan},
    {13, 5, 5, ":", kWhite},
    {13, 6, 35, kBlank, kWhite},
    {13, 36, 37, "Af", kLightCyan},
    {13, 38, 39, "fi", kCyan},
    {13, 40, 41, "ls", kLightGrey},
    {13, 42, 42, ":", kWhite},

    {14, 1, 2, "St", kLightCyan},
    {14, 3, 4, "at", kCyan},
    {14, 5, 5, "e", kLightGrey},
    {14, 6, 6, ":", kWhite},
    {14, 7, 16, kBlank, kWhite},
    {14, 17, 17, "Z", kLightCyan},
    {14, 18, 18, "i", kCyan},
    {14, 19, 19, "p", kLightGrey},
    {14, 20, 20, ":", kWhite},
    {14, 21, 35, kBlank, kWhite},
    {14, 36, 37, "Sy", kLightCyan},
    {14, 38, 39, "so", kCyan},
    {14, 40, 41, "ps", kLightGrey},
    {14, 42, 42, ":", kWhite},

    {15, 1, 2, "Co", kLightCyan},
    {15, 3, 4, "un", kCyan},
    {15, 5, 7, "try", kLightGrey},
    {15, 8, 8, ":", kWhite},
    {15, 9, 35, kBlank, kWhite},
    {15, 36, 38, "any", kLightCyan},
    {15, 39, 40, "th", kCyan},
    {15, 41, 49, "ing else?", kLightGrey},
    {15, 50, 50, ":", kWhite},

    {16, 1, 2, "In", kLightCyan},
    {16, 3, 4, "te", kCyan},
    {16, 5, 15, "rnet e-mail", kLightGrey},
    {16, 16, 16, ":", kWhite},

    {17, 1, 2, "We", kLightCyan},
    {17, 3, 3, "b", kCyan},
    {17, 4, 4, kBlank, kCyan},
    {17, 5, 8, "Page", kLightGrey},
    {17, 9, 9, ":", kWhite},

    {18, 1, 2, "Wh", kLightCyan},
    {18, 3, 4, "at", kCyan},
    {18, 5, 5, kBlank, kCyan},
    {18, 6, 35, "is the best way to contact you", kLightGrey},
    {18, 36, 36, ":", kWhite},
};

struct ExpectedCell {
    ScreenCell cell;
    // Tells a space the form writes from a cell it leaves alone; the two can look the same once
    // the background is a space.
    bool drawn;
};

// The screen the form must leave when every cell held `background` before.
std::vector<ExpectedCell> ExpectedForm(ScreenCell background) {
    std::vector<ExpectedCell> screen(kScreenCellCount, ExpectedCell{background, false});
    for (const FormEntry& entry : kFormEntries) {
        // Both ends count, so "[   ]" in columns 12 to 16 gives 5.
        const int width = entry.last_column - entry.first_column + 1;
        if (entry.text != kBlank) {
            // Catches a slip in the table itself. EXPECT is used because ASSERT cannot appear in a
            // function that returns a value.
            EXPECT_EQ(std::strlen(entry.text), static_cast<std::size_t>(width)) << "row " << entry.row;
        }
        for (int offset = 0; offset < width; ++offset) {
            const auto character = static_cast<std::uint8_t>(entry.text == kBlank ? ' ' : entry.text[offset]);
            ExpectedCell& expected =
                screen[static_cast<std::size_t>(ScreenCellIndex(entry.first_column + offset, entry.row))];
            // Two entries claiming one cell would let the later one hide the earlier, so each cell
            // may be claimed once.
            EXPECT_FALSE(expected.drawn) << "overlapping entries at row " << entry.row;
            expected = {{character, entry.colour}, true};
        }
    }
    return screen;
}

// Drops the drawn marks, as the comparison with the screen needs only the plain cells.
std::string FormDifferences(const std::vector<ExpectedCell>& expected) {
    std::vector<ScreenCell> screen;
    for (const ExpectedCell& cell : expected) screen.push_back(cell.cell);
    return ScreenDifferences(screen);
}

// Writes straight into the screen's cells from the first one on, which is why the next test can
// run without a console.
void DrawForm() { ExpandScreenImage(FormImage, &ScreenCells[0], kFormImageLength); }

TEST(FormImage, DrawsExactlyTheFormOverWhateverWasThere) {
    // The three differ from one another in both character and colour. A cell the image wrongly
    // writes with a fixed value can match at most one of them, so it shows up against the others.
    const ScreenCell backgrounds[] = {{'.', 0x1E}, {0xB1, 0xF0}, {0, 0}};
    for (const ScreenCell& background : backgrounds) {
        for (ScreenCell& cell : ScreenCells) cell = background;
        DrawForm();
        // The braces turn the attribute into an int, so that a failure prints it as a number.
        EXPECT_EQ(FormDifferences(ExpectedForm(background)), "") << "background " << int{background.attribute};
    }
}

TEST(FormImage, UnwrittenCellsKeepTheClearedConsoleColours) {
    // As in a run: the console clears to its colours, then the form is drawn over them.
    MemoryConsole console(0x17);
    ConsoleClear();
    DrawForm();
    EXPECT_EQ(FormDifferences(ExpectedForm({' ', 0x17})), "");
    // Clearing puts the cursor at column 1, row 1, and drawing the form must not move it.
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), 1);
}

// Input cells must be white spaces or left undrawn, so an answer never covers a label.
TEST(FormImage, EveryFieldLiesOnBlankCells) {
    // Works on the table and not on the screen, and so relies on the first test to prove that the
    // image matches it. Undrawn cells come out as spaces with attribute 0.
    const std::vector<ExpectedCell> form = ExpectedForm({' ', 0x00});
    for (const FormField& field : FormFields) {
        // A field of width 3 at column 13 covers columns 13 to 15.
        for (int column = field.column; column < field.column + field.width; ++column) {
            const ExpectedCell& cell = form[static_cast<std::size_t>(ScreenCellIndex(column, field.row))];
            EXPECT_EQ(cell.cell.character, ' ') << "column " << column << " row " << int{field.row};
            // An undrawn cell has the background's colour here, not white, so only its character
            // can be checked.
            if (cell.drawn) {
                EXPECT_EQ(cell.cell.attribute, kWhite) << "column " << column << " row " << int{field.row};
            }
        }
    }
}

TEST(FormImage, BracketedFieldsSitBetweenTheirMarks) {
    // The first and last columns are those of the input cells; the marks stand one column outside
    // them. In row 10 the area code takes 16 to 18, so '(' is at 15 and ')' at 19, and that same
    // ')' is the mark before the exchange at 20.
    struct Enclosure {
        int row;
        int first_column;
        int last_column;
        char before;
        char after;
    };
    // Letter code, phone area, exchange and line, and the board question.
    const Enclosure enclosures[] = {
        {5, 13, 15, '[', ']'},  {10, 16, 18, '(', ')'}, {10, 20, 22, ')', '-'},
        {10, 24, 27, '-', ' '}, {9, 54, 54, '[', ']'},
    };
    MemoryConsole console(0x07);
    ConsoleClear();
    DrawForm();
    for (const Enclosure& enclosure : enclosures) {
        // Names the row and column in a failure, since the checks below are shared by the five
        // places.
        SCOPED_TRACE("row " + std::to_string(enclosure.row) + " from column " + std::to_string(enclosure.first_column));
        EXPECT_EQ(ScreenCells[ScreenCellIndex(enclosure.first_column - 1, enclosure.row)].character, enclosure.before);
        EXPECT_EQ(ScreenCells[ScreenCellIndex(enclosure.last_column + 1, enclosure.row)].character, enclosure.after);
        for (int column = enclosure.first_column; column <= enclosure.last_column; ++column) {
            // Read back from the drawn screen, so this holds for the image itself and not just for
            // the table.
            const ScreenCell& cell = ScreenCells[ScreenCellIndex(column, enclosure.row)];
            EXPECT_EQ(cell.character, ' ');
            EXPECT_EQ(cell.attribute, kWhite);
        }
    }
}

}  // namespace
