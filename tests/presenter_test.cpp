/*
 * Replays the presenter's bytes through an emulated terminal and compares the cells, colours and
 * cursor that result with the frame asked for. PresenterRig keeps the caps, the presenter's record
 * of the screen, the output buffer and the emulator; its operations empty the buffer, run one
 * presenter call and feed the bytes at once, so record and emulator move in step. ExpectShows then
 * walks the emulator's grid and puts the cells inside the screen model to Difference. Other tests
 * pin the code page tables, the caps read for a terminal name and exact byte strings, and the
 * round trips run scripted and random edits on several terminals.
 */
#include "console/vt/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_image.h"
#include "console/console.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_caps.h"
#include "console/vt/cp437.h"
#include "screen/screen_image.h"
#include "tests/support/emulated_terminal.h"

namespace {

using Frame = std::array<ScreenCell, kScreenCellCount>;

// Columns and rows count from 1 here, as they do in the emulator's cell lookups and in cursor
// addressing.
std::size_t FrameIndex(int column, int row) { return static_cast<std::size_t>(ScreenCellIndex(column, row)); }

constexpr TextAttribute kLightGrey = 0x07;
constexpr TextAttribute kCyan = 0x03;

// The ANSI colour that shows each PC colour: red and blue trade places.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Decides what Difference accepts for a bright foreground. Attribute 0x0E has foreground 14: 14 %
// 8 is 6, which is ANSI 3. kOwnColours then expects 3 + 8 = 11 without bold, kBold expects 3 with
// bold, and kNoColours compares no colours, just bold and blink.
enum class Brightness { kOwnColours, kBold, kNoColours };

// One terminal to test against. `term` picks the description and is also the name the caps are
// read for, while utf8, lines and columns replace whatever that reading gave. In the initialisers
// lines come before columns, the reverse of the usual "80 x 25".
struct TerminalSetup {
    const char* name;
    const char* term;
    bool utf8;
    int lines;
    int columns;
    Brightness brightness;        // how bright foregrounds must show
    bool indexed_colour_strings;  // setaf/setab replaced by the 256-colour forms
};

// GoogleTest finds this overload through the argument's type and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TerminalSetup& setup, std::ostream* stream) { *stream << setup.name; }

const TerminalSetup kXterm = {"xterm", "xterm-256color", true, 25, 80, Brightness::kOwnColours, false};

// The round-trip tests run once for each entry, and the cursor colour test loops over them too.
// GoogleTest builds test names from `name`, so an entry needs a unique one made of letters, digits
// and underscores.
const TerminalSetup kSetups[] = {
    kXterm,
    {"xterm_ascii", "xterm-256color", false, 25, 80, Brightness::kOwnColours, false},
    {"xterm_larger", "xterm-256color", true, 30, 100, Brightness::kOwnColours, false},
    {"xterm_indexed_colours", "xterm-256color", true, 25, 80, Brightness::kOwnColours, true},
    {"tmux_no_bce", "tmux-256color", true, 25, 80, Brightness::kOwnColours, false},
    {"screen_8_colours", "screen", true, 25, 80, Brightness::kBold, false},
    {"linux_bold", "linux", true, 25, 80, Brightness::kBold, false},
    {"ansi_wraps_at_once", "ansi", false, 25, 80, Brightness::kBold, false},
    {"vt100_no_colours", "vt100", false, 25, 80, Brightness::kNoColours, false},
};

// The description has to be loaded before the caps are read, since the reader is given just the
// name. A failed load is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value.
TerminalCaps CapsFor(const TerminalSetup& setup) {
    EXPECT_TRUE(LoadTerminfo(-1, setup.term)) << setup.term;
    TerminalCaps caps = ReadTerminalCaps(setup.term);
    caps.utf8 = setup.utf8;
    caps.lines = setup.lines;
    caps.columns = setup.columns;
    // The caps hold pointers to these strings, and literals outlive them. With parameter 12 the
    // first one expands to ESC [38;5;12m.
    if (setup.indexed_colour_strings) {
        caps.set_a_foreground = "\x1b[38;5;%p1%dm";
        caps.set_a_background = "\x1b[48;5;%p1%dm";
    }
    return caps;
}

// The flag matters even when the attribute is the same: 0x07 without it means light grey on black,
// 0x07 with it means the terminal's own colours where those are the current ones.
Frame BlankFrame(TextAttribute attribute, bool in_current_colours = false) {
    Frame frame;
    frame.fill(ScreenCell{' ', attribute, in_current_colours});
    return frame;
}

// Nothing is clipped here, so the caller must keep the text inside the row: "right" put at column
// 76 ends exactly at column 80. The length comes from the string object, so a zero byte in the
// text is written as a cell like the others.
void Put(Frame& frame, int column, int row, const std::string& text, TextAttribute attribute,
         bool in_current_colours = false) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        frame[FrameIndex(column + static_cast<int>(i), row)] =
            ScreenCell{static_cast<std::uint8_t>(text[i]), attribute, in_current_colours};
    }
}

// Text as the console types it: in the current colours, light grey where they are asked for.
void Type(Frame& frame, int column, int row, const std::string& text) {
    Put(frame, column, row, text, kLightGrey, true);
}

// The form as the program first shows it: its picture expanded over a screen cleared in the
// current colours (light grey, where they are asked for).
Frame FormFrame() {
    EXPECT_GT(kFormImageLength, 0);
    // ScreenCells is shared and the expansion leaves some cells unwritten. Clearing it first keeps
    // those cells from showing what an earlier call or test left there, and marks them as being in
    // the current colours.
    for (ScreenCell& cell : ScreenCells) cell = ScreenCell{' ', kLightGrey, true};
    ExpandScreenImage(FormImage, ScreenCells, kFormImageLength);
    // The caller gets its own copy, so the edits tests make to it do not reach the shared screen.
    Frame frame;
    std::copy(std::begin(ScreenCells), std::end(ScreenCells), frame.begin());
    return frame;
}

// The two spaces look alike on a screen. Code 0xFF becomes the no-break space in Unicode and a
// plain space in ASCII, so either must pass for the other.
bool ShowsBlank(char32_t character) { return character == U' ' || character == U'\u00A0'; }

