// The one way the tests signal a process must never reach one they did not start. The refusals
// are tried with signal 0, which only probes, so that a guard that failed would harm nothing.

#include "tests/support/process_signal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

namespace {

TEST(ProcessSignal, RefusesEveryPidThatIsNotOneOfTheTestsOwnProcesses) {
    const struct {
        const char* what;
        pid_t pid;
    } refused[] = {
        {"the whole machine", -1},      {"a process group", -5},          {"the runner's own group", 0}, {"init", 1},
        {"the test process", getpid()}, {"the test's parent", getppid()},
    };
    for (const auto& target : refused) {
        SCOPED_TRACE(target.what);
        EXPECT_NONFATAL_FAILURE(SignalOwnProcess(target.pid, 0), "refused to send signal 0");
    }
}

TEST(ProcessSignal, SignalsAChildAndSaysWhenItIsGone) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(IsOwnDescendant(child));
    ASSERT_TRUE(SignalOwnProcess(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Reaped, its pid names nothing of the test's: at most "gone", never a signal elsewhere.
    EXPECT_FALSE(SignalOwnProcess(child, 0));
}

// A daemon below the test (a double fork, as tmux and wineserver start) is still the test's own.
TEST(ProcessSignal, AnOrphanBelowTheTestStaysItsOwn) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const pid_t daemon = fork();
        if (daemon == 0) {
            close(pipe_ends[0]);
            pause();
            _exit(0);
        }
        [[maybe_unused]] const ssize_t written = write(pipe_ends[1], &daemon, sizeof daemon);
        _exit(0);
    }
    close(pipe_ends[1]);
    pid_t daemon = 0;
    ASSERT_EQ(read(pipe_ends[0], &daemon, sizeof daemon), static_cast<ssize_t>(sizeof daemon));
    close(pipe_ends[0]);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(SignalOwnProcess(daemon, SIGKILL));
    EXPECT_EQ(waitpid(daemon, nullptr, 0), daemon) << "the orphan was not reparented to the test";
}

TEST(ProcessSignal, PidsFromTextAreRealPidsOrNone) {
    const struct {
        const char* text;
        std::optional<pid_t> pid;
    } cases[] = {
        {"4242\n", 4242},        {"  17 ", 17},
        {"", std::nullopt},      {"\n", std::nullopt},
        {"0", std::nullopt},     {"1", std::nullopt},
        {"-1", std::nullopt},    {"12 34", std::nullopt},
        {"12abc", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& test : cases) EXPECT_EQ(PidFromText(test.text), test.pid) << '"' << test.text << '"';
}

}  // namespace
