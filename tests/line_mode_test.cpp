// The line mode, as the built program runs it: on a pseudo-terminal against the full-screen form
// with the same keys, on a dumb terminal, without TERM, narrow, and with answers from a pipe.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bell_count.h"
#include "tests/support/process_signal.h"
#include "tests/support/pty_session.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

struct RunSeen {
    int status = -1;
    std::string output;
    std::vector<std::string> files;
    std::string record;  // the only record saved, if there is one
};

// Runs the program under `env` (arguments of env(1): "TERM=dumb", "-u", "TERM" ...) on a pty of
// `columns`, sending each write of `writes` once the program has gone quiet after the last.
RunSeen RunOnPty(const std::vector<std::string>& env, const std::vector<std::string>& writes, int columns = 80,
                 const std::vector<std::string>& arguments = {}) {
    TempDirectory directory;
    std::vector<std::string> command{"/usr/bin/env"};
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(ZARNAPP_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    PtyOptions options;
    options.columns = columns;
    PtySession program(command, directory.Path(), options);
    program.ReadUntilQuiet(100ms, Patient(3000ms));
    for (const std::string& bytes : writes) {
        program.Send(bytes);
        // Past the wait that tells a lone Esc from the start of a key's sequence.
        program.ReadUntilQuiet(70ms, Patient(1000ms));
    }
    const ProgramExitSeen exit = program.WaitForExit(5000ms);
    RunSeen seen{exit.exit_status, program.Output() + exit.bytes, DirectoryEntries(directory.Path()), ""};
    if (seen.files.size() == 1) seen.record = ReadFileBytes(directory.File(seen.files[0]));
    return seen;
}

const std::vector<std::string> kLineMode = {"TERM=dumb"};
const std::vector<std::string> kFullScreen = {"TERM=xterm-256color"};

std::vector<std::string> Answers(int count, const std::string& board_answer = "y") {
    std::vector<std::string> writes;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
        writes.push_back((i == 18 ? board_answer : kSampleAnswers[i]) + "\r");
    return writes;
}

// The writes of `writes` from the `first`th on (from 0).
std::vector<std::string> From(const std::vector<std::string>& writes, std::size_t first) {
    return {writes.begin() + static_cast<std::ptrdiff_t>(first), writes.end()};
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

constexpr const char* kLeft = "\x1b[D";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kInsert = "\x1b[2~";
constexpr const char* kDelete = "\x1b[3~";

struct KeyScript {
    const char* name;
    std::vector<std::string> writes;
};

std::vector<KeyScript> KeyScripts() {
    std::string all_at_once;
    for (const std::string& answer : Answers(23)) all_at_once += answer;
    return {
        {"a board runner's application", Answers(23)},
        {"no board", Answers(19, "n")},
        {"edited with every key",
         Joined({"Zd", kLeft, "e", kEnd, "x", "\x7f", kHome, kDelete, "Z", kInsert, "Q", "\r"},
                Joined({"Group", kInsert, kHome, "XY", kEnd, " One\r"}, From(Answers(23), 2)))},
        {"refused by full fields",
         Joined(Answers(3), Joined({"ABCD\r", "coder\r", "Ann\r", "5555\r"}, From(Answers(23, "Yes"), 7)))},
        {"pasted whole", {all_at_once}},
        {"characters beyond ASCII",
         Joined({"Se\u00e1n \u00c6r\u00f8 \u4e2d\u201cok\u201d\r"}, From(Answers(19, "n"), 1))},
        {"Esc in the fifth field", Joined(Answers(4), {"cod", "\x1b"})},
        {"the break key", Joined(Answers(3), {"AB", "\x1c"})},
        {"a letter code that names another place", Joined(Answers(3), Joined({"A/B\r"}, From(Answers(19, "n"), 4)))},
    };
}

// The line mode sends no byte but printable ASCII, CR, LF, BS and BEL.
std::string ForeignBytes(const std::string& output) {
    std::string foreign;
    for (char c : output) {
        const bool plain = (c >= 32 && c <= 126) || c == '\r' || c == '\n' || c == '\b' || c == '\a';
        if (!plain) foreign += c;
    }
    return foreign;
}

TEST(LineMode, TheSameKeysSaveTheSameRecordWithTheSameStatusAsTheForm) {
    for (const KeyScript& script : KeyScripts()) {
        const RunSeen form = RunOnPty(kFullScreen, script.writes);
        const RunSeen line = RunOnPty(kLineMode, script.writes);
        EXPECT_EQ(line.status, form.status) << script.name << "\n" << line.output;
        EXPECT_EQ(line.files, form.files) << script.name;
        EXPECT_EQ(line.record, form.record) << script.name;
        EXPECT_EQ(ForeignBytes(line.output), "") << script.name;
        EXPECT_NE(form.output.find('\x1b'), std::string::npos) << script.name << ": the form was not drawn";
    }
}

// The outcome said in a line: where the record went, that nothing was saved, or what failed
// followed by the error line the form shows too.
TEST(LineMode, SaysHowTheRunEnded) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        int status;
        std::string ending;
    };
    const Case cases[] = {
        {"saved", Answers(19, "n"), 0, "\r\nSaved as ABC-zarn.app in the current directory.\r\n"},
        {"Esc", Joined(Answers(1), {"Grou", "\x1b"}), 0, "\r\nCurrent affiliations: Grou\r\nNothing was saved.\r\n"},
        {"Ctrl-D on an empty answer", Joined(Answers(1), {"\x04"}), 0,
         "\r\nCurrent affiliations: \r\nNothing was saved.\r\n"},
        {"break key", Joined(Answers(1), {"Gr", kLeft, "\x1c"}), 255,
         "\r\nCurrent affiliations: Gr\br^C\r\nNothing was saved.\r\n"},
        {"no board", Answers(19, "ja"), 0,
         "\r\nDo you run a bbs? y for yes: \aj (full)\r\nThe 4 questions about a board are asked only after y, so "
         "they are skipped.\r\nSaved as ABC-zarn.app in the current directory.\r\n"},
        {"refused letter code", Joined(Answers(3), Joined({"A/\r"}, From(Answers(19, "n"), 4))), 22,
         "\r\nThe record was not saved: the letter code names another directory.\r\nRuntime error 022 at "
         "0001:0000.\r\n"},
    };
    for (const Case& c : cases) {
        const RunSeen line = RunOnPty(kLineMode, c.writes);
        EXPECT_EQ(line.status, c.status) << c.name;
        ASSERT_GE(line.output.size(), c.ending.size()) << c.name;
        EXPECT_EQ(line.output.substr(line.output.size() - c.ending.size()), c.ending) << c.name << "\n" << line.output;
    }
}