// What is wrong with `shown` as a picture of `wanted`; empty when nothing is. A cell in the
// current colours shows in the terminal's own where `current_colours_default`.
std::string Difference(const EmulatedCell& shown, ScreenCell wanted, const TerminalSetup& setup,
                       bool current_colours_default) {
    // The expected character depends on the encoding: 0xC4 is U+2500 on a UTF-8 terminal and '-'
    // on the others.
    const char32_t character = setup.utf8 ? static_cast<char32_t>(Cp437ToUnicode(wanted.character))
                                          : static_cast<char32_t>(Cp437ToAscii(wanted.character));
    const bool blank = ShowsBlank(character);
    if (blank ? !ShowsBlank(shown.character) : shown.character != character) {
        return "character U+" + std::to_string(shown.character) + " for U+" + std::to_string(character);
    }
    // In the terminal's default colours the attribute plays no part, so its bright and blink bits
    // are dropped as well.
    const bool in_default = wanted.in_current_colours && current_colours_default;
    const bool bright = Bright(wanted.attribute) && !in_default;
    const bool blink = Blinks(wanted.attribute) && !in_default;
    // This comes before the colour checks because such a terminal has no colours to compare. Bold
    // and blink are compared on visible characters alone, as a blank shows neither.
    if (setup.brightness == Brightness::kNoColours) {
        if (!blank && (shown.bold != bright || shown.blink != blink)) return "bold or blink wrong";
        return "";
    }
    // The emulator reports the default colour as -1. A blank is judged by its background alone,
    // since its foreground cannot be seen and the presenter is free to leave it as it was.
    if (in_default) {
        if (shown.background != -1) return "background " + std::to_string(shown.background) + " for the default";
        if (!blank && (shown.foreground != -1 || shown.bold || shown.blink)) return "not in the default colours";
        return "";
    }
    // The table has eight entries, so the background must be 0 to 7. For 0x1E it is PC colour 1,
    // blue, which ANSI numbers 4.
    const int background = kAnsiOfPc[Background(wanted.attribute)];
    if (shown.background != background)
        return "background " + std::to_string(shown.background) + " for " + std::to_string(background);
    if (blank) return "";
    int foreground = kAnsiOfPc[Foreground(wanted.attribute) % 8];
    // Stays false for kOwnColours, so a terminal with bright colours of its own fails if bold is
    // sent on top of them.
    bool bold = false;
    if (setup.brightness == Brightness::kOwnColours && bright) foreground += 8;
    if (setup.brightness == Brightness::kBold) bold = bright;
    if (shown.foreground != foreground)
        return "foreground " + std::to_string(shown.foreground) + " for " + std::to_string(foreground);
    if (shown.bold != bold) return "bold wrong";
    if (shown.blink != blink) return "blink wrong";
    return "";
}

// A terminal, the presenter's idea of it, and the bytes between them.
class PresenterRig {
public:
    explicit PresenterRig(const TerminalSetup& setup)
        : setup_(setup),
          caps_(CapsFor(setup)),
          shown_(std::make_unique<PresentedScreen>()),
          out_(std::make_unique<OutputBuffer>()),
          terminal_(std::make_unique<EmulatedTerminal>(setup.lines, setup.columns, setup.utf8)) {
        // Nothing has been sent to the new emulator yet, so the record must not claim to know what
        // it shows; the first frame has to paint everything.
        InvalidatePresentedScreen(*shown_);
    }

    std::string Present(const Frame& frame, int column, int row) {
        // Emptied before the call rather than after it, so that Sent() replays the bytes of this
        // one operation and the next call starts afresh.
        out_->length = 0;
        PresentScreen(frame.data(), column, row, typing_colours_, *shown_, caps_, *out_);
        return Sent();
    }
    // The colours the console writes in, which the pen is left in where they show as their
    // attribute (as on the Windows console; a Unix terminal shows them in its own colours).
    void SetTypingColours(TextAttribute colours) {
        // From here on the rig expects cells marked as in the current colours to show as their
        // attribute. Nothing switches this back, so a test that wants the terminal's own colours
        // needs another rig.
        typing_colours_ = colours;
        caps_.current_colours_default = false;
    }
    // `row` is where the cursor is parked, in column 1.
    std::string Leave(int row) {
        out_->length = 0;
        PresentLeave(*shown_, caps_, row, *out_);
        return Sent();
    }
    std::string Message(const char* message) {
        out_->length = 0;
        PresentMessage(*shown_, caps_, message, *out_);
        return Sent();
    }

    // The terminal shows `frame` with the cursor at (column, row), nothing more and nothing less.
    void ExpectShows(const Frame& frame, int column, int row) const {
        // The model and the terminal may differ in size, so the overlap is compared. On the 100 by
        // 30 terminal that is 80 by 25, and the cells beyond it must be blank; a narrower terminal
        // is checked as far as it reaches.
        const int rows = std::min(kScreenRows, setup_.lines);
        const int columns = std::min(kScreenColumns, setup_.columns);
        // The one cell a terminal that wraps at once cannot be given without scrolling: libvterm
        // waits to wrap, so a character written there shows up as written, not as a scroll.
        const bool corner_unwritable = caps_.auto_right_margin && !caps_.eat_newline_glitch;
        int wrong = 0;
        for (int r = 1; r <= setup_.lines; ++r) {
            for (int c = 1; c <= setup_.columns; ++c) {
                const EmulatedCell shown = terminal_->CellAt(c, r);
                std::string why;
                if (r > rows || c > columns) {
                    if (!ShowsBlank(shown.character)) why = "written outside the screen model";
                } else if (corner_unwritable && c == setup_.columns && r == setup_.lines) {
                    // The frame may want a character here, but the cell is excused from showing
                    // it. What counts is that nothing was written, blank or not.
                    if (shown.written) why = "the corner written: this terminal would scroll";
                } else {
                    why = Difference(shown, frame[FrameIndex(c, r)], setup_, caps_.current_colours_default);
                }
                // The counter runs on past five while the messages stop, so a wholly wrong 80 by
                // 25 screen gives five explained cells and a total instead of 2000 failures.
                if (!why.empty() && ++wrong <= 5)
                    ADD_FAILURE() << setup_.name << ": cell " << c << "," << r << ": " << why;
            }
        }
        EXPECT_EQ(wrong, 0) << setup_.name;
        EXPECT_EQ(terminal_->CursorColumn(), column) << setup_.name;
        EXPECT_EQ(terminal_->CursorRow(), row) << setup_.name;
        // With a wrap pending the cursor still reports the last column, yet the next character
        // would land on the row below. The position checks alone would miss that.
        EXPECT_FALSE(terminal_->WrapPending()) << setup_.name;
        EXPECT_EQ(terminal_->Scrolls(), 0) << setup_.name;
        EXPECT_EQ(UnknownSequences(), std::vector<std::string>{}) << setup_.name;
    }

