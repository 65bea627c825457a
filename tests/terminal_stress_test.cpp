// The built program where a terminal is hard to drive: output the terminal won't take yet, a
// terminal that goes away, output on a second terminal, signals of every kind, a job stopped and
// continued from the shell, a queue of keys longer than the window can take.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/terminal/terminal_signals.h"
#include "system/unfinished_file.h"
#include "tests/support/bell_count.h"
#include "tests/support/child_process.h"
#include "tests/support/emulated_terminal.h"
#include "tests/support/exit_status_file.h"
#include "tests/support/pane_program.h"
#include "tests/support/process_signal.h"
#include "tests/support/pty_session.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr char kTitle[] = "zarn application generator";

// What a terminal settings block says about a terminal's modes, to compare two of them.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The screen an xterm would show after `bytes`, rows 1-25 as text with each cell's colours.
std::string ShownScreen(const std::string& bytes) {
    EmulatedTerminal terminal(26, 80);
    terminal.Feed(bytes);
    std::string screen;
    for (int row = 1; row <= 25; ++row) {
        std::string text;
        std::string colours;
        for (int column = 1; column <= 80; ++column) {
            const EmulatedCell cell = terminal.CellAt(column, row);
            text += cell.character < 128 ? static_cast<char>(cell.character) : '?';
            colours += static_cast<char>('A' + cell.foreground + 1);
            colours += static_cast<char>('a' + cell.background + 1);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        screen += text + "  |" + colours + "\n";
    }
    // Where the shell takes over: the cursor, shown or not, and the pen it writes in.
    const EmulatedCell pen = terminal.Pen();
    screen += "cursor " + std::to_string(terminal.CursorColumn()) + "," + std::to_string(terminal.CursorRow()) +
              (terminal.CursorVisible() ? " shown" : " hidden") + ", pen " + std::to_string(pen.foreground) + "/" +
              std::to_string(pen.background) + (pen.bold ? " bold" : "") + "\n";
    return screen;
}

// How a run is ended: the keys typed after the form shows, and the exit status.
struct RunEnding {
    std::string keys;
    int status;
};

const RunEnding kEscAfterZed{"Zed\x1b", 0};
// The letter code names a directory: the run ends with the error line below the form.
const RunEnding kFailedSave{"Zed\r\r\ra/b" + std::string(16, '\r'), 22};

// What the program shows for `run` on a terminal that takes all it is given, up to where it
// leaves the cursor.
std::string ScreenAfter(const RunEnding& run) {
    TempDirectory directory;
    PtySession program(ZARNAPP_BINARY, directory.Path());
    EXPECT_TRUE(program.ReadUntilShown(kTitle, 5s));
    EXPECT_NO_THROW(program.Send(run.keys));
    const ProgramExitSeen exit = program.WaitForExit(5s);
    EXPECT_EQ(exit.exit_status, run.status);
    return ShownScreen(program.Output());
}

// Once the form shows, the reader stops while every resize brings a whole new frame, far more
// than the terminal holds.
bool ShowFormThenResizeWithoutReading(PtySession& program) {
    if (!program.ReadUntilShown(kTitle, 5s)) return false;
    for (int resize = 0; resize < 150; ++resize) {
        program.Resize(80, resize % 2 == 0 ? 26 : 25);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(TerminalStress, OutputTheTerminalWontTakeYetIsDeliveredWhole) {
    for (const RunEnding& run : {kEscAfterZed, kFailedSave}) {
        TempDirectory directory;
        PtyOptions options;
        options.non_blocking = true;
        PtySession program({ZARNAPP_BINARY}, directory.Path(), options);
        // The run ends before the reader reads again.
        ASSERT_TRUE(ShowFormThenResizeWithoutReading(program));
        ASSERT_NO_THROW(program.Send(run.keys));
        const ProgramExitSeen exit = program.WaitForExit(10000ms);
        ASSERT_GE(exit.exit_status, 0) << "signal " << exit.signal;
        EXPECT_EQ(exit.exit_status, run.status);
        // The last of it too: the error line, the colours reset and the cursor shown below the form.
        const std::string shown = ShownScreen(program.Output());
        EXPECT_EQ(shown, ScreenAfter(run)) << run.keys;
        if (run.status != 0) {
            EXPECT_NE(shown.find("\nRuntime error 022 at 0001:0000."), std::string::npos) << shown;
        }
    }
}

TEST(TerminalStress, ABreakSignalEndsARunHeldUpByATerminalThatTakesNoOutput) {
    for (const bool non_blocking : {false, true}) {
        SCOPED_TRACE(non_blocking ? "non-blocking terminal file" : "blocking terminal file");
        TempDirectory directory;
        PtyOptions options;
        options.non_blocking = non_blocking;
        PtySession program({ZARNAPP_BINARY}, directory.Path(), options);
        // The reader has stopped for good, so the program waits on its output.
        ASSERT_TRUE(ShowFormThenResizeWithoutReading(program));
        ASSERT_TRUE(program.Signal(SIGTERM));
        const ProgramExitSeen exit = program.WaitForExitUnread(3s);
        ASSERT_GE(exit.exit_status, 0) << (exit.timed_out ? std::string("timed out: still running")
                                                          : "ended by signal " + std::to_string(exit.signal));
        EXPECT_EQ(exit.exit_status, 255);
        EXPECT_EQ(program.InputSettings().c_lflag & ICANON, static_cast<tcflag_t>(ICANON));
    }
}

// Keys typed meanwhile stay in the terminal's input, and must not be left for the shell that gets
// the terminal next.
TEST(TerminalStress, ACrashSignalEndsARunHeldUpByATerminalThatTakesNoOutput) {
    for (const int signal_number : {SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        const termios before = program.InitialSettings();
        ASSERT_TRUE(ShowFormThenResizeWithoutReading(program));
        // The terminal as the shell holds it, kept open past the program's end.
        const std::string terminal = "/proc/" + std::to_string(program.Pid()) + "/fd/0";
        const int shell_side = open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(shell_side, 0) << terminal;
        program.Send("echo leftover\r");
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(program.Signal(signal_number));
        const ProgramExitSeen exit = program.WaitForExitUnread(1s);
        EXPECT_EQ(exit.signal, signal_number) << "exit status " << exit.exit_status;
        EXPECT_TRUE(SameModes(program.InputSettings(), before)) << "left raw";
        int unread = -1;
        EXPECT_EQ(ioctl(shell_side, FIONREAD, &unread), 0);
        EXPECT_EQ(unread, 0) << "typed keys left for the shell";
        close(shell_side);
    }
}

// Fills the terminal's output as another process writing to it would, until it takes no more.
void FillTerminalOutput(pid_t program) {
    const std::string terminal = "/proc/" + std::to_string(program) + "/fd/1";
    const int fd = open(terminal.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << terminal;
    // The terminal moves what it holds on in its own time: full means no room again a while later.
    const std::string chunk(256, '.');
    for (bool took = true; took;) {
        took = false;
        while (write(fd, chunk.data(), chunk.size()) > 0) took = true;
        std::this_thread::sleep_for(50ms);
    }
    close(fd);
}

TEST(TerminalStress, OneBreakSignalEndsAnIdleRunWhoseTerminalOutputIsFull) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        program.ReadUntilQuiet(300ms, 300ms);
        FillTerminalOutput(program.Pid());
        ASSERT_TRUE(program.Signal(signal_number));
        const ProgramExitSeen exit = program.WaitForExitUnread(2s);
        ASSERT_GE(exit.exit_status, 0) << (exit.timed_out ? std::string("timed out: still running")
                                                          : "ended by signal " + std::to_string(exit.signal));
        EXPECT_EQ(exit.exit_status, 255);
        EXPECT_EQ(program.InputSettings().c_lflag & ICANON, static_cast<tcflag_t>(ICANON));
    }
}

// The program's terminal file, which the shell shares, is as blocking after the run as before it.
TEST(TerminalStress, ABreakSignalLeavesTheSharedTerminalFileBlocking) {
    TempDirectory directory;
    PtySession shell({"/bin/sh", "-c", ShellQuote(ZARNAPP_BINARY) + "; grep flags: /proc/self/fdinfo/1"},
                     directory.Path());
    ASSERT_TRUE(shell.ReadUntilShown(kTitle, 5s));
    const std::optional<pid_t> program = PidFromText(RunCommand("pgrep -P " + std::to_string(shell.Pid())));
    ASSERT_TRUE(program) << "the program is not found below its shell";
    ASSERT_TRUE(SignalOwnProcess(*program, SIGTERM));
    const ProgramExitSeen exit = shell.WaitForExit(5s);
    ASSERT_EQ(exit.exit_status, 0);
    // A terminal that takes its output still shows the whole ending.
    EXPECT_NE(ShownScreen(shell.Output()).find("^C"), std::string::npos);
    const std::size_t flags = shell.Output().find("flags:\t");
    ASSERT_NE(flags, std::string::npos) << shell.Output();
    EXPECT_EQ(std::strtoul(shell.Output().c_str() + flags + 7, nullptr, 8) & O_NONBLOCK, 0u)
        << shell.Output().substr(flags);
}

// What the program writes last goes as written: output processing, which would make each CR LF a
// CR CR LF, is given back after it.
// The error line ends in one CR LF; the crash reset leaves the cursor below the form (row 19), as
// every ending does.
TEST(TerminalStress, TheErrorLineEndsInOneCrLfAndTheCrashResetBelowTheForm) {
    {
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        ASSERT_NO_THROW(program.Send(kFailedSave.keys));
        ASSERT_EQ(program.WaitForExit(5s).exit_status, kFailedSave.status);
        const std::string& output = program.Output();
        EXPECT_TRUE(output.ends_with("Runtime error 022 at 0001:0000.\r\n")) << output.substr(output.size() - 40);
        EXPECT_EQ(output.find("\r\r"), std::string::npos);
    }
    {
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        ASSERT_TRUE(program.Signal(SIGQUIT));
        ASSERT_EQ(program.WaitForExit(5s).signal, SIGQUIT);
        const std::string& output = program.Output();
        EXPECT_TRUE(output.ends_with("\x1b[19;1H")) << output.substr(output.size() - 40);
        EXPECT_EQ(output.find("\r\r"), std::string::npos);
    }
}

TEST(TerminalStress, ATerminalThatGoesAwayEndsTheRunAsABreak) {
    TempDirectory directory;
    PtyOptions options;
    options.separate_output = true;
    PtySession program({ZARNAPP_BINARY}, directory.Path(), options);
    ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
    // Standard output's terminal goes, with no hang-up signal: the next update finds it gone.
    program.CloseOutput();
    ASSERT_NO_THROW(program.Send("Z"));
    const ProgramExitSeen exit = program.WaitForExit(5s);
    ASSERT_GE(exit.exit_status, 0) << "still running, or signal " << exit.signal;
    EXPECT_EQ(exit.exit_status, 255);
    EXPECT_EQ(program.InputSettings().c_lflag & ICANON, static_cast<tcflag_t>(ICANON));
}

TEST(TerminalStress, OutputOnASecondTerminalShowsTheFormInPlaceAndBothAreGivenBack) {
    TempDirectory directory;
    PtyOptions options;
    options.separate_output = true;
    PtySession program({ZARNAPP_BINARY}, directory.Path(), options);
    // Both terminals start alike, with a new pseudo-terminal's settings.
    const termios before = program.InitialSettings();
    ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
    EXPECT_EQ(program.OutputSettings().c_oflag & OPOST, 0u) << "output processing still on";
    ASSERT_NO_THROW(program.Send(kEscAfterZed.keys));
    const ProgramExitSeen exit = program.WaitForExit(5s);
    ASSERT_GE(exit.exit_status, 0);
    EXPECT_EQ(exit.exit_status, 0);
    EXPECT_EQ(ShownScreen(program.Output()), ScreenAfter(kEscAfterZed));
    EXPECT_TRUE(SameModes(program.InputSettings(), before));
    EXPECT_TRUE(SameModes(program.OutputSettings(), before));
}

// Every signal that ends a process by default and that the program has no other use for.
struct EndingSignal {
    const char* name;
    int number;
};

std::vector<EndingSignal> EndingSignals() {
    std::vector<EndingSignal> signals = {
        {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM}, {"SIGVTALRM", SIGVTALRM},
        {"SIGPROF", SIGPROF}, {"SIGXCPU", SIGXCPU}, {"SIGPWR", SIGPWR},   {"SIGSTKFLT", SIGSTKFLT},
        {"SIGPIPE", SIGPIPE}, {"SIGIO", SIGIO},     {"SIGQUIT", SIGQUIT}, {"SIGABRT", SIGABRT},
        {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS},   {"SIGSYS", SIGSYS},   {"SIGTRAP", SIGTRAP}};
    signals.push_back({"SIGRTMIN", SIGRTMIN});
    signals.push_back({"SIGRTMIN+5", SIGRTMIN + 5});
    signals.push_back({"SIGRTMAX", SIGRTMAX});
    return signals;
}

TEST(TerminalStress, EveryEndingSignalGivesTheTerminalBackAndEndsTheProcessAsItWould) {
    for (const EndingSignal& ending : EndingSignals()) {
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        const termios before = program.InitialSettings();
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s)) << ending.name;
        ASSERT_TRUE(SignalOwnProcess(program.Pid(), ending.number)) << ending.name;
        const ProgramExitSeen exit = program.WaitForExit(5s);
        EXPECT_EQ(exit.signal, ending.number) << ending.name;
        EXPECT_TRUE(SameModes(program.InputSettings(), before)) << ending.name << " left the terminal raw";
    }
}

TEST(TerminalStress, EveryEndingSignalRemovesAHalfWrittenRecordFirst) {
    for (const EndingSignal& ending : EndingSignals()) {
        TempDirectory directory;
        const std::string unfinished = directory.File(".ABC-zarn.app.tmp");
        std::ofstream(unfinished) << "Ripped handle:  Zed\r\n";
        const ChildOutcome outcome = RunInChild([&] {
            std::FILE* sink = std::fopen("/dev/null", "w");
            if (sink == nullptr || !InstallTerminalSignals(fileno(sink), "")) std::_Exit(1);
            MarkUnfinishedFile(unfinished.c_str());
            raise(ending.number);
        });
        EXPECT_EQ(outcome.signal, ending.number) << ending.name;
        EXPECT_EQ(ReadFileBytes(unfinished), "<missing>") << ending.name;
    }
}

// Takes the flags twice and says whether a resize was among them; run under gdb, which sends the
// resize at the worst moment.
TEST(TerminalSignalRace, DISABLED_TakesTheFlagsTwice) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_TRUE(sink != nullptr && InstallTerminalSignals(fileno(sink), ""));
    const bool first = TakeTerminalSignals().resized;
    const bool second = TakeTerminalSignals().resized;
    std::printf("resizes seen: %d\n", (first ? 1 : 0) + (second ? 1 : 0));
}

