// The built program in a real terminal emulator (tmux): what a user sees and what the shell gets back.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/bell_count.h"
#include "tests/support/built_locales.h"
#include "tests/support/emulated_terminal.h"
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

std::string WaitForStatus(const TempDirectory& directory) { return WaitForExitStatus(directory, 5000ms); }

struct EndToEnd : ::testing::Test {
    TempDirectory directory;
    std::string WaitForStatus() { return ::WaitForStatus(directory); }
    void ExpectTerminalRestored() { ::ExpectTerminalRestored(directory); }
};

TEST_F(EndToEnd, TypingAWholeApplicationShowsItAndSavesTheRecord) {
    TmuxSession tmux(ProgramCommand(), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    for (const std::string& answer : kSampleAnswers) {
        tmux.Type(answer);
        tmux.Press("Enter");
    }
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed");
    EXPECT_EQ(tmux.Row(5), "2-3letter? [ABC] <-");
    EXPECT_EQ(tmux.Row(9), "Real name:Ann Example             Do you run a bbs? [y]");
    EXPECT_EQ(tmux.Row(10), "Phone number: (555)123-4567       If yes:");
    EXPECT_EQ(tmux.Row(11), "Address line1:1 Main St            Name:The Board");
    EXPECT_EQ(tmux.Row(14), "State:IL        Zip:62704          Sysops:Sys Op");
    EXPECT_EQ(tmux.Row(18), "What is the best way to contact you:e-mail");
    // The shell gets the row below the form's last row, so no answer is covered.
    EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 19));
    ExpectTerminalRestored();
    const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
    EXPECT_NE(record.find("Ripped handle:  Zed\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Lame ops:  Sys Op\r\n"), std::string::npos) << record;
}

