/*
 * Runs scripted keys through EditField on an in-memory console and checks the text it gives back,
 * the cells it draws, the cursor, the bell and the ways a program can end. Most cases are rows of
 * one table run by a parameterised test; the separate tests cover what a row cannot express, such
 * as the cursor at each key or two fields in turn. Each test makes the console, clears it, queues
 * its keys and places the cursor before calling EditField, which draws from the cursor and reads
 * until Enter or the program's end. The death tests repeat the Esc and break endings in a child
 * process.
 */
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "console/console.h"
#include "console/memory/memory_console.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_text.h"

namespace {

// Clear of the screen's edges, so that the cells just before and just after a field exist and can
// be checked for stray writes.
constexpr int kColumn = 10;
constexpr int kRow = 5;

struct EditCase {
    const char* name;
    int width;
    const char* keys;  // ends with Enter (\r)
    const char* answer;
    // Counts characters in the field, not keys: the ellipsis typed after "ab" becomes three full
    // stops and leaves 5 here.
    int cursor_before_enter;  // characters before the cursor when Enter was read
    // Rows that leave this out still assert something: that the bell stayed silent.
    int bells = 0;
};

// Refusals ring once per run of keys. In "abcde<L>fg<B>h" with width 3, d rings and e is silent;
// the left arrow ends the run, so f rings and g is silent; backspace then removes b and h goes in,
// giving "ahc" with two bells. A full field refuses overwriting as well, even where the length
// would not change.
const EditCase kEditCases[] = {
    {"plain typing", 10, "abc\r", "abc", 3},
    {"enter at once", 10, "\r", "", 0},
    {"insert in the middle", 10, "abc<L><L>X\r", "aXbc", 2},
    {"overwrite in the middle keeps the length", 10, "abcd<H><R><I>XY\r", "aXYd", 3},
    {"overwrite at the end appends", 10, "ab<I>cd\r", "abcd", 4},
    {"full field ignores typing with the bell", 3, "abcd\r", "abc", 3, 1},
    {"full field ignores overwriting too", 3, "abc<H><I>X\r", "abc", 0, 1},
    {"a run of keys refused rings once", 3, "abcdefgh\r", "abc", 3, 1},
    {"another key between refusals rings again", 3, "abcde<L>fg<B>h\r", "ahc", 2, 2},
    {"each refusal typed on its own rings", 3, "abcd<P>e<P>f\r", "abc", 3, 3},
    {"a paste after a pause rings once more", 3, "abcd<P>efgh\r", "abc", 3, 2},
    {"backspace removes before the cursor", 10, "abc<L><B>\r", "ac", 1},
    {"backspace at the start does nothing", 10, "abc<H><B>\r", "abc", 0},
    {"delete removes after the cursor", 10, "abc<H><D>\r", "bc", 0},
    {"delete at the end does nothing", 10, "abc<D>\r", "abc", 3},
    {"left at the start and right at the end do nothing", 10, "<L>a<R><R>b\r", "ab", 2},
    {"home and end", 10, "bc<H>a<E>d\r", "abcd", 4},
    {"room made by backspace takes a character", 3, "abc<B>z\r", "abz", 3},
    {"control codes and high codes are ignored", 10, "a\tb<3><127><200><10>c\r", "abc", 3},
    {"unknown extended keys do nothing", 10, "ab<X:72><X:80><X:59>c\r", "abc", 3},
    {"insert toggles back on", 10, "abc<H><I><I>X\r", "Xabc", 1},
    {"width one field full", 1, "yn\r", "y", 1, 1},
    {"extended key with second code 13 ends the field", 10, "ab<X:13>cd\r", "ab", 2},
    // Characters beyond ASCII: their ASCII forms, whole or not at all; the bell for one not taken.
    {"letters beyond ascii as their ascii forms", 20, "Se<U:E1>n O<U:2019>Brien-Gro<U:DF>\r", "Sean O'Brien-Gross", 18},
    {"punctuation beyond ascii", 30,
     "<U:C6>r<U:F8>sk<U:F8>bing <U:201C>Test<U:201D> <U:2013> ok<U:2026><U:2014><U:A0>!\r",
     "AEroskobing \"Test\" - ok...- !", 29},
    {"no ascii form rings the bell", 10, "ab<U:4E2D><U:1F600>cd\r", "abcd", 4, 2},
    {"a mark after its letter adds nothing", 10, "e<U:301>t\r", "et", 2},
    {"a form inserted mid-field", 10, "ad<L><U:DF>\r", "assd", 3},
    {"a form filling the field exactly", 5, "ab<U:2026>\r", "ab...", 5},
    {"a form longer than the room is refused whole", 4, "ab<U:2026>c\r", "abc", 3, 1},
    {"a form overwriting within the text", 5, "abcd<H><I><U:C6>\r", "AEcd", 2},
    {"a form overwriting past the end needs room for the rest", 5, "abcd<L><I><U:2026>\r", "abcd", 3, 1},
    {"a form in a full field", 2, "ab<U:DF><H><I><U:DF>\r", "ab", 0, 2},
};

class FieldEditorCase : public ::testing::TestWithParam<EditCase> {};

TEST_P(FieldEditorCase, GivesTheTextOnScreen) {
    const EditCase& c = GetParam();
    MemoryConsole console;
    ConsoleClear();
    // The whole script is queued before the editor starts, since EditField does not return between
    // keys.
    TypeScript(console, c.keys);
    ConsoleMoveTo(kColumn, kRow);
    FieldText answer;
    answer.length = 7;  // left over from somewhere: the editor starts empty
    EditField(static_cast<std::uint8_t>(c.width), answer, '_');

    EXPECT_EQ(std::string(answer.View()), c.answer);
    // The same row gives the expected screen: "abc" in a field of 10 must show as "abc" and seven
    // fill characters.
    std::string shown = c.answer;
    shown.resize(static_cast<std::size_t>(c.width), '_');
    EXPECT_EQ(ScreenText(kColumn, kRow, c.width), shown);
    // The fill is '_' and the cleared screen holds spaces, so one fill character too many shows up
    // here.
    EXPECT_EQ(ScreenCells[ScreenCellIndex(kColumn + c.width, kRow)].character, ' ') << "wrote past the field";
    EXPECT_EQ(ScreenCells[ScreenCellIndex(kColumn - 1, kRow)].character, ' ') << "wrote before the field";
    // An assertion that stops the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(console.CursorAtWaits().empty());
    // One position is recorded for each key read, so the last belongs to Enter: for "abc<L><L>X"
    // it is column 10 + 2 = 12.
    EXPECT_EQ(console.CursorAtWaits().back(), std::make_pair(kColumn + c.cursor_before_enter, kRow));
    // After Enter: column 1 of the row below.
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), kRow + 1);
    EXPECT_EQ(console.Bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditorCase, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& param_info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so two case names that differ just in punctuation would
                             // clash.
                             std::string name;
                             for (const char* p = param_info.param.name; *p != '\0'; ++p) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(FieldEditor, RedrawsBeforeEveryKeyWithTheCursorInPlace) {
    MemoryConsole console;
    ConsoleClear();
    TypeScript(console, "ab<L>c\r");
    ConsoleMoveTo(kColumn, kRow);
    FieldText answer;
    EditField(5, answer, ' ');
    // The waits for a, b, the left arrow, c and Enter, in that order: the arrow is read at column
    // 12 and moves the cursor back to 11, where c goes in before b.
    const std::vector<std::pair<int, int>> expected = {
        {kColumn, kRow}, {kColumn + 1, kRow}, {kColumn + 2, kRow}, {kColumn + 1, kRow}, {kColumn + 2, kRow}};
    EXPECT_EQ(console.CursorAtWaits(), expected);
    EXPECT_EQ(std::string(answer.View()), "acb");
}

TEST(FieldEditor, WritesInTheCurrentColours) {
    MemoryConsole console(0x1E);
    ConsoleClear();
    // Clearing already paints the console's colours, so the cells are spoiled first; otherwise the
    // check would pass even if the editor wrote no colours.
    for (int c = kColumn; c < kColumn + 4; ++c) ScreenCells[ScreenCellIndex(c, kRow)] = {'#', 0x0F};
    TypeScript(console, "ok\r");
    ConsoleMoveTo(kColumn, kRow);
    FieldText answer;
    EditField(4, answer, ' ');
    for (int c = kColumn; c < kColumn + 4; ++c) {
        EXPECT_EQ(ScreenCells[ScreenCellIndex(c, kRow)].attribute, 0x1E) << "column " << c;
    }
    EXPECT_EQ(ScreenText(kColumn, kRow, 4), "ok  ");
}

TEST(FieldEditor, EscEndsTheProgramWithTheFieldAsDrawn) {
    // Esc as a plain character and as an extended key with second code 27 must end the program
    // alike.
    for (const char* keys : {"ab\x1b", "ab<X:27>"}) {
        MemoryConsole console;
        ConsoleClear();
        TypeScript(console, keys);
        ConsoleMoveTo(kColumn, kRow);
        FieldText answer;
        // The in-memory console throws ProgramEnded in place of leaving the process, which lets
        // the screen be examined afterwards.
        try {
            EditField(6, answer, '.');
            FAIL() << "Esc returned from the editor";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.status, 0);
            EXPECT_TRUE(ended.line_after.empty());
        }
        EXPECT_EQ(ScreenText(kColumn, kRow, 6), "ab....");
        // No line end: the cursor stays in the field.
        EXPECT_EQ(ConsoleColumn(), kColumn + 2);
        EXPECT_EQ(ConsoleRow(), kRow);
    }
}

