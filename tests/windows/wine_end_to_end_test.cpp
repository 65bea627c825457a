// The Windows build under wine in a real terminal emulator (tmux): wine gives the program a
// console on the pane. The same keys typed into the Linux build give the reference.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/exit_status_file.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// wine starts a console program in a second or two once its prefix is made.
constexpr auto kStartTimeout = 60s;

struct Step {
    std::string text;  // typed literally
    std::string keys;  // then these tmux key names
};

// A whole application with a board, with the editing keys wine delivers from a tmux pane (Home
// and End come through as no key at all there).
const std::vector<Step> kApplication = {{"Zd", "Left"},
                                        {"e", "Enter"},
                                        {"Group  One", "Left Left Left Left BSpace Enter"},
                                        {"Old Crew", "Enter"},
                                        {"ABC", "Enter"},
                                        {"coder", "Enter"},
                                        {"Ann Exampel", "Left Left IC"},
                                        {"le", "Enter"},
                                        {"555", "Enter"},
                                        {"123", "Enter"},
                                        {"4567", "Enter"},
                                        {"1 Main St", "Enter"},
                                        {"Apt 2", "Enter"},
                                        {"Sprinfield", "Left Left Left Left Left"},
                                        {"g", "Enter"},
                                        {"IL", "Enter"},
                                        {"62704", "Enter"},
                                        {"USA", "Enter"},
                                        {"ann@example.org", "Enter"},
                                        {"http://example.org/~ann", "Enter"},
                                        {"e-mail", "Enter"},
                                        {"y", "Enter"},
                                        {"The Board", "Enter"},
                                        {"555-0100x", "Left DC Enter"},
                                        {"Board Affils", "Enter"},
                                        {"Sys Op", "Enter"}};

// wine reads the terminal's bytes in the locale's character set: the tests that type text beyond
// ASCII run it under a UTF-8 locale, whatever the caller's is.
std::string WineCommand(const std::string& locale = "") {
    return (locale.empty() ? "" : "LC_ALL=" + locale + " ") + "ZARN_WINE64=" + ShellQuote(ZARN_WINE64) + " " +
           ShellQuote(ZARN_WINE_RUN) + " " + ShellQuote(ZARN_WINE_PREFIX) + " " + ShellQuote(ZARNAPP_EXE);
}

// wine's name for a Unix path (start /unix would run the program in its own folder).
std::string WindowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Runs `program` in a pane in `directory`; the shell writes the exit status to `status_file`.
std::string PaneCommand(const std::string& program, const std::string& status_file = "status") {
    return program + "; echo $? > " + status_file + "; exec sleep 600";
}

void Type(TmuxSession& tmux, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (!step.text.empty()) tmux.Type(step.text);
        if (!step.keys.empty()) tmux.Press(step.keys);
    }
}

struct FormRun {
    std::string status;
    std::string screen;
    std::pair<int, int> cursor;
    std::string record;
};

FormRun RunApplication(const std::string& program) {
    TempDirectory directory;
    TmuxSession tmux(PaneCommand(program), directory.Path());
    EXPECT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    Type(tmux, kApplication);
    FormRun run;
    run.status = WaitForExitStatus(directory, 30000ms);
    run.screen = tmux.Capture();
    run.cursor = tmux.Cursor();
    run.record = ReadFileBytes(directory.File("ABC-zarn.app"));
    return run;
}

struct UnderWine : ::testing::Test {
    void SetUp() override {
        if (access(ZARNAPP_EXE, X_OK) != 0) GTEST_SKIP() << "no Windows build at " << ZARNAPP_EXE;
        if (access(ZARN_WINE64, X_OK) != 0) GTEST_SKIP() << "no wine64 at " << ZARN_WINE64;
    }
};

TEST_F(UnderWine, AWholeApplicationGivesTheSameScreenAndRecordAsTheLinuxBuild) {
    const FormRun linux_run = RunApplication(ShellQuote(ZARNAPP_BINARY));
    const FormRun wine_run = RunApplication(WineCommand());
    ASSERT_EQ(linux_run.status, "0") << linux_run.screen;
    EXPECT_EQ(wine_run.status, "0") << wine_run.screen;
    EXPECT_NE(linux_run.record.find("Ripped handle:  Zed\r\n"), std::string::npos) << linux_run.record;
    EXPECT_NE(linux_run.record.find("Gay real name:  Ann Example\r\n"), std::string::npos) << linux_run.record;
    EXPECT_NE(linux_run.record.find("Hicktown name:  Springfield\r\n"), std::string::npos) << linux_run.record;
    EXPECT_EQ(wine_run.record, linux_run.record);
    EXPECT_EQ(wine_run.screen, linux_run.screen);
    // The shell's prompt comes on the row below the form.
    EXPECT_EQ(wine_run.cursor, std::make_pair(1, 19));
}