    // What libvterm did not know, less what belongs to another terminal than the one it emulates:
    // the Linux console's cursor-shape reset in its cnorm.
    std::vector<std::string> UnknownSequences() const {
        std::vector<std::string> unknown;
        for (const std::string& sequence : terminal_->Unreadable()) {
            // The view makes this a comparison of text; two plain character pointers would be
            // compared by address.
            if (!(std::string_view(setup_.term) == "linux" && sequence == "^[[?0c")) unknown.push_back(sequence);
        }
        return unknown;
    }

    // The caps keep a bare pointer, so the rig stores the text itself and points the caps at its
    // own copy. The caller's string may go away afterwards.
    void SetForegroundString(const std::string& capability) {
        foreground_string_ = capability;
        caps_.set_a_foreground = foreground_string_.c_str();
    }
    EmulatedTerminal& Terminal() { return *terminal_; }
    const TerminalCaps& Caps() const { return caps_; }

private:
    // Called once per operation: a second call without emptying the buffer would feed the same
    // bytes to the terminal again, and a repeated line feed or character would spoil the picture.
    std::string Sent() {
        std::string bytes(out_->bytes, out_->length);
        terminal_->Feed(bytes);
        return bytes;
    }

    TerminalSetup setup_;
    TerminalCaps caps_;
    std::string foreground_string_;
    std::unique_ptr<PresentedScreen> shown_;
    std::unique_ptr<OutputBuffer> out_;
    std::unique_ptr<EmulatedTerminal> terminal_;
    // Light grey, the attribute that Type and the cleared form give to cells in the current
    // colours. Typing therefore costs no pen change unless a test sets other colours.
    TextAttribute typing_colours_ = 0x07;
};

// ---------------------------------------------------------------------------------------------
// Code page 437

TEST(PresenterCp437, KnownCharacters) {
    struct Known {
        std::uint8_t code;
        char16_t unicode;
        char ascii;
    };
    // A sample of the kinds of code: control codes that have pictures, plain ASCII, accented
    // letters, lines and blocks. '?' is expected where ASCII has nothing close, and 0x00 and 0xFF
    // both fall back to a space.
    const Known known[] = {
        {0x00, u' ', ' '},      {0x01, u'\u263A', '?'}, {0x03, u'\u2665', '?'}, {0x1F, u'\u25BC', 'v'},
        {'A', u'A', 'A'},       {'~', u'~', '~'},       {0x7F, u'\u2302', '?'}, {0x80, u'\u00C7', 'C'},
        {0x82, u'\u00E9', 'e'}, {0x9A, u'\u00DC', 'U'}, {0xA4, u'\u00F1', 'n'}, {0xB0, u'\u2591', '#'},
        {0xB3, u'\u2502', '|'}, {0xBA, u'\u2551', '|'}, {0xC4, u'\u2500', '-'}, {0xCD, u'\u2550', '-'},
        {0xC9, u'\u2554', '+'}, {0xDA, u'\u250C', '+'}, {0xDB, u'\u2588', '#'}, {0xE1, u'\u00DF', 's'},
        {0xE3, u'\u03C0', '?'}, {0xFE, u'\u25A0', '#'}, {0xFF, u'\u00A0', ' '},
    };
    for (const Known& entry : known) {
        // The cast to int makes a failure print the code as a number; streamed as it is, the byte
        // would come out as a character.
        EXPECT_EQ(Cp437ToUnicode(entry.code), entry.unicode) << "code " << int{entry.code};
        EXPECT_EQ(Cp437ToAscii(entry.code), entry.ascii) << "code " << int{entry.code};
    }
}

// Checks the tables by range over the 256 codes, then looks for two codes with the same Unicode
// character. The second part sorts the characters, which brings equal ones side by side for
// adjacent_find.
TEST(PresenterCp437, TablesHoldEveryCodeOnce) {
    std::vector<char16_t> seen;
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char16_t unicode = Cp437ToUnicode(byte);
        const char ascii = Cp437ToAscii(byte);
        EXPECT_TRUE(ascii >= 32 && ascii <= 126) << "code " << code;
        if (code >= 32 && code <= 126) {
            EXPECT_EQ(unicode, code);
            EXPECT_EQ(ascii, code);
        }
        // Box drawing and blocks sit in their own Unicode blocks, with line stand-ins.
        if (code >= 0xB3 && code <= 0xDA) {
            EXPECT_TRUE(unicode >= 0x2500 && unicode <= 0x257F) << "code " << code;
            EXPECT_NE(std::string("+-|").find(ascii), std::string::npos) << "code " << code;
        }
        // The shades 0xB0 to 0xB2 and the blocks 0xDB to 0xDF lie on either side of the
        // line-drawing codes, so they take two ranges here.
        if ((code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF)) {
            EXPECT_TRUE(unicode >= 0x2580 && unicode <= 0x259F) << "code " << code;
            EXPECT_EQ(ascii, '#') << "code " << code;
        }
        // Code 0 is left out because it shows as a space, the same character as code 32, and would
        // count as a duplicate.
        if (code != 0) seen.push_back(unicode);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two codes share a character";
}

// ---------------------------------------------------------------------------------------------
// Terminal descriptions

TEST(PresenterCaps, BrightCodeFamiliesByName) {
    // One description stays loaded while the names change, so the answers can differ only through
    // the name. "tmux" belongs to the family and "screen" does not, and an empty name must be
    // handled too.
    ASSERT_TRUE(LoadTerminfo(-1, "xterm-256color"));
    for (const char* term : {"xterm", "xterm-kitty", "tmux", "rxvt", "rxvt-unicode-256color"}) {
        EXPECT_TRUE(ReadTerminalCaps(term).xterm_like) << term;
    }
    for (const char* term : {"screen", "linux", "vt100", "ansi", "dumb", ""})
        EXPECT_FALSE(ReadTerminalCaps(term).xterm_like) << term;
}