TEST(FieldEditor, InsertModeIsOnAgainInTheNextField) {
    MemoryConsole console;
    ConsoleClear();
    // Both answers are queued at once, so the first call must stop at its own Enter and leave the
    // rest for the second.
    TypeScript(console,
               "abc<H><I>X\r"
               "abc<H>X\r");
    FieldText first;
    FieldText second;
    ConsoleMoveTo(kColumn, kRow);
    EditField(10, first, ' ');
    ConsoleMoveTo(kColumn, kRow + 2);
    EditField(10, second, ' ');
    EXPECT_EQ(std::string(first.View()), "Xbc");
    EXPECT_EQ(std::string(second.View()), "Xabc");
}

TEST(FieldEditor, BreakWritesCaretCAndEndsWith255) {
    MemoryConsole console;
    ConsoleClear();
    TypeScript(console, "abc");
    // The break takes its place behind the three keys queued so far; the text queued next lies
    // beyond it.
    console.BreakAfterQueuedKeys();
    TypeScript(console, "never read\r");
    ConsoleMoveTo(kColumn, kRow);
    FieldText answer;
    try {
        EditField(8, answer, ' ');
        FAIL() << "break returned from the editor";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    // The mark goes in at the cursor, and unlike after Esc the cursor then moves to the start of
    // the next row.
    EXPECT_EQ(ScreenText(kColumn, kRow, 8), "abc^C   ");
    EXPECT_EQ(console.KeysLeft(), 0u) << "waiting keys are discarded";
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), kRow + 1);
}

}  // namespace

namespace {

// The same two endings as real process exits.
void EditUntilTheProgramEnds(const char* keys, bool then_break) {
    MemoryConsole console;
    // EXPECT_EXIT looks at the exit status of a child process, so the ending must be a real exit
    // and not an exception.
    console.ThrowOnLeave(false);
    ConsoleClear();
    TypeScript(console, keys);
    if (then_break) console.BreakAfterQueuedKeys();
    ConsoleMoveTo(kColumn, kRow);
    FieldText answer;
    EditField(8, answer, ' ');
}

TEST(FieldEditorDeathTest, EscExitsWithStatusZero) {
    EXPECT_EXIT(EditUntilTheProgramEnds("ab\x1b", false), ::testing::ExitedWithCode(0), "");
}

TEST(FieldEditorDeathTest, BreakExitsWithStatus255) {
    EXPECT_EXIT(EditUntilTheProgramEnds("ab", true), ::testing::ExitedWithCode(255), "");
}

}  // namespace