// A resize that lands while the flags are being taken, just after the resize flag is first read,
// must still be seen, by this take or the next.
TEST(TerminalStress, ASignalWhileTheFlagsAreTakenIsNotLost) {
    if (access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // A sanitizer's leak check cannot run under a tracer.
    const std::string output = RunCommand(
        "ASAN_OPTIONS=detect_leaks=0 gdb -batch -nx -ex 'set pagination off' -ex 'handle SIGWINCH nostop noprint pass'"
        " -ex 'break TakeTerminalSignals' -ex run -ex delete"
        " -ex \"awatch *(int*)&'_ZN12_GLOBAL__N_111resize_flagE'\" -ex continue -ex delete"
        " -ex 'queue-signal SIGWINCH' -ex continue --args " +
        ShellQuote(self) +
        " --gtest_also_run_disabled_tests --gtest_filter=TerminalSignalRace.DISABLED_TakesTheFlagsTwice 2>&1");
    // No signal has come before it: the first access is the take's own read of the flag.
    ASSERT_NE(output.find("Value = 0"), std::string::npos) << "the watchpoint was not reached:\n" << output;
    EXPECT_NE(output.find("resizes seen: 1"), std::string::npos) << output;
}

// The program under strace, its raw-mode ioctl held back so that a signal lands just after it.
TEST(TerminalStress, ASignalJustAfterTheTerminalGoesRawStillGivesItBack) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    TempDirectory directory;
    // Which ioctl call makes the terminal raw (TCSETSW, from tcsetattr with TCSADRAIN).
    int raw_call = 0;
    {
        PtySession program({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-o",
                            directory.File("calls"), "-e", "trace=ioctl", ZARNAPP_BINARY},
                           directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        ASSERT_NO_THROW(program.Send("\x1b"));
        ASSERT_GE(program.WaitForExit(5s).exit_status, 0);
        std::ifstream calls(directory.File("calls"));
        std::string line;
        for (int call = 1; std::getline(calls, line) && raw_call == 0;) {
            if (line.rfind("ioctl(", 0) != 0) continue;
            if (line.find("TCSETSW") != std::string::npos) raw_call = call;
            ++call;
        }
        ASSERT_GT(raw_call, 0) << ReadFileBytes(directory.File("calls"));
    }
    PtySession program(
        {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-o", "/dev/null", "-e", "trace=ioctl", "-e",
         "inject=ioctl:delay_exit=2000000:when=" + std::to_string(raw_call), ZARNAPP_BINARY},
        directory.Path());
    const termios before = program.InitialSettings();
    ASSERT_TRUE(WaitUntil(
        "the terminal to go raw", [&] { return (program.InputSettings().c_lflag & ICANON) == 0; }, 5s, 1ms));
    const std::optional<pid_t> traced = PidFromText(RunCommand("pgrep -P " + std::to_string(program.Pid())));
    ASSERT_TRUE(traced) << "the program is not found below strace";
    ASSERT_TRUE(SignalOwnProcess(*traced, SIGTERM));
    const ProgramExitSeen exit = program.WaitForExit(10000ms);
    ASSERT_GE(exit.exit_status, 0) << "signal " << exit.signal;
    EXPECT_EQ(exit.exit_status, 255);
    EXPECT_TRUE(SameModes(program.InputSettings(), before)) << "left raw";
}

// The program under strace, the drain-and-set call that gives the terminal back broken off by a
// signal (EINTR), as a signal that comes while the output drains breaks it off.
TEST(TerminalStress, TheTerminalIsGivenBackWhenASignalBreaksOffTheDrain) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    TempDirectory directory;
    const auto traced = [&](const std::string& inject) {
        std::vector<std::string> command = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace",
                                            "-o",           directory.File("calls"),       "-e",
                                            "trace=ioctl"};
        if (!inject.empty()) command.insert(command.end(), {"-e", inject});
        command.push_back(ZARNAPP_BINARY);
        return command;
    };
    // Which ioctl call gives the terminal back: the last TCSETSW, from tcsetattr with TCSADRAIN.
    int leave_call = 0;
    {
        PtySession program(traced(""), directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        ASSERT_NO_THROW(program.Send("\x1b"));
        ASSERT_EQ(program.WaitForExit(5s).exit_status, 0);
        std::ifstream calls(directory.File("calls"));
        std::string line;
        for (int call = 1; std::getline(calls, line);) {
            if (line.rfind("ioctl(", 0) != 0) continue;
            if (line.find("TCSETSW") != std::string::npos) leave_call = call;
            ++call;
        }
        ASSERT_GT(leave_call, 0) << ReadFileBytes(directory.File("calls"));
    }
    PtySession program(traced("inject=ioctl:error=EINTR:when=" + std::to_string(leave_call)), directory.Path());
    const termios before = program.InitialSettings();
    ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
    ASSERT_NO_THROW(program.Send("\x1b"));
    ASSERT_EQ(program.WaitForExit(5s).exit_status, 0);
    const std::string calls = ReadFileBytes(directory.File("calls"));
    const std::size_t injected = calls.find("(INJECTED)");
    ASSERT_NE(injected, std::string::npos) << calls;
    const std::size_t line = calls.rfind('\n', injected) + 1;
    ASSERT_NE(calls.substr(line, injected - line).find("TCSETSW"), std::string::npos) << calls.substr(line);
    EXPECT_TRUE(SameModes(program.InputSettings(), before)) << "left raw";
}