// In a UTF-8 terminal, text beyond ASCII goes in as its ASCII form, and what the field does not
// take rings the bell once: a character without such a form, and a letter in a full field, the
// rest of a paste into the full field in silence.
TEST_F(EndToEnd, CharactersBeyondAsciiTypeTheirAsciiFormsOrRingTheBell) {
    TmuxSession tmux(ProgramCommand("LC_ALL=C.UTF-8"), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    const std::string output = directory.File("output");
    tmux.PipeOutputTo(output);
    auto bells_reach = [&](int expected) {
        WaitUntil(
            std::to_string(expected) + " bells", [&] { return BellsIn(ReadFileBytes(output)) >= expected; }, 2s, 20ms);
        std::this_thread::sleep_for(100ms);  // and no more come
        return BellsIn(ReadFileBytes(output));
    };

    tmux.Type("Se\u00e1n O\u2019Brien-Gro\u00df");
    ASSERT_TRUE(tmux.WaitForText("Handle:Sean O'Brien-Gross")) << tmux.Capture();
    tmux.Press("Enter");
    tmux.Type("\u00c6r\u00f8sk\u00f8bing \u201cTest\u201d \u2013 ok\u2026");
    ASSERT_TRUE(tmux.WaitForText("AEroskobing \"Test\" - ok...")) << tmux.Capture();
    EXPECT_EQ(bells_reach(0), 0);
    tmux.Press("Enter");
    tmux.Type("ab\u4e2d\U0001f600cd");
    ASSERT_TRUE(tmux.WaitForText("abcd")) << tmux.Capture();
    EXPECT_EQ(bells_reach(2), 2);
    tmux.Press("Enter");
    tmux.Type("ABCD");
    ASSERT_TRUE(tmux.WaitForText("[ABC]")) << tmux.Capture();
    EXPECT_EQ(bells_reach(3), 3);
    // Each key typed into the full field on its own rings again, however many came before.
    tmux.Type("E");
    EXPECT_EQ(bells_reach(4), 4);
    tmux.Type("F");
    EXPECT_EQ(bells_reach(5), 5);
    EXPECT_EQ(tmux.Row(5), "2-3letter? [ABC] <-");
    for (int field = 3; field < 19; ++field) tmux.Press("Enter");

    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
    const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
    EXPECT_NE(record.find(":  Sean O'Brien-Gross\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find(":  AEroskobing \"Test\" - ok...\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find(":  abcd\r\n"), std::string::npos) << record;
}

// An ssh client that sends no locale leaves the program in the C locale, with the terminal still
// sending UTF-8: a name beyond ASCII still goes in as its ASCII form.
TEST_F(EndToEnd, InTheCLocaleTheTerminalsUtf8IsReadAsCharacters) {
    TmuxSession tmux(ProgramCommand("LC_ALL=C"), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    tmux.Type("Se\u00e1n O\u2019Brien-Gro\u00df");
    EXPECT_TRUE(tmux.WaitForText("Handle:Sean O'Brien-Gross")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
}

// Under a locale whose multibyte set is not UTF-8 (built here with localedef), each character
// is one key, whose trail bytes are never typed on their own: its ASCII form, or one bell.
TEST(EndToEndLocale, AMultibyteCharacterSetOtherThanUtf8TypesWholeCharacters) {
    struct LocaleCase {
        const char* name;
        const char* source;
        const char* charmap;
        std::string bytes;  // typed as the handle
        const char* handle;
    };
    // BIG5: 許 and 功 end in a backslash, ！ is A1 49. GB18030: 😀 and U+0318 in four bytes
    // with digits among them, é in two.
    const std::vector<LocaleCase> cases = {
        {"zh_TW.BIG5", "zh_TW", "BIG5",
         "a\xb3\x5c\xa1\x49\xa5\x5c"
         "b",
         "a!b"},
        {"zh_CN.GB18030", "zh_CN", "GB18030",
         "a\x94\x39\xfc\x36\x81\x30\xbf\x30\xa8\xa6"
         "b",
         "aeb"},
    };
    for (const LocaleCase& locale : cases) {
        SCOPED_TRACE(locale.name);
        BuiltLocales locales;
        if (!locales.Build(locale.name, locale.source, locale.charmap)) GTEST_SKIP() << locales.Missing();
        TempDirectory directory;
        TmuxSession tmux(ProgramCommand("LOCPATH=" + ShellQuote(locales.Path()) + " LC_ALL=" + ShellQuote(locale.name)),
                         directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
        const std::string output = directory.File("output");
        tmux.PipeOutputTo(output);
        tmux.SendBytes(locale.bytes);
        tmux.Type("!");
        ASSERT_TRUE(tmux.WaitForText(std::string("Handle:") + locale.handle + "!")) << tmux.Capture();
        WaitUntil(
            "two bells", [&] { return BellsIn(ReadFileBytes(output)) >= 2; }, 2s);
        std::this_thread::sleep_for(100ms);  // and no more come
        EXPECT_EQ(BellsIn(ReadFileBytes(output)), 2);
        for (std::size_t i = 1; i < kSampleAnswers.size(); ++i) tmux.Type("\r" + kSampleAnswers[i]);
        tmux.Press("Enter");
        EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
        const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
        EXPECT_EQ(record.substr(0, record.find('\r')), std::string("Ripped handle:  ") + locale.handle + "!");
    }
}

TEST_F(EndToEnd, TheFormShowsInItsColours) {
    // PC light cyan, cyan, light grey and white are ANSI bright cyan, cyan, white and bright white.
    constexpr int kLightCyan = 14, kCyan = 6, kLightGrey = 7, kWhite = 15;
    TmuxSession tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path());
    ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
    tmux.Type(ShellQuote(ZARNAPP_BINARY) + "; echo after the form");
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
    tmux.Type("Zed");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed"));
    const auto terminal = CapturedCells(tmux);
    EXPECT_TRUE(terminal->Unreadable().empty()) << terminal->Unreadable().front();
    ExpectLooks(*terminal, 1,
                {{23, 23, kWhite, false},
                 {24, 25, kLightGrey, false},
                 {26, 26, kLightCyan, false},
                 {27, 52, kCyan, false},
                 {53, 53, kLightCyan, false},
                 {54, 55, kLightGrey, false},
                 {56, 56, kWhite, false}});
    ExpectLooks(*terminal, 2,
                {{1, 2, kLightCyan, false}, {3, 5, kCyan, false}, {6, 6, kLightGrey, false}, {7, 7, kWhite, false}});
    ExpectLooks(*terminal, 7, {{1, 2, kWhite, false}, {3, 30, kLightGrey, false}, {31, 31, kWhite, false}});
    // The spaces the picture writes are black, even those in light grey, the colours the console
    // once cleared in; the cells it leaves and the typed text keep the terminal's own colours.
    for (const auto& [column, row] : {std::pair{1, 1}, {30, 5}, {20, 9}, {30, 13}}) {
        EXPECT_EQ(terminal->CellAt(column, row).background, 0) << column << "," << row;
    }
    for (const auto& [column, row] : {std::pair{8, 2}, {10, 2}, {60, 2}, {1, 6}, {40, 8}, {1, 19}, {80, 25}}) {
        EXPECT_EQ(terminal->CellAt(column, row).foreground, -1) << column << "," << row;
        EXPECT_EQ(terminal->CellAt(column, row).background, -1) << column << "," << row;
    }
    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForText("after the form\n[shell]")) << tmux.Capture();
    // The shell's text below the form shows in the terminal's colours, not in black boxes.
    const auto after = CapturedCells(tmux);
    for (int row = 19; row <= 25; ++row) {
        for (int column : {1, 20, 80}) {
            EXPECT_EQ(after->CellAt(column, row).background, -1) << column << "," << row;
        }
    }
}

TEST_F(EndToEnd, BrightColoursAreBoldOnAnEightColourTerminal) {
    constexpr int kCyan = 6, kWhite = 7;
    TmuxSession tmux(ProgramCommand(), directory.Path(), "screen");
    ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
    const auto terminal = CapturedCells(tmux);
    ExpectLooks(*terminal, 2, {{1, 2, kCyan, true}, {3, 5, kCyan, false}, {6, 6, kWhite, false}, {7, 7, kWhite, true}});
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0");
}

TEST_F(EndToEnd, EditingKeysInTheirTerminalForms) {
    TmuxSession tmux(ProgramCommand(), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
    // "bd", Home, "a", End, Left, Ins, "c" over the "d": "abc"; then Home (VT220 form), Right (SS3
    // form) and Del remove the "b"; three sequences that must be ignored whole; Backspace removes
    // the "a"; Ins back to insert mode and "!" before the "c".
    tmux.Type("bd");
    tmux.Press("Home");
    tmux.Type("a");
    tmux.Press("End Left");
    tmux.Press("IC");
    tmux.Type("c");
    tmux.SendBytes("\x1b[1~");    // Home, VT220
    tmux.SendBytes("\x1bOC");     // Right, SS3
    tmux.SendBytes("\x1b[3~");    // Del
    tmux.SendBytes("\x1b[1;5D");  // Ctrl+Left: ignored
    tmux.SendBytes("\x1b[15~");   // F5: ignored
    tmux.SendBytes("\x1bx");      // Alt+x: ignored
    tmux.Press("BSpace");
    tmux.Press("IC");
    tmux.Type("!");
    ASSERT_TRUE(tmux.WaitForText("Handle:!c\n")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:!c");
    ExpectTerminalRestored();
    EXPECT_EQ(ReadFileBytes(directory.File("-zarn.app")), "<missing>");
}

TEST(EndToEndBreak, TheBreakKeyAndTerminatingSignalsEndWith255) {
    struct Break {
        const char* how;
        int signal_number;  // 0: press Ctrl-\ .
    };
    for (const Break& way :
         {Break{"Ctrl-backslash", 0}, Break{"SIGINT", SIGINT}, Break{"SIGTERM", SIGTERM}, Break{"SIGHUP", SIGHUP}}) {
        TempDirectory run_directory;
        TmuxSession tmux(ProgramCommand(), run_directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << way.how;
        tmux.Type("Zed");
        ASSERT_TRUE(tmux.WaitForText("Handle:Zed")) << way.how;
        if (way.signal_number == 0) {
            tmux.Press("C-\\\\");
        } else {
            const std::optional<pid_t> program = tmux.PanePid();
            ASSERT_TRUE(program) << "the program is not found in its pane";
            ASSERT_TRUE(SignalOwnProcess(*program, way.signal_number)) << way.how;
        }
        EXPECT_EQ(WaitForStatus(run_directory), "255") << way.how << "\n" << tmux.Capture();
        EXPECT_EQ(tmux.Row(2), "Handle:Zed^C") << way.how;
        ExpectTerminalRestored(run_directory);
    }
}

// A signal that ends the program as it would (SIGQUIT and the like) leaves the cursor where
// every other ending does: column 1 of the row below the form, so the shell's next line
// overwrites nothing of it.
TEST(EndToEndSignal, AFatalSignalLeavesTheCursorBelowTheForm) {
    for (const int signal_number : {0, SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        TempDirectory run_directory;
        TmuxSession tmux(ProgramCommand(), run_directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
        tmux.Type("Zed\rGroup");
        ASSERT_TRUE(tmux.WaitForText("Current Affils:Group")) << tmux.Capture();
        if (signal_number == 0) {
            tmux.Press("Escape");
        } else {
            const std::optional<pid_t> program = tmux.PanePid();
            ASSERT_TRUE(program) << "the program is not found in its pane";
            ASSERT_TRUE(SignalOwnProcess(*program, signal_number));
        }
        EXPECT_EQ(WaitForStatus(run_directory), signal_number == 0 ? "0" : std::to_string(128 + signal_number));
        // The shell may say on that row what ended the program ("Quit"), and go on below it.
        const int shell_rows = tmux.Row(19).empty() ? 0 : 1;
        EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{1, 19 + shell_rows})) << tmux.Capture();
        EXPECT_EQ(tmux.Row(3), "Current Affils:Group") << tmux.Capture();
        EXPECT_EQ(tmux.Row(4), "Previous Affils:") << tmux.Capture();
        EXPECT_EQ(tmux.Row(18), "What is the best way to contact you:") << tmux.Capture();
        ExpectTerminalRestored(run_directory);
    }
}

TEST_F(EndToEnd, CtrlCIsAnOrdinaryKey) {
    TmuxSession tmux(ProgramCommand(), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
    tmux.Type("ab");
    tmux.Press("C-c");
    tmux.Type("c");
    ASSERT_TRUE(tmux.WaitForText("Handle:abc")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0");
}

TEST_F(EndToEnd, ASmallWindowAsksForMoreRoomAndKeepsTheKeys) {
    TmuxSession tmux(ProgramCommand(), directory.Path(), "tmux-256color", 60, 20);
    ASSERT_TRUE(tmux.WaitForText("at least 80 x 19")) << tmux.Capture();
    tmux.Type("Zed");
    std::this_thread::sleep_for(100ms);
    tmux.Resize(80, 25);
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed")) << tmux.Capture();
    EXPECT_TRUE(tmux.WaitForText("zarn application generator"));
    tmux.Resize(70, 25);
    ASSERT_TRUE(tmux.WaitForText("at least 80 x 19")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
    ExpectTerminalRestored();
}

// The break key where the window cannot show the form: its "^C" on a cleared window, the cursor
// below it, as below the form in a window that holds it.
TEST_F(EndToEnd, TheBreakKeyInASmallWindowShowsItsCaretC) {
    TmuxSession tmux(ProgramCommand(), directory.Path(), "tmux-256color", 60, 20);
    ASSERT_TRUE(tmux.WaitForText("at least 80 x 19")) << tmux.Capture();
    tmux.Press("C-\\\\");
    EXPECT_EQ(WaitForStatus(), "255") << tmux.Capture();
    EXPECT_EQ(tmux.Row(1), "^C") << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "");
    EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{1, 2}));
    ExpectTerminalRestored();
}

TEST_F(EndToEnd, CtrlZSuspendsToTheShellAndFgRepaints) {
    // An interactive shell with job control, as a user has it.
    TmuxSession tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path());
    ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
    tmux.Type("stty -a > stty.before; " + ShellQuote(ZARNAPP_BINARY));
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    tmux.Type("Zed");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed"));
    tmux.Press("C-z");
    // The shell is back below the form, with the terminal as it was.
    ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed");
    tmux.Type("stty -a > stty.after; clear; fg; echo $? > status");
    tmux.Press("Enter");
    // The form stays on the screen until the clear, so only a screen without the shell's
    // "Stopped" line shows the repaint.
    EXPECT_TRUE(tmux.WaitForScreen([](const std::string& screen) {
        return screen.find("Stopped") == std::string::npos &&
               screen.find("zarn application generator") != std::string::npos &&
               screen.find("Handle:Zed") != std::string::npos;
    })) << "not repainted:\n"
        << tmux.Capture();
    tmux.Type("!");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed!")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
    ExpectTerminalRestored();
}

TEST(EndToEndSave, AFailureShowsTheErrorLineBelowTheForm) {
    struct Failure {
        const char* limit;  // shell commands run just before the program
        const char* letter_code;
        const char* line;
        const char* status;
    };
    for (const Failure& failure : {Failure{"", "a/b", "Runtime error 022 at 0001:0000.", "22"},
                                   Failure{"ulimit -f 0;", "ABC", "Runtime error 101 at 0003:0006.", "101"}}) {
        TempDirectory run_directory;
        const std::string command = std::string("(") + failure.limit + " exec " + ShellQuote(ZARNAPP_BINARY) + ")";
        TmuxSession tmux(CommandBetweenSettings(command), run_directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
        for (int field = 1; field <= 19; ++field) {
            if (field == 1) tmux.Type("Zed");
            if (field == 4) tmux.Type(failure.letter_code);
            tmux.Press("Enter");
        }
        EXPECT_EQ(WaitForStatus(run_directory), failure.status) << tmux.Capture();
        EXPECT_EQ(tmux.Row(19), failure.line) << tmux.Capture();
        EXPECT_EQ(tmux.Row(2), "Handle:Zed");
        ExpectTerminalRestored(run_directory);
        EXPECT_EQ(RunCommand("ls -A " + ShellQuote(run_directory.Path())),
                  "status\nstty.after\nstty.before\ntmux.conf\n");
    }
}

TEST_F(EndToEnd, ACrashSignalStillGivesTheTerminalBack) {
    TmuxSession tmux(ProgramCommand(), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator"));
    tmux.Type("Zed");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed"));
    const std::optional<pid_t> program = tmux.PanePid();
    ASSERT_TRUE(program) << "the program is not found in its pane";
    ASSERT_TRUE(SignalOwnProcess(*program, SIGSEGV));
    EXPECT_EQ(WaitForStatus(), std::to_string(128 + SIGSEGV)) << tmux.Capture();
    ExpectTerminalRestored();
}

TEST_F(EndToEnd, CtrlZWorksWhileTheWindowIsTooSmall) {
    TmuxSession tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path(), "tmux-256color", 60, 20);
    ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
    tmux.Type(ShellQuote(ZARNAPP_BINARY));
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForText("at least 80 x 19")) << tmux.Capture();
    tmux.Type("Zed");
    tmux.Press("C-z");
    ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
    tmux.Resize(80, 25);
    tmux.Type("fg; echo $? > status");
    tmux.Press("Enter");
    // The keys typed before the stop were kept for the form.
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForStatus(), "0") << tmux.Capture();
}

// The cursor colour the program's output leaves the terminal with: "" for the terminal's own.
std::string CursorColourLeft(const std::string& output) {
    EmulatedTerminal terminal(25, 80);
    terminal.Feed(output);
    return terminal.CursorColour();
}

// In xterm's description (Cs, Cr), the cursor takes a visible colour with the form, and every
// way out gives the terminal's own back: the last field's Enter, the error line, Esc, the break
// key, a break signal and a signal that ends the program.
TEST(EndToEndCursorColour, SetWithTheFormAndGivenBackOnEveryWayOut) {
    struct WayOut {
        const char* how;
        std::string keys;
        int signal_number;
        int status;
    };
    const WayOut ways[] = {
        {"saved", "Zed\r\r\rABC" + std::string(16, '\r'), 0, 0},
        {"error line", "Zed\r\r\ra/b" + std::string(16, '\r'), 0, 22},
        {"Esc", "Zed\x1b", 0, 0},
        {"break key", "Zed\x1c", 0, 255},
        {"SIGTERM", "Zed", SIGTERM, 255},
        {"SIGSEGV", "Zed", SIGSEGV, -1},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.how);
        TempDirectory run_directory;
        PtySession program(ZARNAPP_BINARY, run_directory.Path());
        ASSERT_TRUE(program.ReadUntilShown("zarn application generator", 5000ms));
        EXPECT_EQ(CursorColourLeft(program.Output()), "#e000e0");
        program.Send(way.keys);
        if (way.signal_number != 0) {
            program.ReadUntilQuiet(100ms, Patient(2000ms));
            ASSERT_TRUE(program.Signal(way.signal_number));
        }
        const ProgramExitSeen exit = program.WaitForExit(5000ms);
        EXPECT_EQ(exit.exit_status, way.status);
        EXPECT_EQ(CursorColourLeft(program.Output()), "");
        if (way.status == 22) {
            EXPECT_NE(program.Output().find("Runtime error 022"), std::string::npos);
        }
    }
}

// Ctrl-Z gives the terminal's own colour back to the shell; fg sets it again with the repaint.
TEST_F(EndToEnd, CursorColourGivenBackForASuspend) {
    TmuxSession tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path());
    ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
    const std::string output = directory.File("output");
    tmux.PipeOutputTo(output);
    tmux.Type(ShellQuote(ZARNAPP_BINARY));
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << tmux.Capture();
    EXPECT_EQ(CursorColourLeft(ReadFileBytes(output)), "#e000e0");
    tmux.Press("C-z");
    ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
    EXPECT_EQ(CursorColourLeft(ReadFileBytes(output)), "");
    tmux.Type("clear; fg");
    tmux.Press("Enter");
    ASSERT_TRUE(tmux.WaitForScreen([](const std::string& screen) {
        return screen.find("Stopped") == std::string::npos &&
               screen.find("zarn application generator") != std::string::npos;
    })) << tmux.Capture();
    EXPECT_EQ(CursorColourLeft(ReadFileBytes(output)), "#e000e0");
    tmux.Press("Escape");
    ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
    EXPECT_EQ(CursorColourLeft(ReadFileBytes(output)), "");
}

// Answers from a file or a pipe are refused with the way that takes them.
TEST(EndToEndWithoutTerminal, RefusesToRunWithoutATerminal) {
    const std::string output = RunCommand(ShellQuote(ZARNAPP_BINARY) + " < /dev/null 2>&1; echo \"status=$?\"");
    EXPECT_EQ(output,
              "zarnapp: standard input and output must be a terminal; 'zarnapp --accessible' reads the answers from a "
              "file or a pipe\nstatus=1\n");
}

}  // namespace

namespace {

// Without --accessible, answers come only from a terminal, whatever its type.
TEST(EndToEndWithoutTerminal, RefusesInputThatIsNoTerminal) {
    for (const char* term : {"dumb", "xterm-256color"}) {
        TempDirectory directory;
        TmuxSession tmux(std::string("TERM=") + term + " " + ShellQuote(ZARNAPP_BINARY) +
                             " < /dev/null 2> error; echo $? > status; exec sleep 600",
                         directory.Path());
        EXPECT_EQ(WaitForStatus(directory), "1") << term;
        const std::string error = ReadFileBytes(directory.File("error"));
        EXPECT_NE(error.find("must be a terminal"), std::string::npos) << term << ": " << error;
        EXPECT_NE(error.find("'zarnapp --accessible'"), std::string::npos) << term << ": " << error;
    }
}

}  // namespace