TEST_F(UnderWine, EscEndsTheRunAtOnceWithStatusZeroAndNoRecord) {
    TempDirectory directory;
    TmuxSession tmux(PaneCommand(WineCommand()), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    Type(tmux, {{"Zed", "Enter"}, {"Group", "Enter"}, {"", "Enter"}, {"ABC", "Escape"}});
    EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << tmux.Capture();
    EXPECT_EQ(tmux.Row(2), "Handle:Zed");
    EXPECT_EQ(tmux.Row(5), "2-3letter? [ABC] <-");
    EXPECT_EQ(ReadFileBytes(directory.File("ABC-zarn.app")), "<missing>");
    EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 19));
}

// Too small a window shows the request to make it larger, broken at the same words as on Linux;
// Esc leaves a clean window for the shell. (wine's console in a terminal never learns of a later
// resize: the program keeps the size it started with.)
TEST_F(UnderWine, TheSizeRequestIsLaidOutAsOnLinuxAndGoesWithEsc) {
    auto request = [](const std::string& program) {
        TempDirectory directory;
        TmuxSession tmux(PaneCommand(program), directory.Path(), "tmux-256color", 60, 15);
        EXPECT_TRUE(tmux.WaitForText("Esc", kStartTimeout)) << tmux.Capture();
        const std::string screen = tmux.Capture();
        tmux.Press("Escape");
        EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << tmux.Capture();
        return std::make_pair(screen, tmux.Capture());
    };
    const auto [linux_request, linux_after] = request(ShellQuote(ZARNAPP_BINARY));
    const auto [wine_request, wine_after] = request(WineCommand("C.UTF-8"));
    EXPECT_NE(linux_request.find("(it is 60 x 15 now); Esc quits."), std::string::npos) << linux_request;
    EXPECT_EQ(wine_request, linux_request);
    EXPECT_EQ(wine_after.find("Please"), std::string::npos) << wine_after;
}

// The foreground and background SGR codes in effect where `text` starts in a row captured with
// its colours (39 and 49 for the terminal's own), or {0, 0} when the text is not there.
std::pair<int, int> ColoursOf(const std::string& row, const std::string& text) {
    const std::size_t at = row.find(text);
    if (at == std::string::npos) return {0, 0};
    std::pair<int, int> colours{39, 49};
    const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto match = std::sregex_iterator(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(at), sgr);
         match != std::sregex_iterator(); ++match) {
        std::stringstream codes((*match)[1].str());
        for (std::string code; std::getline(codes, code, ';');) {
            const int value = code.empty() ? 0 : std::stoi(code);
            if (value == 0) colours = {39, 49};
            if ((value >= 30 && value <= 39) || (value >= 90 && value <= 97)) colours.first = value;
            if ((value >= 40 && value <= 49) || (value >= 100 && value <= 107)) colours.second = value;
        }
    }
    return colours;
}