TEST(TerminalStress, EscAndTheBreakKeyActBehindAFullQueueInASmallWindow) {
    struct Ending {
        const char* key;
        int status;
    };
    for (const Ending& ending : {Ending{"\x1b", 0}, Ending{"\x1c", 255}}) {
        TempDirectory directory;
        PtyOptions options;
        options.columns = 60;
        options.rows = 20;
        PtySession program({ZARNAPP_BINARY}, directory.Path(), options);
        ASSERT_TRUE(program.ReadUntilShown("Please make this window", 5s));
        const std::size_t before_keys = program.Output().size();
        ASSERT_NO_THROW(program.Send(std::string(5000, 'x'))) << "input no longer read";
        ASSERT_NO_THROW(program.Send(ending.key));
        const ProgramExitSeen exit = program.WaitForExit(5s);
        ASSERT_GE(exit.exit_status, 0) << (exit.timed_out ? std::string("timed out: still running")
                                                          : "ended by signal " + std::to_string(exit.signal));
        EXPECT_EQ(exit.exit_status, ending.status);
        // The keys that found no room were dropped with one bell.
        const std::string after_keys = program.Output().substr(before_keys);
        EXPECT_EQ(BellsIn(after_keys), 1);
    }
}

// The program started from an interactive bash with job control in tmux, as a user has it.
struct ShellJob {
    TempDirectory directory;
    TmuxSession tmux;

