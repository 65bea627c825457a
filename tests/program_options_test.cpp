// The command line: the parser's table of cases, then the built program answering --help,
// --version and an unknown option without a terminal, and starting the form past other arguments.

#include "app/program_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exit_status_file.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

// One row pairs a command line with the outcome both table tests expect of it. Their loops put a
// program name in front of the arguments, parse the result and compare the action and the refused
// option with the row.
struct OptionsCase {
    std::vector<const char*> arguments;  // after the program's name
    ProgramAction action;
    // The refused argument exactly as typed, or null when none is. EXPECT_STREQ takes two nulls as
    // equal and a null against a string as a failure.
    const char* refused;
};

// Order matters in these rows: "-V --bogus" shows the version because -V comes first, while
// "--bogus --help" is refused. A lone "-" is a plain argument, and "--" ends the options, so the
// "--help" after it still gives the form.
TEST(ProgramOptions, TheFirstOptionDecidesAndOtherArgumentsAreIgnored) {
    const OptionsCase cases[] = {
        {{}, ProgramAction::kRunForm, nullptr},
        {{"7"}, ProgramAction::kRunForm, nullptr},
        {{"/home/bbs/node7/door.sys", "7"}, ProgramAction::kRunForm, nullptr},
        {{"-"}, ProgramAction::kRunForm, nullptr},
        {{"--", "--help", "-x"}, ProgramAction::kRunForm, nullptr},
        {{"--help"}, ProgramAction::kShowHelp, nullptr},
        {{"-h"}, ProgramAction::kShowHelp, nullptr},
        {{"7", "--help"}, ProgramAction::kShowHelp, nullptr},
        {{"--version"}, ProgramAction::kShowVersion, nullptr},
        {{"-V"}, ProgramAction::kShowVersion, nullptr},
        {{"-V", "--bogus"}, ProgramAction::kShowVersion, nullptr},
        {{"--help", "--version"}, ProgramAction::kShowHelp, nullptr},
        {{"--bogus", "--help"}, ProgramAction::kRefuseOption, "--bogus"},
        {{"-v"}, ProgramAction::kRefuseOption, "-v"},
        {{"-hV"}, ProgramAction::kRefuseOption, "-hV"},
        {{"--help=all"}, ProgramAction::kRefuseOption, "--help=all"},
        {{"--hel"}, ProgramAction::kRefuseOption, "--hel"},
        {{"node", "---"}, ProgramAction::kRefuseOption, "---"},
    };
    for (const OptionsCase& c : cases) {
        std::vector<const char*> argv = {"zarnapp"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" ") + argument;
        // No null follows the last argument in this vector, so the count is the only end the
        // parser is given.
        const ProgramOptions options = ParseProgramOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action) << shown;
        EXPECT_STREQ(options.refused_option, c.refused) << shown;
    }
}

// --accessible asks for the line mode and leaves the decision to the other options.
TEST(ProgramOptions, AccessibleGoesWithAnyAction) {
    const OptionsCase cases[] = {
        {{"--accessible"}, ProgramAction::kRunForm, nullptr},
        {{"7", "--accessible", "door.sys"}, ProgramAction::kRunForm, nullptr},
        {{"--accessible", "--help"}, ProgramAction::kShowHelp, nullptr},
        {{"--accessible", "--bogus"}, ProgramAction::kRefuseOption, "--bogus"},
    };
    for (const OptionsCase& c : cases) {
        std::vector<const char*> argv = {"zarnapp"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ProgramOptions options = ParseProgramOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action) << c.arguments.size();
        EXPECT_STREQ(options.refused_option, c.refused);
        // The flag must hold whatever the action, even in the row where "--bogus" is refused.
        EXPECT_TRUE(options.accessible) << c.arguments.size();
    }
    // After "--" the flag is an ordinary argument and must not count. The counts passed below have
    // to match the lengths of these arrays.
    const char* const after_end[] = {"zarnapp", "--", "--accessible"};
    EXPECT_FALSE(ParseProgramOptions(3, after_end).accessible);
    const char* const none[] = {"zarnapp", "--help"};
    EXPECT_FALSE(ParseProgramOptions(2, none).accessible);
}

// The status is the text the shell echoed, so tests compare it with "0" or "1". The standard
// output is captured only when the run keeps the default destination.
struct ProgramRun {
    std::string status;
    std::string out;
    std::string err;
};