// Here the description is loaded anew for each name, because it is what decides: a cursor case
// further down pairs the vt52 description with the name "xterm" and still expects no sequences.
// The second group addresses the cursor in other ways than ESC [ row ; column H.
TEST(PresenterCaps, ControlSequencesWhereTheCursorIsAddressedByOne) {
    for (const char* term : {"xterm-256color", "linux", "vt100", "screen", "ansi"}) {
        ASSERT_TRUE(LoadTerminfo(-1, term)) << term;
        EXPECT_TRUE(ReadTerminalCaps(term).control_sequences) << term;
    }
    for (const char* term : {"vt52", "hp", "adm3a"}) {
        ASSERT_TRUE(LoadTerminfo(-1, term)) << term;
        EXPECT_FALSE(ReadTerminalCaps(term).control_sequences) << term;
    }
}

// The keypad stays numeric (smkx less ESC =) but under mlterm, whose numeric keypad sends nothing
// for Del: there the application mode stays and its forms are read as the editing keys.
TEST(PresenterCaps, KeypadModeByTerminalName) {
    ASSERT_TRUE(LoadTerminfo(-1, "xterm-256color"));  // smkx=\E[?1h\E=
    // "xterm-mlterm" is in this group on purpose: the name has to begin with mlterm, and
    // containing it is not enough. "mlterm3" in the group below shows that what follows the word
    // does not matter.
    for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "st-256color", "xterm-mlterm"}) {
        const TerminalCaps caps = ReadTerminalCaps(term);
        EXPECT_STREQ(caps.keypad_xmit, "\033[?1h") << term;
        EXPECT_FALSE(caps.keypad_forms_are_editing_keys) << term;
    }
    for (const char* term : {"mlterm", "mlterm-256color", "mlterm3"}) {
        const TerminalCaps caps = ReadTerminalCaps(term);
        EXPECT_STREQ(caps.keypad_xmit, "\033[?1h\033=") << term;
        EXPECT_TRUE(caps.keypad_forms_are_editing_keys) << term;
    }
    // A description that never turns the application mode on leaves the forms digits.
    ASSERT_TRUE(LoadTerminfo(-1, "ansi"));
    EXPECT_FALSE(ReadTerminalCaps("mlterm").keypad_forms_are_editing_keys);
}

// ---------------------------------------------------------------------------------------------
// Colours: the exact pen changes, from a screen cleared in one colour to one cell in another