    // `command` runs the program, by default as the job itself.
    explicit ShellJob(int columns = 80, int rows = 25, const std::string& command = ShellQuote(ZARNAPP_BINARY))
        : tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path(), "tmux-256color", columns, rows) {
        EXPECT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
        tmux.Type("stty -a > stty.before; " + command);
        tmux.Press("Enter");
    }
    std::string WaitForStatus() { return WaitForExitStatus(directory, 5000ms); }
    // The shell's own settings, read after the job ended, are those from before it started.
    void ExpectTerminalRestored() { ::ExpectTerminalRestored(directory); }
};

TEST(JobControl, AStoppedRunEndsAtOnceWhenKilledAndLeavesTheScreenAlone) {
    for (const char* kill_command : {"kill %1", "kill -HUP %1"}) {
        ShellJob job;
        ASSERT_TRUE(job.tmux.WaitForText(kTitle)) << job.tmux.Capture();
        job.tmux.Type("Zed");
        ASSERT_TRUE(job.tmux.WaitForText("Handle:Zed"));
        job.tmux.Press("C-z");
        ASSERT_TRUE(job.tmux.WaitForText("Stopped")) << job.tmux.Capture();
        // With the screen cleared, anything the run still drew would show. Until bash has seen
        // the job run again, wait reports it as stopped (148); a job stopped again for using the
        // terminal from the background reports 150.
        job.tmux.Type(std::string("clear; ") + kill_command +
                      "; s=148; while [ $s = 148 ]; do wait %1 2>/dev/null; s=$?; done; echo $s > status; " +
                      SaveTerminalSettings("stty.after"));
        job.tmux.Press("Enter");
        EXPECT_EQ(job.WaitForStatus(), "255") << kill_command << "\n" << job.tmux.Capture();
        const std::string screen = job.tmux.Capture();
        EXPECT_EQ(screen.find(kTitle), std::string::npos) << kill_command << "\n" << screen;
        EXPECT_EQ(screen.find("^C"), std::string::npos) << kill_command << "\n" << screen;
        job.ExpectTerminalRestored();
    }
}

