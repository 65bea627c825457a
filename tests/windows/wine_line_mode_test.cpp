// The line mode of the Windows build under wine: in a console, which wine puts on a tmux pane, and
// with answers from a pipe. The Linux build's line mode with the same keys gives the reference.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/exit_status_file.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

// wine starts a console program in a second or two once its prefix is made.
constexpr auto kStartTimeout = 60s;

std::string UnderWine(const std::string& environment) {
    return environment + " ZARN_WINE64=" + ShellQuote(ZARN_WINE64) + " " + ShellQuote(ZARN_WINE_RUN) + " " +
           ShellQuote(ZARN_WINE_PREFIX) + " " + ShellQuote(ZARNAPP_EXE);
}

struct LineRun {
    std::string status;
    std::string screen;
    std::string record;
};

// Types the first 19 sample answers (the board question answered n), the first with the editing
// keys, into `program` in a pane, and waits for its status.
LineRun TypeApplication(const std::string& program) {
    TempDirectory directory;
    TmuxSession tmux(program + "; echo $? > status; exec sleep 600", directory.Path());
    EXPECT_TRUE(tmux.WaitForText("Question 1 of 19, up to 24 characters.\nHandle:", kStartTimeout)) << tmux.Capture();
    tmux.Type("Zd");
    tmux.Press("Left");
    tmux.Type("ex");
    tmux.Press("BSpace Enter");
    for (std::size_t i = 1; i < 19; ++i) {
        tmux.Type(i == 18 ? std::string("n") : kSampleAnswers[i]);
        tmux.Press("Enter");
    }
    LineRun run;
    run.status = WaitForExitStatus(directory, 30000ms);
    EXPECT_TRUE(tmux.WaitForText("Saved as ABC-zarn.app")) << tmux.Capture();
    run.screen = tmux.Capture();
    run.record = ReadFileBytes(directory.File("ABC-zarn.app"));
    return run;
}

struct WineLineMode : ::testing::Test {
    void SetUp() override {
        if (access(ZARNAPP_EXE, X_OK) != 0) GTEST_SKIP() << "no Windows build at " << ZARNAPP_EXE;
        if (access(ZARN_WINE64, X_OK) != 0) GTEST_SKIP() << "no wine64 at " << ZARN_WINE64;
    }
};

TEST_F(WineLineMode, InAConsoleAsksAndSavesAsTheLinuxBuildDoes) {
    const LineRun linux_run = TypeApplication("TERM=dumb " + ShellQuote(ZARNAPP_BINARY));
    const LineRun wine_run = TypeApplication(UnderWine("ACCESSIBLE=1"));
    ASSERT_EQ(linux_run.status, "0") << linux_run.screen;
    EXPECT_EQ(wine_run.status, "0") << wine_run.screen;
    EXPECT_NE(linux_run.record.find("Ripped handle:  Zed\r\n"), std::string::npos) << linux_run.record;
    EXPECT_EQ(wine_run.record, linux_run.record);
    EXPECT_EQ(wine_run.screen, linux_run.screen);
}

TEST_F(WineLineMode, TakesAnswersFromAPipe) {
    std::string answers;
    for (std::size_t i = 0; i < kSampleAnswers.size(); ++i) answers += kSampleAnswers[i] + (i == 3 ? "D\r\n" : "\n");
    TempDirectory linux_directory;
    TempDirectory wine_directory;
    auto run = [&](const TempDirectory& directory, const std::string& program) {
        return RunCommand("cd " + ShellQuote(directory.Path()) + " && printf %s " + ShellQuote(answers) + " | " +
                          program + " 2>/dev/null; echo \"status $?\"");
    };
    const std::string linux_output = run(linux_directory, ShellQuote(ZARNAPP_BINARY) + " --accessible");
    const std::string wine_output = run(wine_directory, UnderWine("") + " --accessible");
    EXPECT_NE(linux_output.find("Saved as ABC-zarn.app in the current directory.\r\nstatus 0\n"), std::string::npos)
        << linux_output;
    EXPECT_EQ(wine_output, linux_output);
    EXPECT_EQ(ReadFileBytes(wine_directory.File("ABC-zarn.app")), ReadFileBytes(linux_directory.File("ABC-zarn.app")));
}

}  // namespace