// Where each prompt stands in the output, or npos.
std::vector<std::size_t> PromptPlaces(const std::string& output, const std::vector<std::string>& prompts) {
    std::vector<std::size_t> places;
    for (const std::string& prompt : prompts) places.push_back(output.find(prompt));
    return places;
}

// Each question: where it stands and its width on a line, then its label right before the answer.
const std::vector<std::string> kPrompts = {
    "Question 1 of 19, up to 24 characters.\r\nHandle: Zed\r\n",
    "Question 2 of 19, up to 50 characters.\r\nCurrent affiliations: Group One\r\n",
    "Question 3 of 19, up to 50 characters.\r\nPrevious affiliations: Old Crew\r\n",
    "Question 4 of 19, up to 3 characters: 2 or 3 letters, which name the record.\r\nLetter code: ABC\r\n",
    "Question 5 of 19, up to 43 characters.\r\nPositions applied for: coder\r\n",
    "Question 6 of 19, up to 23 characters.\r\nReal name: Ann Example\r\n",
    "Question 7 of 19, up to 3 characters.\r\nPhone area code: 555\r\n",
    "Question 8 of 19, up to 3 characters.\r\nPhone, first 3 digits: 123\r\n",
    "Question 9 of 19, up to 4 characters.\r\nPhone, last 4 digits: 4567\r\n",
    "Question 10 of 19, up to 20 characters.\r\nAddress line 1: 1 Main St\r\n",
    "Question 11 of 19, up to 20 characters.\r\nAddress line 2: Apt 2\r\n",
    "Question 12 of 19, up to 25 characters.\r\nCity: Springfield\r\n",
    "Question 13 of 19, up to 2 characters.\r\nState: IL\r\n",
    "Question 14 of 19, up to 5 characters.\r\nZip (not saved): 62704\r\n",
    "Question 15 of 19, up to 20 characters.\r\nCountry: USA\r\n",
    "Question 16 of 19, up to 40 characters.\r\nInternet e-mail: ann@example.org\r\n",
    "Question 17 of 19, up to 47 characters.\r\nWeb page: http://example.org/~ann\r\n",
    "Question 18 of 19, up to 43 characters.\r\nBest way to contact you: e-mail\r\n",
    "Question 19 of 19, 1 character.\r\nDo you run a bbs? y for yes: ",
};
const std::vector<std::string> kBoardPrompts = {
    "You run a board: 4 questions about it follow.\r\n",
    "Question 1 of 4, up to 39 characters.\r\nBoard's name: The Board\r\n",
    "Question 2 of 4, up to 37 characters.\r\nBoard's number: 555-0100\r\n",
    "Question 3 of 4, up to 37 characters.\r\nBoard's affiliations: Board Affils\r\n",
    "Question 4 of 4, up to 37 characters.\r\nBoard's sysops: Sys Op\r\n",
};
constexpr const char* kBoardSkipped =
    "The 4 questions about a board are asked only after y, so they are skipped.\r\nSaved as ABC-zarn.app";