TEST(JobControl, ARunContinuedInTheBackgroundWaitsForTheForeground) {
    ShellJob job;
    TmuxSession* const tmux = &job.tmux;
    ASSERT_TRUE(tmux->WaitForText(kTitle)) << tmux->Capture();
    tmux->Type("Zed");
    ASSERT_TRUE(tmux->WaitForText("Handle:Zed"));
    tmux->Press("C-z");
    ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->Capture();
    // Quoted, so that the echoed command line itself does not hold the text waited for.
    tmux->Type("clear; bg; sleep 0.5; jobs; echo jobs-\"listed\"");
    tmux->Press("Enter");
    ASSERT_TRUE(tmux->WaitForText("jobs-listed\n")) << tmux->Capture();
    const std::string listing = tmux->Capture();
    EXPECT_NE(listing.find("Running"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Stopped"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Handle:"), std::string::npos) << "drew while in the background:\n" << listing;
    tmux->Type("fg; echo $? > status");
    tmux->Press("Enter");
    ASSERT_TRUE(tmux->WaitForText(kTitle)) << "not repainted:\n" << tmux->Capture();
    tmux->Type("!");
    ASSERT_TRUE(tmux->WaitForText("Handle:Zed!")) << tmux->Capture();
    tmux->Press("Escape");
    EXPECT_EQ(job.WaitForStatus(), "0") << tmux->Capture();
}