TEST(PresenterColours, ChangesOnlyWhatDiffers) {
    const TerminalSetup linux_console = {"linux", "linux", true, 25, 80, Brightness::kBold, false};
    const TerminalSetup vt100 = {"vt100", "vt100", false, 25, 80, Brightness::kNoColours, false};
    // One pen change: a screen filled in `from`, then a single character in `to`. `sgr` is what
    // must go out before that character, and is empty where the pen already serves.
    struct Change {
        const TerminalSetup* setup;
        TextAttribute from;
        TextAttribute to;
        const char* sgr;
    };
    // From 0x07 to 0x1E on xterm, the foreground becomes bright ANSI 3, code 90 + 3 = 93, and the
    // background ANSI 4, code 44, joined in one sequence. From 0x9E to 0x07 on the Linux console,
    // "22;25" would end bold and blink, but "0" does both in one character, at the price of naming
    // the colours, which change anyway.
    const Change changes[] = {
        {&kXterm, 0x07, 0x01, "\x1b[34m"},     // blue
        {&kXterm, 0x07, 0x04, "\x1b[31m"},     // red
        {&kXterm, 0x07, 0x03, "\x1b[36m"},     // cyan
        {&kXterm, 0x07, 0x06, "\x1b[33m"},     // brown
        {&kXterm, 0x07, 0x0B, "\x1b[96m"},     // light cyan
        {&kXterm, 0x07, 0x1E, "\x1b[93;44m"},  // yellow on blue
        {&kXterm, 0x07, 0x8F, "\x1b[97;5m"},   // blinking white
        {&kXterm, 0x8F, 0x07, "\x1b[37;25m"},  // blink off
        {&kXterm, 0x07, 0x07, ""},
        {&linux_console, 0x07, 0x0F, "\x1b[1m"},  // bright as bold
        {&linux_console, 0x07, 0x1E, "\x1b[1;33;44m"},
        {&linux_console, 0x0F, 0x07, "\x1b[22m"},
        {&linux_console, 0x0F, 0x87, "\x1b[22;5m"},
        {&linux_console, 0x9E, 0x07, "\x1b[0;37;40m"},  // starting over is shorter here
        {&vt100, 0x07, 0x0F, "\x1b[1m"},                // padding never sent
        {&vt100, 0x07, 0x17, ""},                       // no colours to change
    };
    for (const Change& change : changes) {
        PresenterRig rig(*change.setup);
        rig.SetTypingColours(change.from);
        const Frame before = BlankFrame(change.from);
        rig.Present(before, 1, 1);
        // The typing colours move to `to` before the second frame. The pen is left in the typing
        // colours after a frame, so otherwise a sequence back to `from` would follow the X and
        // spoil the exact comparison.
        rig.SetTypingColours(change.to);
        Frame after = before;
        Put(after, 1, 1, "X", change.to);
        // The cursor stood at column 1 and writing the X carries it to column 2, so no cursor
        // movement gets into the bytes.
        EXPECT_EQ(rig.Present(after, 2, 1), std::string(change.sgr) + "X")
            << change.setup->name << " " << int{change.from} << " to " << int{change.to};
        rig.ExpectShows(after, 2, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The current colours: on a Unix terminal, the terminal's own default colours

// The picture writes light grey spaces (row 5, columns 21-38) in the very attribute the console
// clears in: they are the picture's, black whatever the terminal's colours, while the cells it
// leaves unwritten and the typed text keep the terminal's own.
TEST(PresenterCurrentColours, UnwrittenCellsAndTypedTextShowTheTerminalsOwnColours) {
    PresenterRig rig(kXterm);
    // The expectations below hold only where the current colours are the terminal's own, so the
    // test stops here if the caps say otherwise.
    ASSERT_TRUE(rig.Caps().current_colours_default);
    Frame frame = FormFrame();
    Type(frame, 8, 2, "Zed");
    Type(frame, 11, 9, "Ann");  // over the picture's white spaces
    // "Zed" fills columns 8 to 10, so column 11 is where the next key lands. The last step of the
    // test relies on this.
    rig.Present(frame, 11, 2);
    rig.ExpectShows(frame, 11, 2);
    const EmulatedTerminal& terminal = rig.Terminal();
    struct Expected {
        int column;
        int row;
        int background;  // -1: the terminal's own
        const char* what;
    };
    const Expected cells[] = {
        {1, 1, 0, "the title row's written spaces"},
        {30, 5, 0, "light grey spaces the picture writes"},
        {20, 9, 0, "white spaces the picture writes"},
        {60, 2, -1, "the end of a row"},
        {1, 6, -1, "row 6"},
        {40, 8, -1, "row 8"},
        {1, 19, -1, "below the form"},
        {80, 25, -1, "the last cell"},
        {8, 2, -1, "typed text"},
        {12, 9, -1, "text typed over the picture's spaces"},
    };
    for (const Expected& cell : cells) {
        EXPECT_EQ(terminal.CellAt(cell.column, cell.row).background, cell.background) << cell.what;
        // The cells with a painted background are spaces, whose foreground does not show, so the
        // presenter may leave any foreground in them. Where the terminal's own colours are
        // expected, both must be default.
        if (cell.background == -1) {
            EXPECT_EQ(terminal.CellAt(cell.column, cell.row).foreground, -1) << cell.what;
        }
    }
    EXPECT_EQ(terminal.Pen().foreground, -1) << "typing goes on in the terminal's colours";
    EXPECT_EQ(terminal.Pen().background, -1);
    // The next key costs only itself.
    Type(frame, 11, 2, "!");
    EXPECT_EQ(rig.Present(frame, 12, 2), "!");
}

// ---------------------------------------------------------------------------------------------
// The cursor colour

TEST(PresenterCursorColour, SetWithTheFormAndGivenBackOnLeaving) {
    // The colour goes out with the form and is taken back on leaving; the emulator reports an
    // empty string while none is set. The later parts search for ESC ], which opens the kind of
    // sequence that sets a cursor colour.
    PresenterRig rig(kXterm);
    const Frame form = FormFrame();
    rig.Present(form, 8, 2);
    EXPECT_EQ(rig.Terminal().CursorColour(), "#e000e0");
    rig.Leave(19);
    EXPECT_EQ(rig.Terminal().CursorColour(), "");
    // A message alone sets nothing, so leaving from it gives nothing back.
    PresenterRig small(kXterm);
    small.Message("Please make this window larger");
    EXPECT_EQ(small.Leave(1).find("\x1b]"), std::string::npos);
    // A terminal that does not take the colour gets none.
    for (const TerminalSetup& setup : kSetups) {
        // The descriptions that do take the colour are passed over, which leaves the terminals
        // that must be sent no such sequence.
        if (std::string_view(setup.term) == "xterm-256color" || std::string_view(setup.term) == "tmux-256color")
            continue;
        PresenterRig other(setup);
        const std::string sent = other.Present(form, 8, 2) + other.Leave(19);
        EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << setup.name;
    }
}

TEST(PresenterCaps, CursorColourWhereTheTerminalTakesOneAndGivesItsOwnBack) {
    // `description` is the terminfo entry loaded and `term` the name the caps are read for. They
    // are separate so that a case can show which of the two decides. `colorfgbg` is null where the
    // variable is not set.
    struct Case {
        const char* description;
        const char* term;
        const char* colorfgbg;
        const char* set;
        const char* reset;
    };
    // For rxvt the first field counts: "0;default;15" gives the reset 12;0 and "15;0" gives 12;15.
    // Index 15 is accepted, while 16 and "default" are refused, and then the set string is empty
    // too, as a colour that could not be undone must not be set.
    const Case cases[] = {
        // The description's Cs and Cr.
        {"xterm-256color", "xterm-256color", nullptr, "\x1b]12;#e000e0\a", "\x1b]112\a"},
        {"tmux-256color", "tmux-256color", nullptr, "\x1b]12;#e000e0\a", "\x1b]112\a"},
        // The xterm family by name, where the description names neither (kitty's).
        {"ansi", "xterm-kitty", nullptr, "\x1b]12;#e000e0\a", "\x1b]112\a"},
        // rxvt: its foreground's palette index gives its own cursor back; without one, nothing.
        {"rxvt-unicode-256color", "rxvt-unicode-256color", "0;default;15", "\x1b]12;#e000e0\a", "\x1b]12;0\a"},
        {"xterm-256color", "rxvt-unicode", "15;0", "\x1b]12;#e000e0\a", "\x1b]12;15\a"},
        {"rxvt-unicode-256color", "rxvt-unicode-256color", "default;default", "", ""},
        {"rxvt-unicode-256color", "rxvt-unicode-256color", nullptr, "", ""},
        {"rxvt-unicode-256color", "rxvt-unicode-256color", "16;0", "", ""},
        // Terminals that do not take it.
        {"screen", "screen", nullptr, "", ""},
        {"linux", "linux", nullptr, "", ""},
        {"vt100", "vt100", nullptr, "", ""},
        {"ansi", "ansi", nullptr, "", ""},
        {"vt52", "xterm", nullptr, "", ""},  // reads no control sequences
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " described as " + c.description);
        if (!LoadTerminfo(-1, c.description)) {
            ADD_FAILURE() << "no description " << c.description;
            // Reading on would judge the caps of whichever description the previous case had
            // loaded.
            continue;
        }
        const TerminalCaps caps = ReadTerminalCaps(c.term, c.colorfgbg);
        // EXPECT_STREQ tells a null pointer from an empty string, so a terminal without the colour
        // must have "" in both caps.
        EXPECT_STREQ(caps.cursor_colour_set, c.set);
        EXPECT_STREQ(caps.cursor_colour_reset, c.reset);
    }
}

// ---------------------------------------------------------------------------------------------
// Costs on xterm-256color

TEST(PresenterCost, FirstFrameOfTheForm) {
    PresenterRig rig(kXterm);
    const Frame form = FormFrame();
    const std::string sent = rig.Present(form, 8, 2);
    rig.ExpectShows(form, 8, 2);
    // An 80 by 25 screen has 2000 cells, so the limit is out of reach unless blank stretches go
    // out in fewer bytes than one space per cell.
    EXPECT_LE(sent.size(), 1100u);
    testing::Test::RecordProperty("first_frame_bytes", static_cast<int>(sent.size()));
}

TEST(PresenterCost, EditingKeys) {
    PresenterRig rig(kXterm);
    Frame frame = FormFrame();
    rig.Present(frame, 8, 2);
    // The frame leaves the pen in the colours typing uses.
    Type(frame, 8, 2, "a");
    EXPECT_EQ(rig.Present(frame, 9, 2), "a") << "the first key after the form";

    // A keystroke as the console would present it: text typed at the old cursor, then the cursor
    // at its new column, and the exact bytes that may go out for it.
    struct Step {
        const char* what;
        const char* typed;  // at the cursor, before it moves; "" for none
        int column;         // cursor afterwards
        const char* sent;
    };
    // Moving right from column 9 to 10 sends the "b" already there, one byte against three for ESC
    // [C. From column 7 the cell has another colour, so writing it again would need a pen change,
    // and ESC [C is the cheaper way. Leftward moves take one backspace a column.
    const Step steps[] = {
        {"typing at the end of a field", "b", 10, "b"},
        {"nothing changed", "", 10, ""},
        {"left", "", 9, "\b"},
        {"right over a cell in the pen", "", 10, "b"},
        {"left twice", "", 8, "\b\b"},
        {"left onto a cell in another colour", "", 7, "\b"},
        {"right off a cell in another colour", "", 8, "\x1b[C"},
    };
    // The "a" typed at column 8 left the cursor at 9. The variable follows the cursor from step to
    // step, because a step's text goes where the previous step ended.
    int column = 9;
    for (const Step& step : steps) {
        if (step.typed[0] != '\0') Type(frame, column, 2, step.typed);
        EXPECT_EQ(rig.Present(frame, step.column, 2), step.sent) << step.what;
        rig.ExpectShows(frame, step.column, 2);
        column = step.column;
    }
}

// A repaint too long for one buffer goes out over several updates, each of them whole.
TEST(PresenterBuffer, LongRepaintSpreadsOverUpdates) {
    TerminalSetup setup = kXterm;
    setup.indexed_colour_strings = true;
    PresenterRig rig(setup);
    std::string foreground;
    for (int i = 0; i < 40; ++i) foreground += "\x1b[39m";  // each pen change now costs some 200 bytes
    // The real capability comes last, so the colour it sets wins over the 40 resets of five bytes
    // in front of it. The cells still come out right and just cost more.
    foreground += rig.Caps().set_a_foreground;
    rig.SetForegroundString(foreground);
    Frame frame;
    // Attributes run from 1 to 15 and start over, so neighbouring cells differ in foreground and
    // need a pen change between them. At some 200 bytes each, 2000 cells come to about 400,000
    // bytes.
    for (std::size_t index = 0; index < frame.size(); ++index) {
        frame[index] =
            ScreenCell{static_cast<std::uint8_t>('a' + index % 26), static_cast<TextAttribute>(1 + index % 15)};
    }
    int updates = 0;
    std::size_t longest = 0;
    // An empty result means the screen is complete. The limit of 20 ends the loop if the updates
    // should never finish, and the check for fewer than 20 below then reports it.
    for (std::string sent = rig.Present(frame, 5, 5); !sent.empty() && updates < 20; sent = rig.Present(frame, 5, 5)) {
        ++updates;
        longest = std::max(longest, sent.size());
        EXPECT_EQ(rig.Terminal().CursorColumn(), 5) << "every update ends with the cursor in place";
        EXPECT_EQ(rig.Terminal().CursorRow(), 5);
    }
    EXPECT_GT(updates, 1);
    EXPECT_LT(updates, 20);
    // At least one update must use more than half the buffer, so a repaint cut into needlessly
    // small pieces fails.
    EXPECT_GT(longest, sizeof(OutputBuffer::bytes) / 2);
    rig.ExpectShows(frame, 5, 5);
}

// ---------------------------------------------------------------------------------------------
// Messages and leaving

// The text of row `row`, `columns` wide.
std::u32string RowText(const EmulatedTerminal& terminal, int row) {
    std::u32string text;
    for (int column = 1; column <= terminal.Columns(); ++column) text += terminal.CellAt(column, row).character;
    return text;
}

TEST(PresenterMessage, WrappedAtPlainSpacesThenRepaintedInFull) {
    TerminalSetup narrow = kXterm;
    narrow.columns = 20;
    narrow.lines = 8;
    PresenterRig rig(narrow);
    const Frame form = FormFrame();
    // The form goes up first so that the message has coloured cells to clear away; on an empty
    // screen the checks of rows 6 to 8 would prove little.
    rig.Present(form, 8, 2);
    // The request as the terminal device words it: no-break spaces hold the sizes together.
    const char* const request =
        "Please make this window at least 80\u00a0x\u00a019 "
        "(it\u00a0is\u00a020\u00a0x\u00a08\u00a0now); Esc\u00a0quits.";
    // With 20 columns, "Please make this" takes 16 and "window" no longer fits. "window at least"
    // takes 15, and a plain space would let "80" follow at 18, but the no-break spaces make "80 x
    // 19" one word of 7, which moves down whole.
    const std::u32string rows[] = {U"Please make this    ", U"window at least     ", U"80 x 19             ",
                                   U"(it is 20 x 8 now); ", U"Esc quits.          "};
    const std::string sent = rig.Message(request);
    EXPECT_EQ(sent.find("\xc2\xa0"), std::string::npos) << "no-break spaces go out as spaces";
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(RowText(rig.Terminal(), row), rows[row - 1]) << "row " << row;
    EXPECT_EQ(MessageRows(rig.Caps(), request), 5);
    for (int row = 6; row <= narrow.lines; ++row) {
        EXPECT_EQ(RowText(rig.Terminal(), row), std::u32string(20, U' ')) << "row " << row;
        EXPECT_EQ(rig.Terminal().CellAt(1, row).background, -1) << "not cleared in the default colours";
    }
    EXPECT_EQ(rig.Terminal().Scrolls(), 0);

    // The message has overwritten the form, so the presenter must count the old picture as lost
    // and repaint, though the frame is the same as before.
    rig.Present(form, 8, 2);
    rig.ExpectShows(form, 8, 2);
}

TEST(PresenterMessage, WordsWiderThanTheRowAreCutAndRowsBeyondTheTerminalLeftOut) {
    TerminalSetup tiny = kXterm;
    tiny.columns = 6;
    tiny.lines = 2;
    PresenterRig rig(tiny);
    // The literal is split because the letter e is a hexadecimal digit: written in one piece, the
    // escape for the last byte of the sharp s would run on into "erer".
    const char* const message =
        "gr\xc3\xb6\xc3\x9f"
        "erer Platz";  // "größerer Platz"
    rig.Message(message);
    // The eight letters are cut after six, counted as characters and not bytes, which leaves "er";
    // "Platz" would make that row 8 wide and goes to a third. The terminal has two rows, yet the
    // count is still 3, so a caller can tell that the message does not fit.
    EXPECT_EQ(MessageRows(rig.Caps(), message), 3);
    EXPECT_EQ(RowText(rig.Terminal(), 1), U"größer");
    EXPECT_EQ(RowText(rig.Terminal(), 2), U"er    ");
    EXPECT_EQ(rig.Terminal().Scrolls(), 0);
    EXPECT_TRUE(rig.Terminal().Unreadable().empty());
}

TEST(PresenterMessage, NeverWritesTheCornerOfATerminalThatWrapsAtOnce) {
    // Two rows of 20 columns hold exactly 40 letters, corner included. This terminal would wrap
    // and scroll on that last one, so the rows stop at 19 and the letters need 19 + 19 + 2, three
    // rows.
    const TerminalSetup ansi = {"ansi", "ansi", false, 2, 20, Brightness::kBold, false};
    PresenterRig rig(ansi);
    const std::string message(40, 'a');
    rig.Message(message.c_str());
    EXPECT_EQ(MessageRows(rig.Caps(), message.c_str()), 3) << "19 characters to a row";
    EXPECT_FALSE(rig.Terminal().CellAt(20, 2).written);
    EXPECT_FALSE(rig.Terminal().CellAt(20, 1).written);
}

TEST(PresenterLeave, ResetsColoursShowsTheCursorEndsKeypadModeAndParksIt) {
    PresenterRig rig(kXterm);
    Frame frame = FormFrame();
    // 0x9E brings blink, a bright foreground and a coloured background into the frame, so there
    // are settings that must not be left in the pen for the shell.
    Put(frame, 1, 19, "blinking", 0x9E);
    const std::string first = rig.Present(frame, 9, 19);
    EXPECT_NE(first.find(rig.Caps().keypad_xmit), std::string::npos) << "keypad-transmit mode on with the first frame";
    // Fed straight to the emulator, past the presenter, so its record knows nothing of a hidden
    // cursor. That the cursor shows afterwards is then due to what Leave sends.
    rig.Terminal().Feed("\x1b[?25l");
    ASSERT_FALSE(rig.Terminal().CursorVisible());
    const std::string sent = rig.Leave(20);
    const EmulatedTerminal& terminal = rig.Terminal();
    EXPECT_NE(sent.find(rig.Caps().keypad_local), std::string::npos);
    EXPECT_EQ(terminal.CursorColumn(), 1);
    EXPECT_EQ(terminal.CursorRow(), 20);
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_EQ(terminal.Pen().foreground, -1);
    EXPECT_EQ(terminal.Pen().background, -1);
    EXPECT_FALSE(terminal.Pen().blink);
    EXPECT_EQ(rig.UnknownSequences(), std::vector<std::string>{});
    // The screen is still known: coming back costs only the cursor.
    rig.Present(frame, 9, 19);
    rig.ExpectShows(frame, 9, 19);
}

// ---------------------------------------------------------------------------------------------
// Round trips: whatever the presenter sends, replayed through a terminal, gives the model

class PresenterRoundTrip : public testing::TestWithParam<TerminalSetup> {};

TEST_P(PresenterRoundTrip, Scenarios) {
    PresenterRig rig(GetParam());
    struct Scene {
        const char* what;
        Frame frame;
        int column;
        int row;
    };
    // The frame is copied into a scene when it is added, so later edits to `frame` leave the
    // earlier scenes alone. Played on one rig, the scenes test the change from one picture to the
    // next, not just a first paint.
    std::vector<Scene> scenes;
    Frame frame = FormFrame();
    scenes.push_back({"form", frame, 8, 2});
    Type(frame, 8, 2, "Neuromancer");
    Type(frame, 11, 9, "Case");
    scenes.push_back({"typed", frame, 19, 2});
    Put(frame, 1, 20, "Bright", 0x0E);
    Put(frame, 8, 20, "Blink", 0x8C);
    Put(frame, 14, 20, "white on blue", 0x1F);
    Put(frame, 30, 20, std::string(10, ' '), 0x40);
    Put(frame, 1, 21, std::string(80, '\xc4'), kCyan);
    // The length is given because the text has a zero byte in eighth place, where a plain C string
    // would end.
    Put(frame, 1, 22, std::string("\xc9\xcd\xbb\x01\x02\x03\x7f\x00\xff\xe3\x82\x9a", 12), 0x2F);
    // Eleven characters from column 70 end in column 80, and "right" below fills the bottom right
    // corner. Both bring the cursor to the edge, where terminals differ in when they wrap.
    Put(frame, 70, 23, "last column", 0x71);
    Put(frame, 76, 25, "right", 0x4F);
    scenes.push_back({"colours, symbols, right edge", frame, 80, 25});
    // These spaces are painted light grey on black, while the typed ones in row 24 are in the
    // current colours. Where the terminal's own background is the current one, the two must not be
    // cleared the same way.
    Put(frame, 1, 21, std::string(80, ' '), kLightGrey);
    Type(frame, 1, 24, std::string(80, ' '));
    Put(frame, 20, 20, std::string(50, ' '), 0x10);
    Put(frame, 70, 23, std::string(11, ' '), 0x70);
    Put(frame, 75, 25, std::string(6, ' '), kLightGrey);
    scenes.push_back({"stretches blanked", frame, 1, 25});
    // This scene and the next hold the same characters and attributes and differ in the flag
    // alone, so the presenter must notice that as a change.
    scenes.push_back({"cleared", BlankFrame(kLightGrey), 1, 1});
    scenes.push_back({"cleared by the console", BlankFrame(kLightGrey, true), 1, 1});
    scenes.push_back({"cleared in blue", BlankFrame(0x17), 40, 12});
    scenes.push_back({"form again", FormFrame(), 8, 2});
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        rig.Present(scene.frame, scene.column, scene.row);
        rig.ExpectShows(scene.frame, scene.column, scene.row);
        // Nothing may go out for a screen already shown. A single byte here would mean that the
        // presenter's record and what it sent have drifted apart.
        EXPECT_EQ(rig.Present(scene.frame, scene.column, scene.row), "") << "the same screen twice";
    }
}

std::uint8_t RandomCharacter(std::mt19937& random) {
    // The two spaces at the end make blanks more frequent. The zero byte is added as a string of
    // length 1, since at the end of a literal it would be lost.
    static const std::string pool = std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789:.-[]()  ") +
                                    "\xb3\xba\xc4\xcd\xc9\xbb\xc8\xbc\xb0\xdb\x01\x02\x1f\x7f\x82\x9a\xe1\xff" +
                                    std::string(1, '\0');
    return static_cast<std::uint8_t>(pool[random() % pool.size()]);
}

// One draw in four takes any of the 256 attributes. The others come from seven common ones, so
// that neighbouring edits often share a colour and the presenter meets long runs as well as
// changes.
TextAttribute RandomAttribute(std::mt19937& random) {
    static const TextAttribute common[] = {kLightGrey, 0x0F, 0x0B, kCyan, 0x1F, 0x4E, 0x70};
    if (random() % 4 == 0) return static_cast<TextAttribute>(random() % 256);
    return common[random() % std::size(common)];
}

void RandomEdit(Frame& frame, std::mt19937& random) {
    const int row = 1 + static_cast<int>(random() % kScreenRows);
    const int column = 1 + static_cast<int>(random() % kScreenColumns);
    // Cells from the column to the end of the row, both included: 80 at column 1 and 1 at column
    // 80. Put does not clip, so the cases below keep their text within this.
    const int room = kScreenColumns - column + 1;
    const auto room_cells = static_cast<std::size_t>(room);
    const TextAttribute attribute = RandomAttribute(random);
    switch (random() % 5) {
        case 0: {  // typing, often as the console types: in its current colours
            std::string text;
            for (int i = 1 + static_cast<int>(random() % 12); i > 0 && static_cast<int>(text.size()) < room; --i) {
                text += static_cast<char>(RandomCharacter(random));
            }
            const bool typed = random() % 2 == 0;
            // Typed text gets light grey and the flag together, as Type gives them; the attribute
            // drawn above is then unused.
            Put(frame, column, row, text, typed ? kLightGrey : attribute, typed);
            break;
        }
        case 1:  // a stretch blanked, often to the end of the row, as a clear would or in a colour
        {
            const bool cleared = random() % 3 == 0;
            // Half the stretches reach the end of the row, where a clear to end of line can serve.
            // The rest are 1 to `room` cells long, so a stretch is never empty.
            Put(frame, column, row, std::string(random() % 2 ? room_cells : 1 + random() % room_cells, ' '),
                cleared ? kLightGrey : attribute, cleared);
        } break;
        case 2:  // a block of colour
            // Four rows at most and ten columns at most, cut off at the bottom and right edges of
            // the screen.
            for (int r = row; r <= std::min(kScreenRows, row + 3); ++r)
                Put(frame, column, r, std::string(std::min<std::size_t>(room_cells, 10), ' '), attribute);
            break;
        case 3:  // the right edge and the corner
            Put(frame, kScreenColumns, row, std::string(1, static_cast<char>(RandomCharacter(random))), attribute);
            // The corner is written each time in this case, whichever row was drawn, because
            // terminals disagree most about that cell.
            Put(frame, kScreenColumns, kScreenRows, std::string(1, static_cast<char>(RandomCharacter(random))),
                attribute);
            break;
        default:  // a single cell
            Put(frame, column, row, std::string(1, static_cast<char>(RandomCharacter(random))), attribute);
            break;
    }
}

TEST_P(PresenterRoundTrip, RandomEdits) {
    PresenterRig rig(GetParam());
    // The seed is fixed and the generator's sequence is laid down by the standard. With plain
    // remainders in place of library distributions, a failing step comes back with the same edits
    // on another run or platform.
    std::mt19937 random(20240611);
    Frame frame = FormFrame();
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) RandomEdit(frame, random);
        // Steps 49, 99, 149 and 199 put a message over the screen, and steps 29, 79, 129 and 179
        // leave it. The Present that follows must recover from both, with fresh edits in the frame
        // as well.
        if (step % 50 == 49) rig.Message("Please make this window larger");
        if (step % 50 == 29) rig.Leave(25);
        const int column = 1 + static_cast<int>(random() % kScreenColumns);
        const int row = 1 + static_cast<int>(random() % kScreenRows);
        rig.Present(frame, column, row);
        rig.ExpectShows(frame, column, row);
        // The rig carries its state along, so the steps after a wrong one would mostly report the
        // same damage again.
        if (testing::Test::HasFailure()) break;
    }
}

