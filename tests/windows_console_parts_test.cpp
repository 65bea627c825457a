// The pure parts of the Windows console device: the key events, the cell writes of a console
// without virtual-terminal sequences and the built-in capability set.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/form_image.h"
#include "console/console.h"
#include "console/memory/memory_console.h"
#include "console/vt/colour_codes.h"
#include "console/vt/presenter.h"
#include "console/windows/key_events.h"
#include "console/windows/legacy_cells.h"
#include "console/windows/vt_caps.h"
#include "screen/screen_image.h"

namespace {

// These have the values of dwControlKeyState in a Win32 key record and go into the last field of
// an event. They combine by or: AltGr arrives as right Alt with left Ctrl, 0x0001 | 0x0008 =
// 0x0009.
constexpr std::uint32_t kLeftAlt = 0x0002, kRightAlt = 0x0001, kLeftCtrl = 0x0008, kShift = 0x0010, kNumLock = 0x0020;
constexpr std::uint32_t kEnhanced = 0x0100;

// The decoder is taken by reference because it carries state between events: half of a surrogate
// pair waits in it for the other half. Only the first `count` entries of the buffer are filled and
// copied out, so an event that gives no key yields an empty vector.
std::vector<ConsoleKey> Keys(KeyEventDecoder& decoder, KeyEventFields event) {
    ConsoleKey keys[kMaxKeysPerEvent];
    const int count = KeysOfEvent(decoder, event, keys);
    return {keys, keys + count};
}

// A new decoder for each call, so nothing left pending by one event can alter the next case.
std::vector<ConsoleKey> Keys(KeyEventFields event) {
    KeyEventDecoder decoder;
    return Keys(decoder, event);
}

// Ord carries a plain character code (13 for Enter), Ext the PC scan code of a key without a
// character (71 for Home, 75 for Left), and Chr a code point beyond ASCII.
ConsoleKey Ord(std::uint32_t code) { return {ConsoleKeyKind::kOrdinary, code}; }
ConsoleKey Ext(std::uint32_t code) { return {ConsoleKeyKind::kExtended, code}; }
ConsoleKey Chr(std::uint32_t code) { return {ConsoleKeyKind::kCharacter, code}; }

// An event lists, in order: key down, repeat count, virtual key code, UTF-16 character, control
// key state.
struct KeyCase {
    const char* what;
    KeyEventFields event;
    std::vector<ConsoleKey> keys;
};

// Several cases differ in one field only, and that field decides. Left Alt with a letter gives
// nothing, yet AltGr with a character gives the character. A release gives nothing, unless it is
// the release of Alt (0x12) bringing a composed character. A repeat count of 0 still counts as one
// press.
TEST(WindowsKeyEvents, EachEventGivesTheFormsKeyCodes) {
    const KeyCase cases[] = {
        {"letter", {true, 1, 'A', u'a', 0}, {Ord('a')}},
        {"shifted letter", {true, 1, 'A', u'A', kShift}, {Ord('A')}},
        {"Enter", {true, 1, 0x0D, u'\r', 0}, {Ord(13)}},
        {"Esc", {true, 1, 0x1B, 0x1B, 0}, {Ord(27)}},
        {"Backspace", {true, 1, 0x08, 0x08, 0}, {Ord(8)}},
        {"Esc with no character, as wine gives it", {true, 1, 0x1B, 0, 0}, {Ord(27)}},
        {"Enter with no character", {true, 1, 0x0D, 0, 0}, {Ord(13)}},
        {"Ctrl-C is a key", {true, 1, 'C', 0x03, kLeftCtrl}, {Ord(3)}},
        {"Ctrl-Z is a key", {true, 1, 'Z', 0x1A, kLeftCtrl}, {Ord(26)}},
        {"Home", {true, 1, 0x24, 0, kEnhanced}, {Ext(71)}},
        {"End", {true, 1, 0x23, 0, kEnhanced}, {Ext(79)}},
        {"Left", {true, 1, 0x25, 0, kEnhanced}, {Ext(75)}},
        {"Right", {true, 1, 0x27, 0, kEnhanced}, {Ext(77)}},
        {"Ins", {true, 1, 0x2D, 0, kEnhanced}, {Ext(82)}},
        {"Del", {true, 1, 0x2E, 0, kEnhanced}, {Ext(83)}},
        {"keypad 7 without Num Lock", {true, 1, 0x24, 0, 0}, {Ext(71)}},
        {"keypad . without Num Lock", {true, 1, 0x2E, 0, 0}, {Ext(83)}},
        {"keypad 7 with Num Lock", {true, 1, 0x67, u'7', kNumLock}, {Ord('7')}},
        {"held key repeats", {true, 3, 'X', u'x', 0}, {Ord('x'), Ord('x'), Ord('x')}},
        {"no repeat count", {true, 0, 'X', u'x', 0}, {Ord('x')}},
        {"held Left repeats", {true, 2, 0x25, 0, kEnhanced}, {Ext(75), Ext(75)}},
        {"e acute", {true, 1, 0xDE, u'\u00e9', 0}, {Chr(0xE9)}},
        {"AltGr character", {true, 1, 'Q', u'@', kRightAlt | kLeftCtrl}, {Ord('@')}},
        {"release", {false, 1, 'A', u'a', 0}, {}},
        {"Alt+letter", {true, 1, 'F', u'f', kLeftAlt}, {}},
        {"Alt with keypad Home while composing", {true, 1, 0x24, 0, kLeftAlt}, {}},
        {"Shift alone", {true, 1, 0x10, 0, kShift}, {}},
        {"F1", {true, 1, 0x70, 0, 0}, {}},
        {"Ctrl-Break as a key event", {true, 1, 0x03, 0, kLeftCtrl}, {}},
        {"what wine gives for an unknown sequence", {true, 1, 0, 0, 0}, {}},
        {"Alt-composed character on the release of Alt", {false, 1, 0x12, u'\u00fc', 0}, {Chr(0xFC)}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(Keys(c.event), c.keys) << c.what;
}

TEST(WindowsKeyEvents, ASurrogatePairIsOneCharacter) {
    KeyEventDecoder decoder;
    EXPECT_TRUE(Keys(decoder, {true, 1, 0, 0xD83D, 0}).empty());
    // The halves join as 0x10000 + (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) = 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    EXPECT_EQ(Keys(decoder, {true, 1, 0, 0xDE00, 0}), std::vector<ConsoleKey>{Chr(0x1F600)});
    // A lone second half, or a first half followed by something else, is no character.
    EXPECT_TRUE(Keys(decoder, {true, 1, 0, 0xDE00, 0}).empty());
    EXPECT_TRUE(Keys(decoder, {true, 1, 0, 0xD83D, 0}).empty());
    // The letter must come through and also drop the waiting first half; otherwise the second half
    // sent next would complete a pair across it.
    EXPECT_EQ(Keys(decoder, {true, 1, 'A', u'a', 0}), std::vector<ConsoleKey>{Ord('a')});
    EXPECT_TRUE(Keys(decoder, {true, 1, 0, 0xDE00, 0}).empty());
}

TEST(WindowsCellWrites, ThePcAttributeIsTheConsolesLessTheBlinkBit) {
    EXPECT_EQ(ConsoleAttributeOf(0x1F), 0x1F);  // white on blue: FOREGROUND_* | INTENSITY | BACKGROUND_BLUE
    EXPECT_EQ(ConsoleAttributeOf(0x0B), 0x0B);  // light cyan: blue, green, intensity
    // 0x8E is 0x80 | 0x0E. Bit 7 means blink in a PC attribute but BACKGROUND_INTENSITY to the
    // Windows console, so it is masked off.
    EXPECT_EQ(ConsoleAttributeOf(0x8E), 0x0E);  // blinking yellow: no bright background instead
}

TEST(WindowsCellWrites, OnlyTheChangedRowsAreWrittenWithTheirGlyphs) {
    static ScreenCell cells[kScreenCellCount];
    for (ScreenCell& cell : cells) cell = {' ', 0x07};
    static LegacyCell out[kScreenCellCount];
    LegacyScreen shown;
    // Nothing is recorded in `shown` yet, so the first plan covers all 25 rows. Planning also
    // updates `shown`, which is why the same call repeated has no rows left to write.
    LegacyWrite first = PlanLegacyWrite(cells, 80, 25, shown, out);
    EXPECT_EQ(first.first_row, 1);
    EXPECT_EQ(first.last_row, 25);
    EXPECT_EQ(PlanLegacyWrite(cells, 80, 25, shown, out).Rows(), 0);

    cells[ScreenCellIndex(3, 4)] = {0xC9, 0x1B};   // the box corner
    cells[ScreenCellIndex(80, 6)] = {0xDB, 0x8E};  // a full block, blinking
    cells[ScreenCellIndex(1, 5)] = {0, 0x07};      // a zero shows as a space
    // Rows count from 1 and both ends are included. `out` is packed from the first row of the
    // band, not of the screen: column 3 of row 4 is out[2], column 1 of row 5 is out[80], and
    // column 80 of row 6 is out[2 * 80 + 79].
    const LegacyWrite band = PlanLegacyWrite(cells, 80, 25, shown, out);
    EXPECT_EQ(band.first_row, 4);
    EXPECT_EQ(band.last_row, 6);
    EXPECT_EQ(band.columns, 80);
    EXPECT_EQ(out[2].character, u'\u2554');
    EXPECT_EQ(out[2].attributes, 0x1B);
    EXPECT_EQ(out[80].character, u' ');
    EXPECT_EQ(out[2 * 80 + 79].character, u'\u2588');
    EXPECT_EQ(out[2 * 80 + 79].attributes, 0x0E);

    // A window narrower or shorter than the screen gets only what it shows.
    shown.valid = false;
    // The cells are the same as in the last plan; clearing `valid` makes the plan start afresh,
    // and it then stops at the window's row 19, not at 25.
    const LegacyWrite small = PlanLegacyWrite(cells, 60, 19, shown, out);
    EXPECT_EQ(small.columns, 60);
    EXPECT_EQ(small.last_row, 19);
}

std::string Formatted(const char* capability, int first, int second) {
    // The temporary set lives until the returned string has been built.
    return FormatCapability(VirtualTerminalCaps(80, 25), capability, first, second);
}

TEST(WindowsCapabilitySet, FillsItsParametersAsTerminfoWould) {
    const TerminalCaps caps = VirtualTerminalCaps(80, 25);
    // Positions are passed from 0 and sent from 1, so row 4, column 9 becomes 5;10. Counts, such
    // as the 12 and the 3 below, go out unchanged.
    EXPECT_EQ(Formatted(caps.cursor_address, 4, 9), "\x1b[5;10H");
    EXPECT_EQ(std::string(FormatCapability(caps, caps.column_address, 0)), "\x1b[1G");
    // A capability the set lacks is an empty string, not a null pointer, and formatting an empty
    // one gives empty text.
    EXPECT_STREQ(caps.row_address, "");
    EXPECT_STREQ(caps.cursor_down, "");
    EXPECT_EQ(std::string(FormatCapability(caps, caps.parm_right_cursor, 12)), "\x1b[12C");
    EXPECT_EQ(std::string(FormatCapability(caps, caps.erase_chars, 3)), "\x1b[3X");
    EXPECT_EQ(std::string(FormatCapability(caps, caps.set_a_foreground, 6)), "\x1b[36m");
    EXPECT_EQ(std::string(FormatCapability(caps, "100%% %p1%d", 7)), "100% 7");
    EXPECT_EQ(std::string(FormatCapability(caps, "", 7)), "");
}

TEST(WindowsCapabilitySet, GivesSixteenColoursInOneSgrEach) {
    const TerminalCaps caps = VirtualTerminalCaps(80, 25);
    const ColourScheme scheme = ReadColourScheme(caps);
    EXPECT_EQ(scheme.form, ColourForm::kAnsi);
    EXPECT_TRUE(scheme.bright_codes);
    ControlText text{};
    // The low half of 0x1B, 0xB, is bright cyan: 90 + 6 = 96 in ANSI order. The high half, 1, is
    // blue: 40 + 4 = 44. The leading 0 resets a pen whose state is unknown.
    AppendPenChange(Pen::Unknown(), 0x1B, caps, scheme, text);  // light cyan on blue
    EXPECT_EQ(std::string(text.bytes, static_cast<std::size_t>(text.length)), "\x1b[0;96;44m");
}

TEST(WindowsCapabilitySet, ThePresenterDrawsTheFormWithIt) {
    MemoryConsole console;
    ConsoleClear();
    ExpandScreenImage(FormImage, ScreenCells, kFormImageLength);
    const TerminalCaps caps = VirtualTerminalCaps(80, 25);
    static PresentedScreen shown;
    static OutputBuffer out;
    // With nothing assumed about the terminal, the first call has to clear it and draw everything,
    // as the checks below expect.
    InvalidatePresentedScreen(shown);
    out.length = 0;
    // The cursor is given as column 8, row 2; the terminal sequence puts the row first, hence 2;8.
    PresentScreen(ScreenCells, 8, 2, 0x07, shown, caps, out);
    const std::string bytes(out.bytes, out.length);
    EXPECT_EQ(bytes.rfind("\x1b[0m\x1b", 0), 0u) << "starts from the default pen";
    EXPECT_NE(bytes.find("\x1b[H\x1b[2J"), std::string::npos);
    EXPECT_NE(bytes.find("zarn application generator"), std::string::npos);
    const std::size_t last_label = bytes.find("is the best way to contact you");
    ASSERT_NE(last_label, std::string::npos);
    // The search runs from the end, so an earlier move to the same place while drawing cannot
    // satisfy it.
    EXPECT_GT(bytes.rfind("\x1b[2;8H"), last_label) << "ends with the cursor at the handle field";
    // Nothing but what the built-in set holds: no keypad or terminfo-only strings.
    EXPECT_EQ(bytes.find("\x1b[?1h"), std::string::npos);
    // `shown` now matches the screen and the cursor; the length is reset so that only the second
    // call's bytes are counted.
    out.length = 0;
    PresentScreen(ScreenCells, 8, 2, 0x07, shown, caps, out);
    EXPECT_EQ(out.length, 0u) << "nothing to send once it shows";
}

}  // namespace