// The program run by a script: Ctrl-Z stops the script with it, so that the shell takes over.
TEST(JobControl, CtrlZStopsTheWholeJobUnderAWrapper) {
    ShellJob job(80, 25, "bash -c " + ShellQuote(ShellQuote(ZARNAPP_BINARY) + "; echo wrapper-\"went on\""));
    TmuxSession* const tmux = &job.tmux;
    ASSERT_TRUE(tmux->WaitForText(kTitle)) << tmux->Capture();
    tmux->Type("Zed");
    ASSERT_TRUE(tmux->WaitForText("Handle:Zed"));
    tmux->Press("C-z");
    ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->Capture();
    tmux->Type("clear; fg");
    tmux->Press("Enter");
    ASSERT_TRUE(tmux->WaitForText(kTitle)) << "not repainted:\n" << tmux->Capture();
    tmux->Type("!");
    ASSERT_TRUE(tmux->WaitForText("Handle:Zed!")) << tmux->Capture();
    tmux->Press("Escape");
    EXPECT_TRUE(tmux->WaitForText("wrapper-went on")) << tmux->Capture();
}

// In a pane where the program is being started: Ctrl-Z changes nothing, the form is drawn again
// and takes keys.
void ExpectCtrlZToLeaveTheFormWorking(TmuxSession& tmux, const TempDirectory& directory) {
    ASSERT_TRUE(tmux.WaitForText(kTitle)) << tmux.Capture();
    tmux.Type("Zed");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed"));
    tmux.Press("C-z");
    tmux.Type("!");
    ASSERT_TRUE(tmux.WaitForText("Handle:Zed!")) << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed!");
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "0") << tmux.Capture();
}

// Where the job cannot stop, Ctrl-Z changes nothing. A script that ignores the stop would keep
// the shell waiting on it; an orphaned process group (a program run straight from the terminal's
// session leader, as an ssh forced command is) is not stopped by the system.
TEST(JobControl, CtrlZWhereTheJobCannotStopLeavesTheFormWorking) {
    const std::string program = ShellQuote(ZARNAPP_BINARY);
    for (const bool orphaned : {false, true}) {
        SCOPED_TRACE(orphaned ? "orphaned process group" : "under a script that ignores the stop");
        TempDirectory directory;
        const std::string command =
            orphaned ? program + "; echo $? > status; exec sleep 600" : "PS1='[shell]' exec bash --norc --noprofile -i";
        TmuxSession tmux(command, directory.Path());
        if (!orphaned) {
            ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
            tmux.Type("bash -c " + ShellQuote("trap '' TSTP; " + program + "; echo $? > status"));
            tmux.Press("Enter");
        }
        ExpectCtrlZToLeaveTheFormWorking(tmux, directory);
    }
}

