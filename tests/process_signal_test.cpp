// The one way the tests signal a process must never reach one they did not start. The refusals
// are tried with signal 0, which only probes, so that a guard that failed would harm nothing.

#include "tests/support/process_signal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace {

constexpr int kNoNamespace = 77;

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

// Run by `unshare --pid --fork` alone, the test process is its namespace's init, pid 1: its
// children are still its own, though nothing else with a pid of 1 ever is.
TEST(ProcessSignal, AsInitOfAPidNamespaceTheTestStillSignalsItsChildren) {
    if (geteuid() != 0) GTEST_SKIP() << "a PID namespace of its own needs root";
    const ChildOutcome outcome = RunInChild([] {
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) _exit(kNoNamespace);
        const pid_t init = fork();
        if (init != 0) {
            int status = 0;
            _exit(init > 0 && waitpid(init, &status, 0) == init && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        }
        // The namespace's own /proc, which the guard reads the parents from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("proc", "/proc", "proc", 0, nullptr) != 0) {
            _exit(kNoNamespace);
        }
        const pid_t child = fork();
        if (child == 0) {
            pause();
            _exit(0);
        }
        int status = 0;
        const bool signalled = getpid() == 1 && IsOwnDescendant(child) && SignalOwnProcess(child, SIGKILL) &&
                               waitpid(child, &status, 0) == child && WIFSIGNALED(status);
        _exit(signalled ? 0 : 1);
    });
    if (outcome.exited && outcome.exit_status == kNoNamespace) GTEST_SKIP() << "no PID namespace can be made here";
    EXPECT_TRUE(outcome.exited && outcome.exit_status == 0) << outcome.exit_status << " " << outcome.output;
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