TEST(LineMode, AsksEachFieldInFormOrderByItsLabelAndTheBoardOnlyAfterYes) {
    for (const char* board : {"y", "Y", "n", "", "ja"}) {
        const RunSeen line = RunOnPty(kLineMode, Answers(23, board));
        const bool yes = board == std::string("y") || board == std::string("Y");
        EXPECT_EQ(line.output.rfind("zarn application generator, one question a line: 19 questions, and 4 more if\r\n"
                                    "you run a board.\r\nType each answer and press Enter. Esc, or Ctrl-D on an empty "
                                    "answer, quits\r\nwithout saving.\r\nQuestion 1 of 19",
                                    0),
                  0u)
            << line.output;
        const std::vector<std::string> prompts = yes ? Joined(kPrompts, kBoardPrompts) : kPrompts;
        const std::vector<std::size_t> places = PromptPlaces(line.output, prompts);
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_NE(places[i], std::string::npos) << "board '" << board << "': " << prompts[i] << "\n" << line.output;
            if (i > 0) {
                EXPECT_GT(places[i], places[i - 1]) << prompts[i];
            }
        }
        // A no is said, once, before the record is saved.
        EXPECT_EQ(line.output.find(kBoardSkipped) != std::string::npos, !yes) << "board '" << board << "'\n"
                                                                              << line.output;
        if (!yes) {
            EXPECT_EQ(line.output.find("board:"), std::string::npos) << line.output;
            EXPECT_EQ(line.output.find("of 4"), std::string::npos) << line.output;
        }
        EXPECT_EQ(line.status, 0) << "board '" << board << "'";
    }
}

// Chosen by the option, by ACCESSIBLE, and wherever the terminal cannot place the cursor.
TEST(LineMode, IsChosenByOptionByEnvironmentAndByATerminalThatCannotPlaceTheCursor) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> arguments;
        bool line_mode;
    };
    const Case cases[] = {
        {"TERM=dumb", {"TERM=dumb"}, {}, true},       {"no TERM", {"-u", "TERM"}, {}, true},
        {"TERM empty", {"TERM="}, {}, true},          {"ACCESSIBLE=1", {"ACCESSIBLE=1"}, {}, true},
        {"--accessible", {}, {"--accessible"}, true}, {"ACCESSIBLE empty", {"ACCESSIBLE="}, {}, false},
        {"a capable terminal", {}, {}, false},
    };
    for (const Case& c : cases) {
        const RunSeen run = RunOnPty(c.env, Answers(19, "n"), 80, c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
        EXPECT_EQ(run.record.empty(), false) << c.name;
        EXPECT_EQ(run.output.find("Question 1 of 19") != std::string::npos, c.line_mode) << c.name;
        EXPECT_EQ(run.output.find('\x1b') == std::string::npos, c.line_mode) << c.name;
    }
}