// Where the run cannot read the processes above it (in a mount namespace: no /proc at all, or
// the wrapper's status hidden behind an empty file), it cannot see whether the script ignores
// the stop; it keeps the form rather than stop for good beneath it.
TEST(JobControl, CtrlZKeepsTheFormWhereTheProcessesAboveCannotBeRead) {
    if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
    if (std::system("unshare -m sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "unshare -m cannot mount over /proc here";
    }
    struct Hiding {
        const char* name;
        bool no_proc;                    // the program has no /proc of its own either
        const char* before_the_shell;    // in the namespace
        const char* before_the_program;  // in the wrapper, whose process id is $$
    };
    const Hiding hidings[] = {
        {"no /proc", true, "mount -t tmpfs none /proc", "true"},
        {"the wrapper's status empty", false, "true", "mount --bind /dev/null /proc/$$/status"},
    };
    const std::string program = ShellQuote(ZARNAPP_BINARY);
    for (const Hiding& hiding : hidings) {
        SCOPED_TRACE(hiding.name);
#ifdef ZARN_SANITIZED
        // The sanitizers read their options and run their leak check through /proc.
        if (hiding.no_proc) continue;
#endif
        TempDirectory directory;
        TmuxSession tmux("unshare -m sh -c " + ShellQuote(std::string(hiding.before_the_shell) +
                                                          " && PS1='[shell]' exec bash --norc --noprofile -i"),
                         directory.Path());
        ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
        tmux.Type("bash -c " + ShellQuote("trap '' TSTP; " + std::string(hiding.before_the_program) + " && " + program +
                                          "; echo $? > status"));
        tmux.Press("Enter");
        ExpectCtrlZToLeaveTheFormWorking(tmux, directory);
    }
}

TEST(JobControl, CtrlZActsBehindAFullQueueInASmallWindow) {
    ShellJob job(60, 20);
    TmuxSession* const tmux = &job.tmux;
    ASSERT_TRUE(tmux->WaitForText("Please make this window")) << tmux->Capture();
    tmux->Type(std::string(5000, 'x'));
    tmux->Press("C-z");
    ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->Capture();
    tmux->Resize(80, 25);
    tmux->Type("fg; echo $? > status");
    tmux->Press("Enter");
    ASSERT_TRUE(tmux->WaitForText("Handle:xxxxxxxxxxxxxxxxxxxxxxxx")) << tmux->Capture();
    tmux->Press("Escape");
    EXPECT_EQ(job.WaitForStatus(), "0") << tmux->Capture();
}

TEST(TerminalStressBreak, TheBreakAtTheLastColumnShowsItsCaretThenCBelow) {
    TempDirectory directory;
    TmuxSession tmux(ShellQuote(ZARNAPP_BINARY) + "; echo $? > status; exec sleep 600", directory.Path());
    ASSERT_TRUE(tmux.WaitForText(kTitle)) << tmux.Capture();
    for (int field = 1; field < 18; ++field) tmux.Press("Enter");
    // The contact field runs to column 79: full, the cursor stands at column 80.
    tmux.Type(std::string(43, 'w'));
    const std::string full_row = "What is the best way to contact you:" + std::string(43, 'w');
    ASSERT_TRUE(tmux.WaitForText(full_row)) << tmux.Capture();
    tmux.Press("C-\\\\");
    EXPECT_EQ(WaitForExitStatus(directory, 5000ms), "255") << tmux.Capture();
    EXPECT_EQ(tmux.Row(18), full_row + "^");
    EXPECT_EQ(tmux.Row(19), "C");
}

// A signal during the wait for the rest of an escape sequence wakes that wait once, not over and
// over until the wait is up.
TEST(TerminalStress, ASignalInTheEscapeWaitWakesItOnce) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    TempDirectory directory;
    PtySession program({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f", "-o",
                        directory.File("calls"), "-e", "trace=poll,ppoll", ZARNAPP_BINARY},
                       directory.Path());
    ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
    program.ReadUntilQuiet(300ms, 300ms);
    const auto count_polls = [&] {
        const std::string calls = ReadFileBytes(directory.File("calls"));
        int polls = 0;
        for (std::size_t at = calls.find("poll("); at != std::string::npos; at = calls.find("poll(", at + 1)) ++polls;
        return polls;
    };
    const int polls_before = count_polls();
    ASSERT_NO_THROW(program.Send("\x1b["));
    // Into the middle of the 50 ms the rest of the sequence may take.
    std::this_thread::sleep_for(15ms);
    program.Resize(100, 30);
    program.ReadUntilQuiet(300ms, 300ms);
    const int polls_in_wait = count_polls() - polls_before;
    ASSERT_NO_THROW(program.Send("\x1b"));
    EXPECT_EQ(program.WaitForExit(5s).exit_status, 0);
    EXPECT_LT(polls_in_wait, 12) << ReadFileBytes(directory.File("calls"));
}

