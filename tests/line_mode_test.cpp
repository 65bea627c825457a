// The line mode, as the built program runs it: on a pseudo-terminal against the full-screen form
// with the same keys, on a dumb terminal, without TERM, narrow, and with answers from a pipe.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
        {"Esc", Joined(Answers(1), {"Grou", "\x1b"}), 0,
         "2 of 19, up to 50 characters):\r\nGrou\r\nNothing was saved.\r\n"},
        {"Ctrl-D", Joined(Answers(1), {"x", "\x04"}), 0, "\r\nx\r\nNothing was saved.\r\n"},
        {"break key", Joined(Answers(1), {"Gr", kLeft, "\x1c"}), 255, "\r\nGr\br^C\r\nNothing was saved.\r\n"},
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

const std::vector<std::string> kPrompts = {
    "Handle (1 of 19, up to 24 characters): Zed\r\n",
    "Current Affils (2 of 19, up to 50 characters):\r\nGroup One\r\n",
    "Previous Affils (3 of 19, up to 50 characters):\r\nOld Crew\r\n",
    "2-3letter (4 of 19, up to 3 characters): ABC\r\n",
    "positions are you applying for (5 of 19, up to 43 characters):\r\ncoder\r\n",
    "Real name (6 of 19, up to 23 characters): Ann Example\r\n",
    "Phone number, area code (7 of 19, up to 3 characters): 555\r\n",
    "Phone number, first three digits (8 of 19, up to 3 characters): 123\r\n",
    "Phone number, last four digits (9 of 19, up to 4 characters): 4567\r\n",
    "Address line1 (10 of 19, up to 20 characters): 1 Main St\r\n",
    "Address line2 (11 of 19, up to 20 characters): Apt 2\r\n",
    "City (12 of 19, up to 25 characters): Springfield\r\n",
    "State (13 of 19, up to 2 characters): IL\r\n",
    "Zip (14 of 19, up to 5 characters): 62704\r\n",
    "Country (15 of 19, up to 20 characters): USA\r\n",
    "Internet e-mail (16 of 19, up to 40 characters):\r\nann@example.org\r\n",
    "Web Page (17 of 19, up to 47 characters):\r\nhttp://example.org/~ann\r\n",
    "What is the best way to contact you (18 of 19, up to 43 characters):\r\ne-mail\r\n",
    "Do you run a bbs? y for yes (19 of 19, 1 character): ",
};
const std::vector<std::string> kBoardPrompts = {
    "You run a board: 4 questions about it follow.\r\n",  "Name (1 of 4, up to 39 characters): The Board\r\n",
    "Number (2 of 4, up to 37 characters): 555-0100\r\n", "Affils (3 of 4, up to 37 characters): Board Affils\r\n",
    "Sysops (4 of 4, up to 37 characters): Sys Op\r\n",
};

TEST(LineMode, AsksEachFieldInFormOrderByItsLabelAndTheBoardOnlyAfterYes) {
    for (const char* board : {"y", "Y", "n", ""}) {
        const RunSeen line = RunOnPty(kLineMode, Answers(23, board));
        const bool yes = board == std::string("y") || board == std::string("Y");
        EXPECT_EQ(line.output.rfind("zarn application generator, one question a line: 19 questions, and 4 more if\r\n"
                                    "you run a board.\r\nType each answer and press Enter. Esc or Ctrl-D quits without "
                                    "saving.\r\nHandle",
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
        EXPECT_EQ(run.output.find("Handle (1 of 19") != std::string::npos, c.line_mode) << c.name;
        EXPECT_EQ(run.output.find('\x1b') == std::string::npos, c.line_mode) << c.name;
    }
}

// On a 40-cell line each prompt keeps within the window and each answer has a line of its own,
// scrolled sideways where it is wider than the line; the record is whole.
TEST(LineMode, KeepsPromptAndAnswerInANarrowWindow) {
    const std::string long_affils(50, 'g');
    std::vector<std::string> writes = Answers(19, "n");
    writes[1] = long_affils.substr(0, 45);
    writes.insert(writes.begin() + 2, {long_affils.substr(45), kHome, "x", "\r"});
    const RunSeen narrow = RunOnPty(kLineMode, writes, 40);
    EXPECT_EQ(narrow.status, 0) << narrow.output;
    EXPECT_NE(narrow.record.find("Lame ass affils:  " + long_affils + "\r\n"), std::string::npos) << narrow.record;
    EXPECT_NE(narrow.output.find("Handle (1 of 19, up to 24 characters):\r\nZed\r\n"), std::string::npos);
    EXPECT_NE(narrow.output.find("2-3letter (4 of 19, up to 3\r\ncharacters):\r\nABC\r\n"), std::string::npos);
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
    EXPECT_NE(saved.find("Handle (1 of 19, up to 24 characters): Zed[D\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("2-3letter (4 of 19, up to 3 characters): ABC (full)\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Sysops (4 of 4, up to 37 characters): Sys Op\r\nSaved as ABC-zarn.app"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\nstatus 0\n"), std::string::npos) << saved;
    const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
    EXPECT_NE(record.find("Ripped handle:  Zed[D\r\nLame ass affils:  Group One\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("Lame ops:  Sys Op\r\n"), std::string::npos) << record;

    // Input that ends before the last answer ends the run as the end of input at a terminal does.
    std::remove(directory.File("ABC-zarn.app").c_str());
    const std::string refused = run("Zed\nGroup\n", "env TERM=xterm-256color");
    EXPECT_NE(refused.find("must be a terminal"), std::string::npos) << "without --accessible: " << refused;
    EXPECT_NE(refused.find("\nstatus 1\n"), std::string::npos) << refused;
    const std::string dry = run("Zed\nGroup\n", "env ACCESSIBLE=1");
    EXPECT_NE(dry.find("Previous Affils (3 of 19, up to 50 characters):\r\n^C\r\nNothing was saved.\r\nstatus 255\n"),
              std::string::npos)
        << dry;
    EXPECT_EQ(DirectoryEntries(directory.Path()), std::vector<std::string>{});
}

}  // namespace

namespace {

// A line feed only after a carriage return: a terminal in newline mode, and a screen reader's
// model of the screen, take a line feed for a new line, and would misplace every field below.
TEST(FullScreenForm, MovesBetweenFieldsWithoutABareLineFeed) {
    for (const char* term : {"TERM=xterm-256color", "TERM=linux", "TERM=vt100"}) {
        const RunSeen form = RunOnPty({term}, Answers(23));
        EXPECT_EQ(form.status, 0) << term;
        for (std::size_t at = form.output.find('\n'); at != std::string::npos; at = form.output.find('\n', at + 1)) {
            // Line feeds one after another after a carriage return all stay in column 1.
            std::size_t before = at;
            while (before > 0 && form.output[before - 1] == '\n') --before;
            ASSERT_TRUE(before > 0 && form.output[before - 1] == '\r') << term << ": a bare line feed after\n"
                                                                       << form.output.substr(at > 40 ? at - 40 : 0, 40);
        }
    }
}

}  // namespace
