#include "tests/support/process_signal.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/process_table.h"

namespace {

// Set before any test starts a process: orphans below the test process are reparented to it.
const bool kIsSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

std::optional<pid_t> ParentOf(pid_t pid) {
    const std::optional<ProcessEntry> process = ReadProcess(pid);
    if (!process) return std::nullopt;
    return process->parent;
}

std::string Describe(pid_t pid, int signal_number) {
    const char* name = signal_number == 0 ? "probe" : sigabbrev_np(signal_number);
    return "signal " + std::to_string(signal_number) + " (" + (name != nullptr ? name : "?") + ") to pid " +
           std::to_string(pid);
}

testing::AssertionResult Refuse(pid_t pid, int signal_number, const std::string& why) {
    const std::string message = "refused to send " + Describe(pid, signal_number) + ": " + why;
    ADD_FAILURE() << message;
    return testing::AssertionFailure() << message;
}

}  // namespace

bool IsOwnDescendant(pid_t pid) {
    const pid_t self = getpid();
    if (pid <= 1 || pid == self) return false;
    // Up to init, or to a parent outside this PID namespace (0); the test itself may be the
    // namespace's init, as when it is run by `unshare --pid --fork` alone.
    for (std::optional<pid_t> next = ParentOf(pid); next && *next > 0; next = ParentOf(*next)) {
        if (*next == self) return true;
        if (*next == 1) return false;
    }
    return false;
}

testing::AssertionResult SignalOwnProcess(pid_t pid, int signal_number) {
    if (pid <= 1) return Refuse(pid, signal_number, "not a single process the test started");
    // Held open, the pidfd names this very process: were the pid reused after the check below,
    // the signal would fail rather than reach the newcomer.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        if (errno == ESRCH) return testing::AssertionFailure() << Describe(pid, signal_number) << ": already gone";
        return Refuse(pid, signal_number, std::string("pidfd_open: ") + std::strerror(errno));
    }
    if (!IsOwnDescendant(pid)) {
        close(pidfd);
        if (!kIsSubreaper) return Refuse(pid, signal_number, "not a descendant (the tests are no subreaper)");
        return Refuse(pid, signal_number, "not a descendant of the test process");
    }
    const int sent = static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal_number, nullptr, 0));
    const int error = errno;
    close(pidfd);
    if (sent != 0) return testing::AssertionFailure() << Describe(pid, signal_number) << ": " << std::strerror(error);
    return testing::AssertionSuccess();
}

std::optional<pid_t> PidFromText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(" \t\n");
    const std::string digits = text.substr(first, last - first + 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const long value = std::stol(digits);
    if (value <= 1) return std::nullopt;
    return static_cast<pid_t>(value);
}
