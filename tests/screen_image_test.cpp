/*
 * Checks how a stream of colour, run and new-line codes expands into the character and attribute
 * cells of the screen. The screen is filled with a marker cell, a stream is expanded at some
 * place, and the whole screen is compared with one built from the cells that should have been
 * written, so a stray write shows as surely as a missing one. ScreenCells is shared by the tests,
 * so the fill must come before the expansion. Two tables of cases feed one parameterised test; the
 * tests after it cover lengths, destinations and state left behind.
 */
#include "screen/screen_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory/memory_console.h"
#include "tests/support/screen_text.h"

namespace {

// What every cell holds before an expansion: nothing the streams below ever write.
constexpr ScreenCell kUntouched = {'~', 0x5A};

// Cells written from (column, row) on, one per character, all in one attribute.
struct CellSpan {
    // Columns and rows count from 1: column 1, row 1 is the first cell and column 80, row 25 the
    // last.
    int column;
    int row;
    std::string characters;
    TextAttribute attribute;
};

struct ExpansionCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::uint8_t> stream;
    int start_column;
    int start_row;
    // Empty when the stream should leave the whole screen untouched.
    std::vector<CellSpan> written;
};

void FillScreen(ScreenCell cell) {
    for (ScreenCell& each : ScreenCells) each = cell;
}

std::vector<ScreenCell> ExpectedScreen(const std::vector<CellSpan>& written) {
    std::vector<ScreenCell> screen(kScreenCellCount, kUntouched);
    for (const CellSpan& span : written) {
        int cell = ScreenCellIndex(span.column, span.row);
        for (char character : span.characters) {
            // The index just counts on, so a long span wraps into the next rows: 256 spaces from
            // the first cell end at column 16 of row 4. A span past the last cell makes at() throw
            // instead of writing outside the vector.
            screen.at(static_cast<std::size_t>(cell++)) = {static_cast<std::uint8_t>(character), span.attribute};
        }
    }
    return screen;
}

// The length is passed in 16 bits, so a stream may hold at most 65535 bytes; 65536 would arrive as
// 0.
void Expand(const std::vector<std::uint8_t>& stream, int column, int row) {
    ExpandScreenImage(stream.data(), &ScreenCells[ScreenCellIndex(column, row)],
                      static_cast<std::uint16_t>(stream.size()));
}

std::string Repeated(int count, char character) { return std::string(static_cast<std::size_t>(count), character); }

// Light grey, `count` new-line codes, then one character.
std::vector<std::uint8_t> NewLinesThen(int count, std::uint8_t character) {
    std::vector<std::uint8_t> stream{0x07};
    stream.insert(stream.end(), static_cast<std::size_t>(count), 0x18);
    stream.push_back(character);
    return stream;
}

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const ExpansionCase& example, std::ostream* out) { *out << example.name; }

std::string CaseName(const ::testing::TestParamInfo<ExpansionCase>& case_info) { return case_info.param.name; }

class ScreenImageExpansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(ScreenImageExpansion, WritesExactlyTheCellsOfTheStream) {
    const ExpansionCase& example = GetParam();
    FillScreen(kUntouched);
    Expand(example.stream, example.start_column, example.start_row);
    EXPECT_EQ(ScreenDifferences(ExpectedScreen(example.written)), "");
}