// On a 40-cell line each prompt keeps within the window and each answer stands beside its label,
// scrolled sideways where it is wider than the room left; the record is whole.
TEST(LineMode, KeepsPromptAndAnswerInANarrowWindow) {
    const std::string long_affils(50, 'g');
    std::vector<std::string> writes = Answers(19, "n");
    writes[1] = long_affils.substr(0, 45);
    writes.insert(writes.begin() + 2, {long_affils.substr(45), kHome, "x", "\r"});
    const RunSeen narrow = RunOnPty(kLineMode, writes, 40);
    EXPECT_EQ(narrow.status, 0) << narrow.output;
    EXPECT_NE(narrow.record.find("Lame ass affils:  " + long_affils + "\r\n"), std::string::npos) << narrow.record;
    EXPECT_NE(narrow.output.find("Question 1 of 19, up to 24 characters.\r\nHandle: Zed\r\n"), std::string::npos)
        << narrow.output;
    EXPECT_NE(narrow.output.find("Question 4 of 19, up to 3 characters: 2\r\nor 3 letters, which name the "
                                 "record.\r\nLetter code: ABC\r\n"),
              std::string::npos)
        << narrow.output;
    // Every line, as a terminal shows it after its backspaces, within 39 columns.
    int column = 0;
    int widest = 0;
    for (char c : narrow.output) {
        if (c == '\r') column = 0;
        if (c == '\b' && column > 0) --column;
        if (c >= 32 && c <= 126) widest = std::max(widest, ++column);
    }
    EXPECT_LE(widest, 39) << narrow.output;
    EXPECT_EQ(ForeignBytes(narrow.output), "");
}