// The current colours are those of the cell under the cursor at the start, not the colours the
// console was left to write in: the clear and the typed text take them.
TEST_F(UnderWine, TheCurrentColoursAreThoseUnderTheCursorAtTheStart) {
    TempDirectory directory;
    // Every cell yellow on blue (0x1E); the console's own writing colours light grey on black.
    const std::string command = "ZARN_WINE64=" + ShellQuote(ZARN_WINE64) + " " + ShellQuote(ZARN_WINE_RUN) + " " +
                                ShellQuote(ZARN_WINE_PREFIX) + " " + ShellQuote(ZARN_COLOURS_LAUNCHER) + " 1E " +
                                ShellQuote(WindowsPath(ZARNAPP_EXE));
    TmuxSession tmux(PaneCommand(command), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    tmux.Type("ab");
    ASSERT_TRUE(tmux.WaitForText("Handle:ab")) << tmux.Capture();
    const std::string row = Lines(tmux.Capture(true))[1];
    EXPECT_EQ(ColoursOf(row, "ab"), std::make_pair(93, 44)) << row;
    // The form's own cells keep their black background.
    EXPECT_EQ(ColoursOf(row, "Ha"), std::make_pair(96, 40)) << row;
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << tmux.Capture();
}

// wine hands a typed Ctrl-C to the program as CTRL_C_EVENT (its terminal keeps the signal keys):
// it is an ordinary key all the same, and the run goes on.
TEST_F(UnderWine, CtrlCIsAnOrdinaryKeyThatEndsNothing) {
    TempDirectory directory;
    // Under bash, which waits out a SIGINT its child survives (sh would end at once).
    TmuxSession tmux("bash -c " + ShellQuote(PaneCommand(WineCommand())), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    tmux.Type("ab");
    ASSERT_TRUE(tmux.WaitForText("Handle:ab")) << tmux.Capture();
    tmux.Press("C-c");
    tmux.Type("c");
    EXPECT_TRUE(tmux.WaitForText("Handle:abc")) << tmux.Capture();
    tmux.Press("Enter");
    tmux.Press("C-c");
    tmux.Type("Group");
    EXPECT_TRUE(tmux.WaitForText("Current Affils:Group")) << tmux.Capture();
    tmux.Press("Escape");
    EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << tmux.Capture();
}

// A record that is a symbolic link: the link is replaced, and the file it pointed at is kept.
TEST_F(UnderWine, ASaveOverASymbolicLinkKeepsTheLinksTarget) {
    TempDirectory directory;
    const std::string records = directory.File("records");
    ASSERT_EQ(mkdir(records.c_str(), 0755), 0);
    std::ofstream(directory.File("target.txt")) << "kept\n";
    ASSERT_EQ(symlink("../target.txt", (records + "/ABC-zarn.app").c_str()), 0);
    TmuxSession tmux(PaneCommand("cd records && " + WineCommand(), "../status"), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    Type(tmux, kApplication);
    EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << tmux.Capture();
    EXPECT_EQ(ReadFileBytes(directory.File("target.txt")), "kept\n");
    struct stat record {};
    ASSERT_EQ(lstat((records + "/ABC-zarn.app").c_str(), &record), 0);
    EXPECT_TRUE(S_ISREG(record.st_mode));
    EXPECT_NE(ReadFileBytes(records + "/ABC-zarn.app").find("Ripped handle:  Zed\r\n"), std::string::npos);
    EXPECT_EQ(DirectoryEntries(records), std::vector<std::string>{"ABC-zarn.app"});
}

// A character beyond ASCII goes in as its ASCII form; one with none is refused with the bell,
// which must reach the Unix terminal through wine's console.
TEST_F(UnderWine, ACharacterWithNoAsciiFormRingsTheBell) {
    TempDirectory directory;
    TmuxSession tmux(PaneCommand(WineCommand("C.UTF-8")), directory.Path());
    ASSERT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    const std::string output = directory.File("output");
    tmux.PipeOutputTo(output);
    auto bells = [&] {
        const std::string bytes = ReadFileBytes(output);
        return std::count(bytes.begin(), bytes.end(), '\a');
    };
    tmux.Type("S\u00e9an");
    ASSERT_TRUE(tmux.WaitForText("Handle:Sean")) << tmux.Capture();
    EXPECT_EQ(bells(), 0);
    tmux.Type("\u4e2dx");
    ASSERT_TRUE(tmux.WaitForText("Handle:Seanx")) << tmux.Capture();
    WaitUntil(
        "a bell", [&] { return bells() >= 1; }, 2s, 20ms);
    EXPECT_EQ(bells(), 1);
}

// An X display of the test's own (Xvfb), on which wine opens console windows; gone at the end.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int number = 90; number < 190 && !pid_; ++number) {
            if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) continue;
            if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;
            name_ = ":" + std::to_string(number);
            const std::string pid =
                RunCommand("Xvfb " + name_ + " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $!");
            pid_ = PidFromText(pid);
        }
        if (pid_)
            WaitUntil(
                "Xvfb to take " + name_, [&] { return Ready(); }, 5s, 50ms);
    }
    ~VirtualDisplay() {
        if (pid_) SignalOwnProcess(*pid_, SIGTERM);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool Ready() { return RunCommand("DISPLAY=" + name_ + " xdotool getmouselocation 2>/dev/null").size() > 0; }
    // Runs xdotool on this display; its output.
    std::string Xdotool(const std::string& arguments) {
        return RunCommand("DISPLAY=" + name_ + " xdotool " + arguments + " 2>/dev/null");
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::optional<pid_t> pid_;
};

// A new wine prefix whose programs open their windows on `display`; its server and files go at
// the end.
class WinePrefixOnDisplay {
public:
    explicit WinePrefixOnDisplay(const std::string& display) : display_(display), path_(directory_.File("prefix")) {
        RunCommand(Command("wineboot -i") + " >/dev/null 2>&1");
    }
    ~WinePrefixOnDisplay() {
        RunCommand("WINEPREFIX=" + ShellQuote(path_) + " TMPDIR=" + ShellQuote(path_ + "/tmp") + " " +
                   ShellQuote(ZARN_WINESERVER) + " -k >/dev/null 2>&1");
    }
    WinePrefixOnDisplay(const WinePrefixOnDisplay&) = delete;
    WinePrefixOnDisplay& operator=(const WinePrefixOnDisplay&) = delete;
    // The shell command that runs `program` (with its arguments) under wine in this prefix.
    std::string Command(const std::string& program) const {
        return "DISPLAY=" + display_ + " ZARN_WINE64=" + ShellQuote(ZARN_WINE64) + " " + ShellQuote(ZARN_WINE_RUN) +
               " " + ShellQuote(path_) + " " + program;
    }

private:
    TempDirectory directory_;
    std::string display_;
    std::string path_;
};

// Started by itself in a console window of its own, as from Explorer, the program says at the
// end what became of the application and keeps the window open until a key is pressed.
TEST_F(UnderWine, AConsoleWindowOfItsOwnWaitsForAKeyAfterTheRun) {
    if (RunCommand("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo yes") != "yes\n") {
        GTEST_SKIP() << "needs Xvfb and xdotool (Debian: xvfb xdotool)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    // A prefix of its own: wine opens windows on the display its prefix's desktop started with,
    // and the shared prefix's has none.
    const WinePrefixOnDisplay prefix(display.Name());
    for (const bool saving : {true, false}) {
        TempDirectory directory;
        const std::string start = prefix.Command("start /wait " + ShellQuote(WindowsPath(ZARNAPP_EXE)));
        RunCommand("cd " + ShellQuote(directory.Path()) + " && (" + start + "; echo $? > status) >/dev/null 2>&1 &");
        std::string window;
        ASSERT_TRUE(WaitUntil(
            "the program's console window",
            [&] { return !(window = display.Xdotool("search --name zarnapp.exe")).empty(); }, 60s, 100ms));
        window = window.substr(0, window.find('\n'));
        display.Xdotool("windowfocus --sync " + window);
        std::this_thread::sleep_for(Patient(1000ms));
        if (saving) {
            // Fields 1-3 empty, the letter code, then the other fields to the last (19) empty.
            display.Xdotool("key --delay 50 Return Return Return");
            display.Xdotool("type --delay 50 ABC");
            std::string keys = "key --delay 50";
            for (int field = 4; field <= 19; ++field) keys += " Return";
            display.Xdotool(keys);
            EXPECT_TRUE(WaitUntil(
                "the record", [&] { return access(directory.File("ABC-zarn.app").c_str(), F_OK) == 0; }, 10s, 100ms));
        } else {
            display.Xdotool("key Escape");
        }
        // The run is over, and the window waits.
        std::this_thread::sleep_for(Patient(1500ms));
        EXPECT_EQ(ReadFileBytes(directory.File("status")), "<missing>") << (saving ? "saved" : "Esc");
        display.Xdotool("windowfocus --sync " + window);
        display.Xdotool("key space");
        EXPECT_EQ(WaitForExitStatus(directory, 30000ms), "0") << (saving ? "saved" : "Esc");
    }
}

// A failed save in a window of its own is said in a plain sentence, as the line mode says it,
// then the error line as ever, before the window waits for its key.
TEST_F(UnderWine, AConsoleWindowOfItsOwnSaysAFailedSaveInASentence) {
    if (RunCommand("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && echo yes") != "yes\n") {
        GTEST_SKIP() << "needs Xvfb and xdotool (Debian: xvfb xdotool)";
    }
    VirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    const WinePrefixOnDisplay prefix(display.Name());
    TempDirectory directory;
    const std::string refusing = directory.File("refusing");
    ASSERT_EQ(mkdir(refusing.c_str(), 0555), 0);
    // Fields 1-3 empty, the letter code, then every other field empty: no board. "|" is Enter.
    const std::string keys = "|||ABC" + std::string(16, '|');
    // 4: the launcher looked at the console just as the program counted who is on it; again.
    std::string status = "4\n";
    for (int attempt = 0; attempt < 3 && status == "4\n"; ++attempt) {
        status = RunCommand("cd " + ShellQuote(refusing) + " && " +
                            prefix.Command(ShellQuote(ZARN_OWN_CONSOLE_LAUNCHER) + " " +
                                           ShellQuote(WindowsPath(ZARNAPP_EXE)) + " " + ShellQuote(keys)) +
                            " > ../window 2>/dev/null; echo $?");
    }
    const std::string window = ReadFileBytes(directory.File("window"));
    EXPECT_EQ(status, "5\n") << window;
    EXPECT_TRUE(std::regex_search(window, std::regex("\nThe record was not saved: [^\n]+\\.\n"
                                                     "Runtime error 005 at 0002:0000\\.\n"
                                                     "Press a key to close this window\\.\n")))
        << window;
    EXPECT_TRUE(DirectoryEntries(refusing).empty());
}

struct FailedSave {
    std::string status;
    std::string error_line;
};

// A whole application without a board, typed into the program run in `records` (below
// `directory`): its status and the error line below the form.
FailedSave SaveWithoutBoard(const TempDirectory& directory, const std::string& records) {
    TmuxSession tmux(PaneCommand("cd " + records + " && " + WineCommand(), "../status"), directory.Path());
    EXPECT_TRUE(tmux.WaitForText("zarn application generator", kStartTimeout)) << tmux.Capture();
    std::vector<Step> without_board(kApplication.begin(), kApplication.begin() + 21);
    without_board.push_back({"n", "Enter"});
    Type(tmux, without_board);
    FailedSave save{WaitForExitStatus(directory, 30000ms), ""};
    save.error_line = tmux.Row(19);
    return save;
}

TEST_F(UnderWine, ASaveIntoAReadOnlyDirectoryShowsTheErrorLine) {
    TempDirectory directory;
    const std::string refusing = directory.File("refusing");
    ASSERT_EQ(mkdir(refusing.c_str(), 0555), 0);
    // 5: access denied, on creating the new file (step 2).
    const FailedSave save = SaveWithoutBoard(directory, "refusing");
    EXPECT_EQ(save.status, "5");
    EXPECT_EQ(save.error_line, "Runtime error 005 at 0002:0000.");
    EXPECT_TRUE(DirectoryEntries(refusing).empty());
}

// A small tmpfs mounted over a directory for one test (root only), taken away at the end.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const char* options) : path_(path) {
        if (geteuid() != 0) {
            problem_ = "needs root, to mount a small tmpfs";
        } else if (mount("zarn-small", path.c_str(), "tmpfs", 0, options) != 0) {
            problem_ = std::string("no tmpfs: ") + std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        if (problem_.empty()) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    const std::string& Problem() const { return problem_; }
    bool MakeReadOnly() const { return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string path_;
    std::string problem_;
};

// With no inode left no new file can be made, with no block left nothing written: both are a full
// disk (101), at the step where Windows says so; a read-only one is access denied (5). The old
// record stays as it was.
TEST_F(UnderWine, ASaveOnAFullOrReadOnlyFileSystemKeepsTheOldRecord) {
    enum class Fill { Inodes, Blocks, ReadOnly };
    const struct {
        Fill fill;
        const char* options;
        const char* status;
        const char* error_line;
    } cases[] = {{Fill::Inodes, "nr_inodes=8,size=1m", "101", "Runtime error 101 at 0002:0000."},
                 {Fill::Blocks, "size=64k", "101", "Runtime error 101 at 0003:"},
                 {Fill::ReadOnly, "size=64k", "5", "Runtime error 005 at 0002:0000."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TempDirectory directory;
        const std::string records = directory.File("records");
        ASSERT_EQ(mkdir(records.c_str(), 0755), 0);
        const SmallFileSystem small(records, c.options);
        if (!small.Problem().empty()) GTEST_SKIP() << small.Problem();
        std::ofstream(records + "/ABC-zarn.app") << "kept\r\n";
        if (c.fill == Fill::Inodes) {
            for (int filler = 0; std::ofstream(records + "/" + std::to_string(filler)).good(); ++filler) {
            }
        } else if (c.fill == Fill::Blocks) {
            std::ofstream filler(records + "/filler");
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
            }
        } else {
            ASSERT_TRUE(small.MakeReadOnly()) << std::strerror(errno);
        }
        const std::vector<std::string> names = DirectoryEntries(records);
        const FailedSave save = SaveWithoutBoard(directory, "records");
        EXPECT_EQ(save.status, c.status);
        EXPECT_EQ(save.error_line.rfind(c.error_line, 0), 0u) << save.error_line;
        EXPECT_EQ(ReadFileBytes(records + "/ABC-zarn.app"), "kept\r\n");
        EXPECT_EQ(DirectoryEntries(records), names);
    }
}

}  // namespace