// Runs the built program with no terminal at all: input from /dev/null, output to files.
ProgramRun RunWithoutTerminal(const std::string& arguments, const std::string& output = "out") {
    TempDirectory directory;
    const std::string out = directory.File("out");
    const std::string err = directory.File("err");
    // The arguments go in unquoted, so "7 --help" reaches the program as two words. The
    // redirections cover the program alone, which leaves the echoed status as what RunCommand
    // returns. "out" stands for the file in the directory; another value is used as the shell's
    // target as it is.
    const std::string status = RunCommand(
        "cd " + ShellQuote(directory.Path()) + " && " + ShellQuote(ZARNAPP_BINARY) + " " + arguments +
        " < /dev/null > " + (output == "out" ? ShellQuote(out) : output) + " 2> " + ShellQuote(err) + "; echo $?");
    return {status.substr(0, status.find('\n')), ReadFileBytes(out), ReadFileBytes(err)};
}

TEST(ProgramOptionsOfTheProgram, HelpIsPrintedWithoutATerminal) {
    for (const char* option : {"--help", "-h", "7 --help"}) {
        const ProgramRun run = RunWithoutTerminal(option);
        EXPECT_EQ(run.status, "0") << option << ": " << run.err;
        EXPECT_EQ(run.err, "") << option;
        // Searching backwards from position 0 can match only at the start, so 0 means the output
        // begins with the usage line.
        EXPECT_EQ(run.out.rfind("Usage: zarnapp [--accessible] [-h | --help] [-V | --version]\n", 0), 0u) << run.out;
        // Short: how to fill the form in and where the record goes; the manual page holds the rest.
        for (const char* topic : {"Enter", "Esc", "-zarn.app", "current directory", "--accessible", "man zarnapp"}) {
            EXPECT_NE(run.out.find(topic), std::string::npos) << option << " lacks " << topic;
        }
        // It fits the smallest terminal the form runs in.
        std::istringstream lines(run.out);
        // The size is in bytes without the newline: 80 passes and 81 fails.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(ProgramOptionsOfTheProgram, VersionComesFromTheBuild) {
    for (const char* option : {"--version", "-V"}) {
        const ProgramRun run = RunWithoutTerminal(option);
        EXPECT_EQ(run.status, "0") << option;
        // Equality, not a search: an extra line or a lacking newline fails.
        EXPECT_EQ(run.out, std::string("zarnapp ") + ZARNAPP_VERSION + "\n") << option;
        EXPECT_EQ(run.err, "") << option;
    }
}

TEST(ProgramOptionsOfTheProgram, AnUnknownOptionIsRefusedInOneLine) {
    const ProgramRun run = RunWithoutTerminal("--colour=never");
    EXPECT_EQ(run.status, "1");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarnapp: unknown option '--colour=never'; 'zarnapp --help' lists the options\n");
}

TEST(ProgramOptionsOfTheProgram, HelpThatCannotBeWrittenIsAnError) {
    // /dev/full opens normally but fails writes with ENOSPC, so the program has to notice the
    // failed write itself.
    const ProgramRun run = RunWithoutTerminal("--help", "/dev/full");
    EXPECT_EQ(run.status, "1");
    EXPECT_EQ(run.err, "zarnapp: standard output: No space left on device\n");
}

TEST(ProgramOptionsOfTheProgram, ALaunchersArgumentsStillGetTheForm) {
    for (const char* arguments : {"7 /home/bbs/node7/door.sys", "- -- --help"}) {
        TempDirectory directory;
        // The shell writes the status into the session's directory, where WaitForExitStatus looks
        // for it. The sleep keeps the session alive once the program has ended. Being declared
        // after the directory, the session is destroyed before it.
        TmuxSession tmux(ShellQuote(ZARNAPP_BINARY) + " " + arguments + "; echo $? > status; exec sleep 600",
                         directory.Path());
        // Escape is sent only once the title shows, so the form is up to receive it.
        ASSERT_TRUE(tmux.WaitForText("zarn application generator")) << arguments << "\n" << tmux.Capture();
        tmux.Press("Escape");
        EXPECT_EQ(WaitForExitStatus(directory), "0") << arguments;
    }
}

}  // namespace