// With --accessible or ACCESSIBLE, answers may come one a line from a file or a pipe.
TEST(LineMode, TakesAnswersFromAPipeOneALine) {
    TempDirectory directory;
    auto run = [&](const std::string& input, const std::string& how) {
        const std::string command = "cd " + ShellQuote(directory.Path()) + " && printf %s " + ShellQuote(input) +
                                    " | " + how + " " + ShellQuote(ZARNAPP_BINARY) + " 2>&1; echo \"status $?\"";
        return RunCommand(command);
    };
    std::string answers;
    for (std::size_t i = 0; i < 23; ++i)
        answers += kSampleAnswers[i] + (i == 3 ? "D\r\n" : i == 0 ? "\t\x1b[D\n" : "\n");
    // No line end after the last answer: a line all the same.
    answers.pop_back();
    const std::string saved = run(answers, "env -u TERM ACCESSIBLE=yes");
    EXPECT_NE(saved.find("\r\nHandle: Zed[D\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nLetter code: ABC (full)\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nBoard's sysops: Sys Op\r\nSaved as ABC-zarn.app"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nstatus 0\n"), std::string::npos) << saved;
    const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
    EXPECT_NE(record.find("Ripped handle:  Zed[D\r\nLame ass affils:  Group One\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Lame ops:  Sys Op\r\n"), std::string::npos) << record;

    // Without the option, the refusal names it.
    std::remove(directory.File("ABC-zarn.app").c_str());
    for (const char* term : {"xterm-256color", "dumb"}) {
        const std::string refused = run("Zed\nGroup\n", std::string("env TERM=") + term);
        EXPECT_NE(refused.find("must be a terminal"), std::string::npos) << term << ": " << refused;
        EXPECT_NE(refused.find("'zarnapp --accessible'"), std::string::npos) << term << ": " << refused;
        EXPECT_NE(refused.find("\nstatus 1\n"), std::string::npos) << term << ": " << refused;
    }
    // Answers that end early say before which question; nothing is saved, with the status of a break.
    std::string six;
    for (std::size_t i = 0; i < 6; ++i) six += kSampleAnswers[i] + "\n";
    const std::string dry = run(six, "env ACCESSIBLE=1");
    EXPECT_NE(dry.find("\r\nPhone area code: \r\nThe answers ended before question 7 of 19, Phone area "
                       "code.\r\nNothing was saved.\r\nstatus 255\n"),
              std::string::npos)
        << dry;
    EXPECT_EQ(dry.find("^C"), std::string::npos) << dry;
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{});
}

// The labels, as they stand right before the answer.
const std::vector<std::string> kLabels = {
    "Handle",
    "Current affiliations",
    "Previous affiliations",
    "Letter code",
    "Positions applied for",
    "Real name",
    "Phone area code",
    "Phone, first 3 digits",
    "Phone, last 4 digits",
    "Address line 1",
    "Address line 2",
    "City",
    "State",
    "Zip (not saved)",
    "Country",
    "Internet e-mail",
    "Web page",
    "Best way to contact you",
    "Do you run a bbs? y for yes",
    "Board's name",
    "Board's number",
    "Board's affiliations",
    "Board's sysops",
};

// The cells of the cursor's row before the cursor, at most `cells` of them, as a terminal shows them.
std::string CellsBeforeCursor(TmuxSession& tmux, std::size_t cells) {
    const auto [column, row] = tmux.Cursor();
    std::string text = tmux.Row(row);
    const auto before = static_cast<std::size_t>(column - 1);
    text.resize(std::max(text.size(), before), ' ');
    text.resize(before);
    return text.substr(before > cells ? before - cells : 0);
}

// A braille display follows the cursor: a 40-cell window around it must hold the question's name.
TEST(LineMode, PutsEveryLabelInTheFortyCellsBeforeTheCursor) {
    for (const int columns : {80, 40}) {
        TempDirectory directory;
        TmuxSession tmux("TERM=dumb " + ShellQuote(ZARNAPP_BINARY) + "; exec sleep 600", directory.Path(),
                         "tmux-256color", columns, 25);
        for (std::size_t i = 0; i < kLabels.size(); ++i) {
            const std::string beside = kLabels[i] + ": ";
            const bool shown = WaitUntil(
                [&] {
                    const std::string before = CellsBeforeCursor(tmux, 40);
                    return before.size() >= beside.size() &&
                           before.compare(before.size() - beside.size(), beside.size(), beside) == 0;
                },
                5000ms, 20ms);
            EXPECT_TRUE(shown) << columns << " columns, question " << i + 1 << ": '" << CellsBeforeCursor(tmux, 40)
                               << "'\n"
                               << tmux.Capture();
            if (!shown) break;
            tmux.Type(kSampleAnswers[i]);
            tmux.Press("Enter");
        }
        EXPECT_TRUE(tmux.WaitForText("Saved as ABC-zarn.app")) << tmux.Capture();
    }
}

// As in readline, Ctrl-D deletes the character under the cursor; only on an empty answer does it quit.
TEST(LineMode, CtrlDDeletesTheCharacterUnderTheCursorAndQuitsOnlyOnAnEmptyAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        int status;
        int bells;
        std::string handle;  // the record's first line, or "" for no record
    };
    const std::vector<std::string> rest = From(Answers(19, "n"), 1);
    const Case cases[] = {
        {"in the middle", Joined({"Zxed", kHome, "\x1b[C", "\x04", "\r"}, rest), 0, 0, "Ripped handle:  Zed\r\n"},
        {"at the end", Joined({"Zed", "\x04", "\r"}, rest), 0, 1, "Ripped handle:  Zed\r\n"},
        {"on an empty answer", {"\x04"}, 0, 0, ""},
        {"on an answer emptied", Joined(Answers(1), {"x", "\x7f", "\x04"}), 0, 0, ""},
    };
    for (const Case& c : cases) {
        const RunSeen line = RunOnPty(kLineMode, c.writes);
        EXPECT_EQ(line.status, c.status) << c.name << "\n" << line.output;
        EXPECT_EQ(BellsIn(line.output), c.bells) << c.name << "\n" << line.output;
        EXPECT_EQ(line.record.substr(0, c.handle.size()), c.handle) << c.name;
        EXPECT_EQ(line.files.empty(), c.handle.empty()) << c.name;
        if (c.handle.empty()) {
            EXPECT_NE(line.output.find("Nothing was saved."), std::string::npos) << c.name << "\n" << line.output;
        }
    }
}