// In an attribute the low four bits are the foreground, the next three the background and the top
// bit blink: 0x1B gives 0x80, 0x14 makes it 0xC0, 0x0E makes it 0xCE. A run writes one cell more
// than its count, so 0x19 0x18 gives 25 spaces. A new line goes by the start of the current row,
// not the last cell written: 15 spaces from column 71 end in row 2, yet the next character lands
// at column 71 of that same row.
const ExpansionCase kCodeCases[] = {
    {"CharacterBeforeAnyColourIsBlackOnBlack", {'A', 'B'}, 1, 1, {{1, 1, "AB", 0x00}}},
    {"ForegroundCodesReplaceForegroundOnly",
     {0x1B, 0x14, 0x0E, 'A', 0x03, 'B'},
     1,
     1,
     {{1, 1, "A", 0xCE}, {2, 1, "B", 0xC3}}},
    {"BackgroundCodeKeepsBlinkAndForeground", {0x1B, 0x14, 'A'}, 1, 1, {{1, 1, "A", 0xC0}}},
    {"BackgroundCodeReplacesEarlierBackground",
     {0x0B, 0x17, 'A', 0x12, 'B', 0x10, 'C'},
     1,
     1,
     {{1, 1, "A", 0x7B}, {2, 1, "B", 0x2B}, {3, 1, "C", 0x0B}}},
    {"BlinkToggleSwitchesOnAndOff", {0x0F, 0x1B, 'A', 0x1B, 'B'}, 1, 1, {{1, 1, "A", 0x8F}, {2, 1, "B", 0x0F}}},
    {"IgnoredCodesWriteAndChangeNothing", {0x07, 0x1C, 'A', 0x1D, 0x1E, 0x1F, 'B'}, 1, 1, {{1, 1, "AB", 0x07}}},
    {"HighCharactersAreWrittenAsTheyAre", {0x07, 0x20, 0x7F, 0xB0, 0xFF}, 1, 1, {{1, 1, "\x20\x7F\xB0\xFF", 0x07}}},
    {"SpaceRunOfZeroWritesOneSpace", {0x0A, 0x19, 0x00, 'X'}, 1, 1, {{1, 1, " X", 0x0A}}},
    {"SpaceRunOfFFWrites256CarryingOnIntoLaterRows",
     {0x0A, 0x19, 0xFF, 'X'},
     1,
     1,
     {{1, 1, Repeated(256, ' ') + "X", 0x0A}}},
    {"RunCountIsNeverReadAsACode", {0x0A, 0x19, 0x18, 'X'}, 1, 1, {{1, 1, Repeated(25, ' ') + "X", 0x0A}}},
    {"CharacterRunWritesCountPlusOneCopies",
     {0x0A, 0x1A, 0x04, 0xDB, 'X'},
     1,
     1,
     {{1, 1, "\xDB\xDB\xDB\xDB\xDBX", 0x0A}}},
    {"CharacterRunCopiesACodeByteAsACharacter", {0x0A, 0x1A, 0x01, 0x18, 'X'}, 1, 1, {{1, 1, "\x18\x18X", 0x0A}}},
    {"NewLineReturnsToTheStartColumnOneRowDown",
     {0x07, 'A', 'B', 'C', 0x18, 'D', 0x18, 0x18, 'E'},
     5,
     3,
     {{5, 3, "ABC", 0x07}, {5, 4, "D", 0x07}, {5, 6, "E", 0x07}}},
    {"NewLineAfterWrappingGoesBelowTheRowStartNotTheLastCell",
     {0x07, 0x19, 0x0E, 0x18, 'D'},
     71,
     1,
     {{71, 1, Repeated(15, ' '), 0x07}, {71, 2, "D", 0x07}}},
    {"ColoursSurviveANewLine", {0x0B, 0x1B, 'A', 0x18, 'B'}, 1, 1, {{1, 1, "A", 0x8B}, {1, 2, "B", 0x8B}}},
};

INSTANTIATE_TEST_SUITE_P(ScreenImageCodes, ScreenImageExpansion, ::testing::ValuesIn(kCodeCases), CaseName);

// Streams that leave the format or the screen: the expander stops or drops cells, never strays.
const ExpansionCase kBoundsCases[] = {
    {"StreamEndingInsideASpaceRunStopsThere", {0x07, 'A', 0x19}, 1, 1, {{1, 1, "A", 0x07}}},
    {"StreamEndingInsideACharacterRunStopsThere", {0x07, 'A', 0x1A, 0x03}, 1, 1, {{1, 1, "A", 0x07}}},
    {"RunFromNearTheEndWritesOnlyTheLastCells", {0x07, 0x19, 0x09, 'X'}, 76, 25, {{76, 25, Repeated(5, ' '), 0x07}}},
    {"CharactersPastTheLastCellAreDropped", {0x07, 'A', 'B', 'C'}, 79, 25, {{79, 25, "AB", 0x07}}},
    {"NewLineOffTheLastRowEndsTheWriting", {0x07, 'A', 0x18, 'B', 0x19, 0x10}, 1, 25, {{1, 25, "A", 0x07}}},
    {"TwentyFourNewLinesReachTheLastRow", NewLinesThen(24, 'Z'), 1, 1, {{1, 25, "Z", 0x07}}},
    {"TwentyFiveNewLinesLeaveTheScreen", NewLinesThen(25, 'Z'), 1, 1, {}},
    {"RunPastTheEndThenNewLineWritesTheLastRowAgain",
     {0x07, 0x19, 0xFF, 0x18, 0x0B, 'Z'},
     1,
     24,
     {{1, 24, Repeated(160, ' '), 0x07}, {1, 25, "Z", 0x0B}}},
};

