// The built program where its users are: windows smaller than 80 x 25, terminal types this
// system has no description for, keys typed before it starts, and keypad-transmit mode on the
// wire.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "console/terminal/terminfo.h"
#include "tests/support/exit_status_file.h"
#include "tests/support/pane_look.h"
#include "tests/support/pane_program.h"
#include "tests/support/process_signal.h"
#include "tests/support/pty_session.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

void TypeApplication(TmuxSession& tmux) {
    for (const std::string& answer : kSampleAnswers) {
        tmux.Type(answer);
        tmux.Press("Enter");
    }
}

// The screen after the last Enter, the shell's place below the form, and the record.
void ExpectApplicationShownAndSaved(TmuxSession& tmux, const TempDirectory& directory) {
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed");
    EXPECT_EQ(tmux.Row(9), "Real name:Ann Example             Do you run a bbs? [y]");
    EXPECT_EQ(tmux.Row(14), "State:IL        Zip:62704          Sysops:Sys Op");
    EXPECT_EQ(tmux.Row(18), "What is the best way to contact you:e-mail");
    EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 19));
    ExpectTerminalRestored(directory);
    const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
    EXPECT_NE(record.find("Ripped handle:  Zed\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Lame ops:  Sys Op\r\n"), std::string::npos) << record;
}

// ---------------------------------------------------------------------------------------------
// The window: 80 columns, and rows down to the one below the form (19)

TEST(ReachWindow, AWholeApplicationInAnyWindowAsTallAsTheForm) {
    for (int rows : {24, 20, 19}) {
        SCOPED_TRACE("80 x " + std::to_string(rows));
        TempDirectory directory;
        TmuxSession tmux(ProgramCommand(), directory.Path(), "tmux-256color", 80, rows);
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
        TypeApplication(tmux);
        ExpectApplicationShownAndSaved(tmux, directory);
    }
}

TEST(ReachWindow, AShorterWindowGetsTheRequestUntilItIsResized) {
    TempDirectory directory;
    TmuxSession tmux(ProgramCommand(), directory.Path(), "tmux-256color", 80, 18);
    ASSERT_TRUE(tmux.WaitForText("Please make this window at least 80 x 19 (it is 80 x 18 now); Esc quits."))
        << tmux.Capture();
    tmux.Type("Zed");
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed")) << "the keys typed meanwhile are kept\n" << tmux.Capture();
    EXPECT_TRUE(tmux.WaitForText("zarn application generator"));
    tmux.Resize(80, 18);
    ASSERT_TRUE(tmux.WaitForText("(it is 80 x 18 now)")) << tmux.Capture();
    tmux.Resize(80, 19);
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
    ExpectTerminalRestored(directory);
}

// The rows of the screen that hold something.
std::vector<std::string> ShownRows(const std::string& screen) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string row = screen.substr(start, end - start);
        if (row.find_first_not_of(' ') != std::string::npos) rows.push_back(row);
    }
    return rows;
}

TEST(ReachWindow, TheRequestFitsNarrowAndLowWindows) {
    struct Window {
        int columns;
        int rows;
        std::vector<std::string> shown;
    };
    const Window windows[] = {
        {48,
         20,
         {"Please make this window at least 80 x 19", "(it is 48 x 20 now); Esc quits. Or run",
          "zarnapp --accessible for plain lines."}},
        {20,
         10,
         {"Please make this", "window at least", "80 x 19", "(it is 20 x 10 now);", "Esc quits. Or run",
          "zarnapp --accessible", "for plain lines."}},
        {20, 3, {"Need 80 x 19, not", "20 x 3. Esc quits."}},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(std::to_string(window.columns) + " x " + std::to_string(window.rows));
        TempDirectory directory;
        TmuxSession tmux(ProgramCommand(), directory.Path(), "tmux-256color", window.columns, window.rows);
        ASSERT_TRUE(tmux.WaitForText("quits.")) << tmux.Capture();
        EXPECT_EQ(ShownRows(tmux.Capture()), window.shown);
        tmux.Press("Escape");
        EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
        ExpectTerminalRestored(directory);
    }
}