// Every key that is refused or does nothing rings the bell, each time, and leaves the field as the
// form does.
TEST(LineMode, RingsForEveryKeyRefusedOrThatDoesNothing) {
    const std::vector<std::string> keys = {
        "\t", "\x1b[A", "\x1b[B", "\x03", "\x1bOP", "\x7f", kLeft, kInsert, kInsert, "ABC", "D", "E", kDelete, "\r",
    };
    const std::vector<std::string> writes = Joined(Answers(3), Joined(keys, From(Answers(19, "n"), 4)));
    const RunSeen line = RunOnPty(kLineMode, writes);
    // Tab, Up, Down, Ctrl-C, F1, Backspace and Left at the start, D and E into the full field, Del at its end.
    EXPECT_EQ(BellsIn(line.output), 10) << line.output;
    const RunSeen form = RunOnPty(kFullScreen, writes);
    EXPECT_EQ(line.record, form.record);
    EXPECT_EQ(line.files, std::vector<std::string>{"ABC-zarn.app"});
}

// The notice of a refusal stays beside the answer until a key is taken.
TEST(LineMode, KeepsTheNoticeOfARefusalUntilAKeyIsTaken) {
    TempDirectory directory;
    TmuxSession tmux("TERM=dumb " + ShellQuote(ZARNAPP_BINARY) + "; exec sleep 600", directory.Path());
    for (std::size_t i = 0; i < 3; ++i) {
        tmux.Type(kSampleAnswers[i]);
        tmux.Press("Enter");
    }
    ASSERT_TRUE(tmux.WaitForText("Letter code:")) << tmux.Capture();
    tmux.Type("ABCD");
    ASSERT_TRUE(tmux.WaitForText("Letter code: ABC (full)")) << tmux.Capture();
    for (const char* refused : {"E", "F"}) {
        tmux.Type(refused);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(CellsBeforeCursor(tmux, 40), "Letter code: ABC") << tmux.Capture();
        EXPECT_EQ(tmux.Row(tmux.Cursor().second), "Letter code: ABC (full)") << "after " << refused;
    }
    tmux.Press("BSpace");
    EXPECT_TRUE(tmux.WaitForScreen([&](const std::string&) {
        return tmux.Row(tmux.Cursor().second) == "Letter code: AB";
    })) << tmux.Capture();
}

// In an Emacs shell buffer (TERM=dumb, INSIDE_EMACS set), Emacs shows what is typed and sends each
// line whole on a terminal that does not echo: the answers are not shown again, and the record is
// the same; Emacs's end of input (C-c C-d) quits as Ctrl-D does.
TEST(LineMode, InAnEmacsBufferDoesNotShowTheAnswersAgain) {
    const std::vector<std::string> emacs = {"TERM=dumb", "INSIDE_EMACS=28.2,comint", "/bin/sh", "-c",
                                            "stty -echo icanon; exec \"$0\""};
    std::vector<std::string> lines;
    for (const std::string& typed : Answers(23)) lines.push_back(typed.substr(0, typed.size() - 1) + "\n");
    lines[3] = "ABCD\n";
    const RunSeen line = RunOnPty(emacs, lines);
    const RunSeen form = RunOnPty(kFullScreen, Answers(23));
    EXPECT_EQ(line.status, 0) << line.output;
    EXPECT_EQ(line.record, form.record);
    for (const std::string& answer : {kSampleAnswers[0], kSampleAnswers[1], kSampleAnswers[5], kSampleAnswers[22]}) {
        EXPECT_EQ(line.output.find(answer), std::string::npos) << answer << "\n" << line.output;
    }
    // Where the field took less than was typed, what it took.
    EXPECT_NE(line.output.find("\r\nLetter code: ABC (full)\r\nQuestion 5 of 19"), std::string::npos) << line.output;
    EXPECT_EQ(line.output.find("\r\r"), std::string::npos) << line.output;
    EXPECT_NE(line.output.find("\r\nBoard's sysops: Saved as ABC-zarn.app"), std::string::npos) << line.output;
    EXPECT_EQ(ForeignBytes(line.output), "");
    EXPECT_EQ(BellsIn(line.output), 0);

    const RunSeen quit = RunOnPty(emacs, {"Zed\n", "\x04"});
    EXPECT_EQ(quit.status, 0) << quit.output;
    EXPECT_TRUE(quit.files.empty());
    EXPECT_NE(quit.output.find("\r\nCurrent affiliations: \r\nNothing was saved.\r\n"), std::string::npos)
        << quit.output;
}