// Every cell changes its character and its colour from its neighbour's: the most a repaint can cost.
TEST_P(PresenterRoundTrip, WorstRepaintFitsTheBuffer) {
    PresenterRig rig(GetParam());
    std::mt19937 random(7);
    Frame frames[2];
    for (Frame& frame : frames) {
        for (std::size_t index = 0; index < frame.size(); ++index) {
            // Codes 0xB0 to 0xFF, all beyond ASCII, so most of them take several bytes on a UTF-8
            // terminal.
            const auto character = static_cast<std::uint8_t>(0xB0 + random() % 0x50);
            // The random part is at most 0x77 and cannot set the blink bit, so even cells blink
            // and odd ones do not: 0x25 gives 0xA5 on an even cell and 0x2D on an odd one. A pen
            // change is thus needed between neighbours whatever the colours drawn.
            const auto attribute = static_cast<TextAttribute>((index % 2 == 0 ? 0x80 : 0x08) | (random() % 0x78));
            frame[index] = ScreenCell{character, attribute};
        }
    }
    // The first frame is painted on an unknown screen and the second over a full one. Each gets a
    // single Present before the check, so a repaint that needed a second update would fail here.
    for (const Frame& frame : frames) {
        const std::string sent = rig.Present(frame, 1, 1);
        rig.ExpectShows(frame, 1, 1);
        testing::Test::RecordProperty("repaint_bytes", static_cast<int>(sent.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(PresenterTerminals, PresenterRoundTrip, testing::ValuesIn(kSetups),
                         [](const testing::TestParamInfo<TerminalSetup>& param_info) {
                             // Names the tests after the terminal instead of a running number, so
                             // a failure or a filter tells which one is meant.
                             return std::string(param_info.param.name);
                         });

}  // namespace