// ---------------------------------------------------------------------------------------------
// Terminal types

// PC light cyan, cyan, light grey and white as 90-97 colours, or as bold on an 8-colour terminal.
void ExpectSecondRowInItsColours(TmuxSession& tmux, bool bright_codes) {
    const auto terminal = CapturedCells(tmux);
    EXPECT_TRUE(terminal->Unreadable().empty()) << terminal->Unreadable().front();
    if (bright_codes) {
        ExpectLooks(*terminal, 2, {{1, 2, 14, false}, {3, 5, 6, false}, {6, 6, 7, false}, {7, 7, 15, false}});
    } else {
        ExpectLooks(*terminal, 2, {{1, 2, 6, true}, {3, 5, 6, false}, {6, 6, 7, false}, {7, 7, 7, true}});
    }
}

bool SystemDescribes(const std::string& term) {
    return RunCommand("infocmp " + ShellQuote(term) + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

TEST(ReachTerminalTypes, AWholeApplicationUnderEachTerminalType) {
    struct Type {
        const char* term;
        bool bright_codes;
    };
    // The emulators people sign in from, and a name nobody uses (drawn as plain ANSI). Most are
    // unknown to a system without extra descriptions and get a fallback; where this system has
    // its own description of one, that one is used, and the run must come out the same.
    const Type types[] = {
        {"xterm-kitty", true},    {"alacritty", true},     {"foot", true},
        {"xterm-ghostty", true},  {"wezterm", true},       {"st-256color", true},
        {"putty-256color", true}, {"xterm-16color", true}, {"zarn-invented-terminal", false},
    };
    // The program's loader finds no description of the invented name, so its run is drawn from the fallback.
    EXPECT_FALSE(LoadTerminfo(-1, "zarn-invented-terminal"));
    for (const Type& type : types) {
        SCOPED_TRACE(std::string(type.term) +
                     (SystemDescribes(type.term) ? ", by this system's description" : ", by the fallback"));
        TempDirectory directory;
        TmuxSession tmux(ProgramCommand(), directory.Path(), type.term, 80, 24);
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
        ExpectSecondRowInItsColours(tmux, type.bright_codes);
        TypeApplication(tmux);
        ExpectApplicationShownAndSaved(tmux, directory);
    }
}

// Compiles a terminfo description into the folder `into`, as a user's own would hold it.
void CompileDescription(const TempDirectory& directory, const std::string& into, const std::string& source) {
    {
        std::ofstream file(directory.File("description.src"));
        file << source;
    }
    const std::string output = RunCommand("tic -x -o " + ShellQuote(into) + " " +
                                          ShellQuote(directory.File("description.src")) + " 2>&1 && echo compiled");
    ASSERT_NE(output.find("compiled"), std::string::npos) << output;
}

TEST(ReachTerminalTypes, ADescriptionOfTheUsersOwnWinsOverTheFallback) {
    // No colours, under a name whose fallback (xterm-256color) would have them.
    const std::string description = "xterm-zarn-mono|monochrome test terminal,\n\tuse=vt100,\n";
    for (const char* where : {"TERMINFO", "~/.terminfo"}) {
        SCOPED_TRACE(where);
        TempDirectory directory;
        const bool own_variable = std::string(where) == "TERMINFO";
        CompileDescription(directory, directory.File(own_variable ? "terminfo" : ".terminfo"), description);
        const std::string environment = own_variable ? "TERMINFO=" + ShellQuote(directory.File("terminfo"))
                                                     : "HOME=" + ShellQuote(directory.Path());
        TmuxSession tmux(ProgramCommand(environment + " TERM=xterm-zarn-mono"), directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
        const auto terminal = CapturedCells(tmux);
        for (int column = 1; column <= 7; ++column) {
            EXPECT_EQ(terminal->CellAt(column, 2).foreground, -1) << "column " << column;
            EXPECT_EQ(terminal->CellAt(column, 2).background, -1) << "column " << column;
        }
        EXPECT_TRUE(terminal->CellAt(1, 2).bold) << "bright as bold";
        tmux.Press("Escape");
        EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
    }
}

TEST(ReachTerminalTypes, FallbackDescriptionsByFamily) {
    struct Fallback {
        const char* term;
        const char* description;
    };
    const Fallback fallbacks[] = {
        {"xterm-direct", "xterm-256color"},
        {"xterm-kitty", "xterm-256color"},
        {"my-kitty", "xterm-256color"},
        {"alacritty-direct", "xterm-256color"},
        {"foot-extra", "xterm-256color"},
        {"xterm-ghostty", "xterm-256color"},
        {"ghostty", "xterm-256color"},
        {"wezterm", "xterm-256color"},
        {"st", "xterm-256color"},
        {"st-256color", "xterm-256color"},
        {"contour-latest", "xterm-256color"},
        {"rio", "xterm-256color"},
        {"vte-256color", "xterm-256color"},
        {"gnome-256color", "xterm-256color"},
        {"konsole-direct", "xterm-256color"},
        {"putty-256color", "xterm-256color"},
        {"iterm2", "xterm-256color"},
        {"rxvt-unicode-256color", "xterm-256color"},
        {"tmux-direct", "tmux-256color"},
        {"screen.xterm-256color", "screen"},
        {"screen-256color-bce", "screen"},
        {"stterm", "ansi"},
        {"eterm-color", "ansi"},
        {"zarn-invented-terminal", "ansi"},
    };
    for (const Fallback& fallback : fallbacks)
        EXPECT_STREQ(FallbackTerminalType(fallback.term), fallback.description) << fallback.term;
    // Every one of them is on this system, as on any with ncurses-base.
    for (const char* description : {"xterm-256color", "tmux-256color", "screen", "ansi"}) {
        EXPECT_TRUE(LoadTerminfo(-1, description)) << description;
    }
}

// Where the form cannot be drawn, the line mode asks instead, in the same terminal.
TEST(ReachTerminalTypes, TerminalsThatCannotPlaceTheCursorGetTheLineMode) {
    struct Way {
        const char* how;
        std::string environment;
    };
    TempDirectory descriptions;
    CompileDescription(descriptions, descriptions.File("terminfo"),
                       "zarn-nocup|no cursor addressing,\n\tam, cols#80, lines#24, bel=^G, cr=\\r, cud1=\\n,\n");
    const std::string own = "TERMINFO=" + ShellQuote(descriptions.File("terminfo"));
    const Way ways[] = {
        {"dumb", "TERM=dumb"},
        {"empty", "TERM="},
        {"unset", "env -u TERM"},
        {"described without cursor addressing", own + " TERM=zarn-nocup"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.how);
        TempDirectory directory;
        TmuxSession tmux(
            way.environment + " " + ShellQuote(ZARNAPP_BINARY) + " 2> error; echo $? > status; exec sleep 600",
            directory.Path());
        ASSERT_TRUE(tmux.WaitForText("Question 1 of 19, up to 24 characters.\nHandle:")) << tmux.Capture();
        tmux.Type("Zed");
        tmux.Press("Escape");
        EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0");
        EXPECT_TRUE(tmux.WaitForText("Handle: Zed\nNothing was saved.")) << tmux.Capture();
        EXPECT_EQ(ReadFileBytes(directory.File("error")), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Keys typed before the program took the terminal

TEST(ReachTypeAhead, AnswersAndEntersTypedBeforeTheStartLandInTheirFields) {
    TempDirectory directory;
    // The program starts only once the keys are in the terminal's input, as after `sleep 1`.
    TmuxSession tmux(CommandBetweenSettings("while [ ! -e go ]; do sleep 0.02; done; " + ShellQuote(ZARNAPP_BINARY)),
                     directory.Path());
    tmux.Type("John");
    tmux.Press("Enter");
    tmux.Type("affils");
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForText("affils")) << "the terminal driver echoes what it holds\n" << tmux.Capture();
    std::ofstream(directory.File("go")) << "";
    ASSERT_TRUE(tmux.WaitForText("Handle:John")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitForScreen([](const std::string& screen) {
        return screen.find("Affils:affils") != std::string::npos;
    })) << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:John");
    EXPECT_EQ(tmux.Row(3), "Current Affils:affils");
    for (int field = 3; field <= 19; ++field) tmux.Press("Enter");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
    const std::string record = ReadFileBytes(directory.File("-zarn.app"));
    EXPECT_EQ(record.substr(0, record.find("Lame ass previous")),
              "Ripped handle:  John\r\nLame ass affils:  affils\r\n");
    ExpectTerminalRestored(directory);
}

// A terminal in newline mode sends CR LF for Enter; LF alone (Ctrl-J, some keypads' Enter) is
// an Enter of its own, even right after a CR that came before it.
TEST(ReachTypeAhead, CrLfIsOneEnterAndALaterLfAnother) {
    TempDirectory directory;
    TmuxSession tmux(ProgramCommand(), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    const auto cursor_on_row = [&](int row) {
        return tmux.WaitForScreen([&](const std::string&) { return tmux.Cursor().second == row; });
    };
    tmux.Type("Zed");
    tmux.SendBytes("\r\n");
    ASSERT_TRUE(cursor_on_row(3)) << tmux.Capture();
    tmux.Type("G");
    tmux.SendBytes("\r");
    ASSERT_TRUE(cursor_on_row(4)) << tmux.Capture();
    tmux.SendBytes("\n");
    ASSERT_TRUE(cursor_on_row(5)) << tmux.Capture();
    tmux.Type("ABC");
    ASSERT_TRUE(tmux.WaitForText("2-3letter? [ABC]")) << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed");
    EXPECT_EQ(tmux.Row(3), "Current Affils:G");
    EXPECT_EQ(tmux.Row(4), "Previous Affils:");
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
}

// ---------------------------------------------------------------------------------------------
// Keypad-transmit mode on the wire

// Reads what the program writes until `wire` (what came so far, and more) holds `wanted` after
// `from`; a timeout if it did not come in time.
testing::AssertionResult ReadUntilSeen(PtySession& program, std::string& wire, const std::string& wanted,
                                       std::size_t from = 0) {
    return WaitUntil(
        "the program to write " + testing::PrintToString(wanted),
        [&] {
            if (wire.find(wanted, from) != std::string::npos) return true;
            wire += program.ReadUntilQuiet(10ms, 100ms).bytes;
            return false;
        },
        5s, 0ms);
}

std::string Capability(const char* name) {
    EXPECT_TRUE(LoadTerminfo(-1, "xterm-256color"));
    const char* value = TerminfoString(name);
    return value != nullptr ? value : "";
}

// The description's smkx less the keypad's application mode (ESC =): the keypad stays numeric.
const char* const kCursorKeysMode = "\033[?1h";

TEST(ReachKeypadMode, OnWithTheFirstFrameAndOffAtEveryEnding) {
    ASSERT_EQ(Capability("smkx"), std::string(kCursorKeysMode) + "\033=");
    const std::string smkx = kCursorKeysMode;
    const std::string rmkx = Capability("rmkx");
    ASSERT_FALSE(smkx.empty());
    ASSERT_FALSE(rmkx.empty());
    struct Ending {
        const char* how;
        std::vector<std::string> keys;  // each sent as one write
        int signal_number;              // sent after the keys; 0 for none
        int exit_status;                // -1: ended by the signal
    };
    std::vector<std::string> application;
    for (int field = 1; field <= 19; ++field) application.push_back(field == 4 ? "ABC\r" : "\r");
    std::vector<std::string> failing = application;
    failing[3] = "a/b\r";
    const Ending endings[] = {
        {"saved", application, 0, 0},  {"error line at saving", failing, 0, 22},
        {"esc", {"\x1b"}, 0, 0},       {"break key", {"\x1c"}, 0, 255},
        {"SIGTERM", {}, SIGTERM, 255}, {"crash", {}, SIGSEGV, -1},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        std::string wire;
        ASSERT_TRUE(ReadUntilSeen(program, wire, "generator")) << "no form";
        EXPECT_LT(wire.find(smkx), wire.find("generator")) << "keypad-transmit mode before the form";
        for (const std::string& keys : ending.keys) {
            program.Send(keys);
            wire += program.ReadUntilQuiet(20ms, 20ms).bytes;
        }
        if (ending.signal_number != 0) {
            ASSERT_TRUE(SignalOwnProcess(program.Pid(), ending.signal_number));
        }
        const ProgramExitSeen exit = program.WaitForExit(5000ms);
        wire += exit.bytes;
        EXPECT_EQ(exit.exit_status, ending.exit_status);
        const std::size_t last_off = wire.rfind(rmkx);
        ASSERT_NE(last_off, std::string::npos) << "keypad-transmit mode never ended";
        EXPECT_GT(last_off, wire.rfind(smkx)) << "left in keypad-transmit mode";
        EXPECT_EQ(wire.find("\033="), std::string::npos) << "the keypad put in application mode";
    }
}

// mlterm's numeric keypad sends nothing for Del, so under its name the application mode stays on,
// and the forms its NumLock-off keys then send are the editing keys; NumLock-on digits stay
// digits. The description stands in for mlterm's own: the name decides, and smkx holds ESC =.
TEST(ReachKeypadMode, UnderMltermTheApplicationModeStaysAndItsFormsAreTheEditingKeys) {
    TempDirectory directory;
    CompileDescription(directory, directory.File("terminfo"), "mlterm|keypad test terminal,\n\tuse=xterm-256color,\n");
    TmuxSession tmux(ProgramCommand("TERMINFO=" + ShellQuote(directory.File("terminfo"))), directory.Path(), "mlterm",
                     80, 24);
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    // The repaint after a resize sends the mode again.
    tmux.PipeOutputTo(directory.File("wire"));
    tmux.Resize(80, 18);
    ASSERT_TRUE(tmux.WaitForText("Please make this window")) << tmux.Capture();
    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    // abc Home X End Y Left Z Right W Left Left Del Ins V Ins Begin Up Down PgUp PgDn !, as mlterm
    // sends them with NumLock off; then 1 2 with NumLock on.
    const char* const keys[] = {"abc",    "\033Ow", "X",      "\033Oq", "Y",      "\033Ot", "Z",      "\033Ov",
                                "W",      "\033Ot", "\033Ot", "\033On", "\033Op", "V",      "\033Op", "\033Ou",
                                "\033Ox", "\033Or", "\033Oy", "\033Os", "!\r",    "12\r"};
    for (const char* bytes : keys) tmux.SendBytes(bytes);
    ASSERT_TRUE(tmux.WaitForText("Current Affils:12")) << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:XabcZV!");
    EXPECT_NE(ReadFileBytes(directory.File("wire")).find("\033[?1h\033="), std::string::npos);
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
}

// Without a shell to stop for, Ctrl-Z comes straight back: the mode ends before the stop and is
// on again with the repaint after it.
TEST(ReachKeypadMode, OffForASuspendAndOnAgainAfterIt) {
    const std::string smkx = kCursorKeysMode;
    const std::string rmkx = Capability("rmkx");
    TempDirectory directory;
    PtySession program(ZARNAPP_BINARY, directory.Path());
    std::string wire;
    ASSERT_TRUE(ReadUntilSeen(program, wire, "generator")) << "no form";
    ASSERT_NE(wire.find(smkx), std::string::npos);
    const std::size_t before_the_stop = wire.size();
    program.Send("\x1a");
    ASSERT_TRUE(ReadUntilSeen(program, wire, rmkx, before_the_stop))
        << testing::PrintToString(wire.substr(before_the_stop));
    EXPECT_TRUE(ReadUntilSeen(program, wire, smkx, wire.find(rmkx, before_the_stop)))
        << testing::PrintToString(wire.substr(before_the_stop));
    program.Send("\x1b");
    EXPECT_EQ(program.WaitForExit(5000ms).exit_status, 0);
}

}  // namespace