struct ReaderGoneCase {
    const char* name;
    std::string answers_before;  // given at once
    std::string last_prompt;     // the reader goes once this has come
    std::string answers_after;   // given once the reader has gone
    int status;
    bool saved;
};

// Answers from a pipe, output to a pipe whose reader goes away after `last_prompt`: the run ends
// with its status, and the record saved or not.
void RunWithReaderGone(const ReaderGoneCase& c) {
    TempDirectory directory;
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
        signal(SIGPIPE, SIG_DFL);
        if (chdir(directory.Path().c_str()) != 0) _exit(126);
        execl(ZARNAPP_BINARY, ZARNAPP_BINARY, "--accessible", nullptr);
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    // The test's own writes meet no SIGPIPE should the program have ended early.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(input[1], c.answers_before.data(), c.answers_before.size()),
              static_cast<ssize_t>(c.answers_before.size()));
    std::string shown;
    const bool prompted = WaitUntil(
        [&] {
            pollfd readable{output[0], POLLIN, 0};
            char bytes[4096];
            const ssize_t n = poll(&readable, 1, 10) > 0 ? read(output[0], bytes, sizeof bytes) : 0;
            if (n > 0) shown.append(bytes, static_cast<std::size_t>(n));
            return shown.find(c.last_prompt) != std::string::npos;
        },
        5000ms, 1ms);
    close(output[0]);
    EXPECT_TRUE(prompted) << shown;
    EXPECT_EQ(write(input[1], c.answers_after.data(), c.answers_after.size()),
              static_cast<ssize_t>(c.answers_after.size()));
    close(input[1]);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 5000ms, 5ms);
    signal(SIGPIPE, SIG_DFL);
    if (!ended) {
        ASSERT_TRUE(SignalOwnProcess(child, SIGKILL));
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the run did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(DirectoryEntries(directory.Path()),
              c.saved ? std::vector<std::string>{"ABC-zarn.app"} : std::vector<std::string>{});
}

// Output lost once the record is saved changes nothing of how the run ends; lost before, it
// ends the run as the break key does, with nothing saved.
TEST(LineMode, EndsByWhetherTheRecordWasSavedWhenTheReaderOfItsOutputGoes) {
    std::string answers;
    for (std::size_t i = 0; i < 19; ++i) answers += (i == 18 ? "n" : kSampleAnswers[i]) + "\n";
    const std::size_t third = answers.find('\n', answers.find('\n') + 1) + 1;
    const std::size_t last = answers.rfind('\n', answers.size() - 2) + 1;
    const ReaderGoneCase cases[] = {
        {"after the last prompt", answers.substr(0, last), "Do you run a bbs? y for yes: ", answers.substr(last), 0,
         true},
        {"after the third prompt", answers.substr(0, third), "Previous affiliations: ", answers.substr(third), 255,
         false},
    };
    for (const ReaderGoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunWithReaderGone(c);
    }
}

}  // namespace

namespace {

// A line feed only after a carriage return: a terminal in newline mode, and a screen reader's
// model of the screen, take a line feed for a new line, and would misplace every field below.
TEST(FullScreenForm, MovesBetweenFieldsWithoutABareLineFeed) {
    for (const char* term : {"TERM=xterm-256color", "TERM=linux", "TERM=vt100"}) {
        const RunSeen form = RunOnPty({term}, Answers(23));
        EXPECT_EQ(form.status, 0) << term;
        // Each line feed right after a carriage return: CR LF CR LF past an empty row, not CR LF LF.
        for (std::size_t at = form.output.find('\n'); at != std::string::npos; at = form.output.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && form.output[at - 1] == '\r') << term << ": a bare line feed after\n"
                                                               << form.output.substr(at > 40 ? at - 40 : 0, 40);
        }
    }
}

}  // namespace