// Keys that a slow link splits up, and mouse reports in the UTF-8 mouse mode, typed as the
// handle: each piece one write after the pause before it.
TEST(TerminalStress, CharactersSplitAcrossASlowLinkAndUtf8MouseReports) {
    struct Piece {
        std::chrono::milliseconds pause;
        std::string bytes;
    };
    struct SlowCase {
        const char* name;
        std::vector<Piece> pieces;
        const char* handle;
    };
    const std::vector<SlowCase> cases = {
        {"a lead byte 100 ms before its continuation", {{0ms, "x\xc3"}, {100ms, "\xa9y"}}, "xey"},
        {"a quotation mark byte by byte, 60 ms apart", {{0ms, "\xe2"}, {60ms, "\x80"}, {60ms, "\x99"}}, "'"},
        {"clicks at column 100 in the 1005 mode",
         {{0ms, "a"}, {0ms, "\x1b[M \xc2\x84%"}, {0ms, "\x1b[M#\xc2\x84%"}, {0ms, "b"}},
         "ab"},
    };
    for (const SlowCase& slow : cases) {
        SCOPED_TRACE(slow.name);
        TempDirectory directory;
        PtySession program(ZARNAPP_BINARY, directory.Path());
        ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
        for (const Piece& piece : slow.pieces) {
            std::this_thread::sleep_for(piece.pause);
            ASSERT_NO_THROW(program.Send(piece.bytes));
        }
        for (std::size_t i = 1; i < kSampleAnswers.size(); ++i) ASSERT_NO_THROW(program.Send("\r" + kSampleAnswers[i]));
        ASSERT_NO_THROW(program.Send("\r"));
        const ProgramExitSeen exit = program.WaitForExit(5s);
        EXPECT_EQ(exit.exit_status, 0);
        EXPECT_EQ(BellsIn(program.Output()), 0);
        const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
        EXPECT_EQ(record.substr(0, record.find('\r')), std::string("Ripped handle:  ") + slow.handle);
    }
}

TEST(TerminalStressBreak, TheBreakWritesCaretCThenCarriageReturnAndLineFeed) {
    TempDirectory directory;
    PtySession program(ZARNAPP_BINARY, directory.Path());
    ASSERT_TRUE(program.ReadUntilShown(kTitle, 5s));
    program.ReadUntilQuiet(100ms, 100ms);
    ASSERT_NO_THROW(program.Send("Zed"));
    program.ReadUntilQuiet(100ms, Patient(1s));
    ASSERT_NO_THROW(program.Send("\x1c"));
    const ProgramExitSeen exit = program.WaitForExit(5s);
    EXPECT_EQ(exit.exit_status, 255);
    const std::size_t caret = exit.bytes.find("^C");
    ASSERT_NE(caret, std::string::npos) << exit.bytes;
    EXPECT_EQ(exit.bytes.substr(caret, 4), "^C\r\n");
}

// A paste longer than the form: it fills the 23 fields and is saved (or fails to save, or meets
// the break key), and the shell that started the program runs none of the lines left over.
TEST(JobControl, APasteLongerThanTheFormLeavesNothingForTheShell) {
    std::string application;
    for (const std::string& answer : kSampleAnswers) application += answer + "\r";
    std::string unsavable = application;
    unsavable.replace(unsavable.find("ABC"), 3, "a/b");
    struct Ending {
        const char* name;
        std::string paste;
        const char* status;
    };
    for (const Ending& ending : {Ending{"saved", application, "0"}, Ending{"the error line", unsavable, "22"},
                                 Ending{"the break key", "Zed\x1c", "255"}}) {
        SCOPED_TRACE(ending.name);
        TempDirectory directory;
        TmuxSession tmux("PS1='[shell]' exec bash --norc --noprofile -i", directory.Path());
        ASSERT_TRUE(tmux.WaitForText("[shell]")) << tmux.Capture();
        tmux.Type(ShellQuote(ZARNAPP_BINARY) + "; echo $? > status");
        tmux.Press("Enter");
        ASSERT_TRUE(tmux.WaitForText(kTitle)) << tmux.Capture();
        // Past what one read takes, so that these lines are still waiting in the terminal at the end.
        tmux.SendBytes(ending.paste + "touch marker1 " + std::string(300, 'x') + "\rtouch marker2\r");
        EXPECT_EQ(WaitForExitStatus(directory, 5000ms), ending.status) << tmux.Capture();
        // The shell reads its input in order: any line left over runs before this one.
        tmux.Type("touch shell-done");
        tmux.Press("Enter");
        EXPECT_NE(WaitForFile(directory, "shell-done"), "<missing>") << tmux.Capture();
        EXPECT_EQ(access(directory.File("marker1").c_str(), F_OK), -1) << tmux.Capture();
        EXPECT_EQ(access(directory.File("marker2").c_str(), F_OK), -1) << tmux.Capture();
        if (std::string(ending.status) == "0") {
            EXPECT_NE(ReadFileBytes(directory.File("ABC-zarn.app")), "<missing>");
        }
    }
}

}  // namespace