// Cells past the end are dropped, but a new line still works from the row's start. From row 24 a
// run of 256 spaces fills the 160 cells left and loses 96; the new line then leads to row 25,
// where Z overwrites the first space.
INSTANTIATE_TEST_SUITE_P(ScreenImageBounds, ScreenImageExpansion, ::testing::ValuesIn(kBoundsCases), CaseName);

TEST(ScreenImage, ReadsNoByteAtOrPastTheGivenLength) {
    FillScreen(kUntouched);
    const std::uint8_t stream[] = {0x07, 'A', 0x1A, 0x03, 'Z', 'B'};
    // Length 4 ends after the run's count, though Z follows in the array. Reading on would show as
    // four Z cells after the A.
    ExpandScreenImage(stream, &ScreenCells[0], 4);
    EXPECT_EQ(ScreenDifferences(ExpectedScreen({{1, 1, "A", 0x07}})), "");

    FillScreen(kUntouched);
    ExpandScreenImage(stream, &ScreenCells[0], 0);
    EXPECT_EQ(ScreenDifferences(ExpectedScreen({})), "");
}

TEST(ScreenImage, AttributeStartsBlackAtEveryExpansion) {
    FillScreen(kUntouched);
    // Ends with blink and white set, 0x8F, which must not carry over to the B of the next call.
    Expand({0x1B, 0x0F, 'A'}, 1, 1);
    Expand({'B'}, 1, 2);
    EXPECT_EQ(ScreenDifferences(ExpectedScreen({{1, 1, "A", 0x8F}, {1, 2, "B", 0x00}})), "");
}

TEST(ScreenImage, LongestStreamFillsTheScreenAndNothingElse) {
    // 65535 characters from the first cell: 2000 land, the rest fall past the end.
    std::vector<std::uint8_t> stream(65535, 'Q');
    // The first byte is a colour, which leaves 65534 characters: 2000 fill the screen and 63534
    // are dropped.
    stream[0] = 0x0E;
    FillScreen(kUntouched);
    Expand(stream, 1, 1);
    EXPECT_EQ(ScreenDifferences(ExpectedScreen({{1, 1, Repeated(kScreenCellCount, 'Q'), 0x0E}})), "");
}

TEST(ScreenImage, DestinationOutsideTheScreenWritesNothing) {
    const std::uint8_t stream[] = {0x07, 'A', 0x19, 0x03};
    // Eight cells are enough to catch a stray write in full: the stream would fill five, the A and
    // four spaces.
    ScreenCell elsewhere[8];
    for (ScreenCell& cell : elsewhere) cell = kUntouched;
    FillScreen(kUntouched);

    ExpandScreenImage(stream, &elsewhere[0], sizeof stream);
    ExpandScreenImage(stream, nullptr, sizeof stream);
    // One past the last cell is the nearest address that is already outside the screen.
    ExpandScreenImage(stream, &ScreenCells[0] + kScreenCellCount, sizeof stream);

    for (const ScreenCell& cell : elsewhere) {
        EXPECT_EQ(cell.character, kUntouched.character);
        EXPECT_EQ(cell.attribute, kUntouched.attribute);
    }
    EXPECT_EQ(ScreenDifferences(ExpectedScreen({})), "");
}

TEST(ScreenImage, LeavesTheCursorAndTheConsoleColoursAlone) {
    MemoryConsole console(0x1E);
    ConsoleMoveTo(40, 12);
    // The stream sets 0x4F and moves down a row, so a change to the console's own colours or
    // cursor would show against 0x1E and column 40, row 12.
    Expand({0x0F, 0x14, 'A', 0x18, 'B'}, 1, 1);
    EXPECT_EQ(ConsoleColumn(), 40);
    EXPECT_EQ(ConsoleRow(), 12);
    EXPECT_EQ(ConsoleCurrentColours(), 0x1E);
}

}  // namespace
