#include "console/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "console/terminal/raw_mode.h"
#include "console/unfinished_file.h"

namespace {

// Taken with an exchange, so a signal that lands while the flags are being taken is kept for the
// next time rather than cleared unseen.
std::atomic<int> break_count{0};
std::atomic<int> resize_flag{0};
std::atomic<int> stop_flag{0};
std::atomic<int> continue_flag{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from signal handlers");
int wake_pipe[2] = {-1, -1};
int crash_fd = -1;
const char* crash_reset_text = "";
std::atomic<const char*> crash_reset_prefix{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read inside a signal handler");

void Wake() {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void OnBreakSignal(int) { break_count.fetch_add(1); Wake(); }
void OnResize(int) { resize_flag.store(1); Wake(); }
void OnStop(int) { stop_flag.store(1); Wake(); }
void OnContinue(int) { continue_flag.store(1); Wake(); }

void OnCrash(int signal_number) {
    RemoveUnfinishedFile();
    LeaveRawModeFromSignal();
    // In the background the terminal was given back at the stop, and a write could stop the process.
    if (ProcessInForegroundOf(crash_fd)) {
        if (const char* prefix = crash_reset_prefix.load(); prefix != nullptr) {
            [[maybe_unused]] const ssize_t unused = write(crash_fd, prefix, std::strlen(prefix));
        }
        [[maybe_unused]] const ssize_t ignored = write(crash_fd, crash_reset_text, std::strlen(crash_reset_text));
    }
    // SA_RESETHAND has put the default action back: raising again ends the process as the signal would.
    raise(signal_number);
}

bool Install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

bool InstallTerminalSignals(int tty_fd, const char* crash_reset) {
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    crash_fd = tty_fd;
    crash_reset_text = crash_reset;
    bool ok = true;
    // Not restarted: a write held up by a terminal that takes no output returns, so the run can end.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ok &= Install(signal_number, OnBreakSignal, 0);
    ok &= Install(SIGWINCH, OnResize, SA_RESTART);
    ok &= Install(SIGTSTP, OnStop, SA_RESTART);
    ok &= Install(SIGCONT, OnContinue, SA_RESTART);
    // Over a file-size limit a write must fail (and be reported), not kill the program in raw mode.
    ok &= Install(SIGXFSZ, SIG_IGN, 0);
    // Every other signal whose default action ends the process.
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGIO, SIGPWR, SIGSTKFLT}) {
        ok &= Install(signal_number, OnCrash, SA_RESETHAND | SA_NODEFER);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        ok &= Install(signal_number, OnCrash, SA_RESETHAND | SA_NODEFER);
    }
    return ok;
}

void SetCrashResetPrefix(const char* prefix) { crash_reset_prefix.store(prefix); }

int TerminalSignalWakeFd() { return wake_pipe[0]; }

TerminalSignalFlags TakeTerminalSignals() {
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    return {break_count.load() != 0, resize_flag.exchange(0) != 0, stop_flag.exchange(0) != 0,
            continue_flag.exchange(0) != 0};
}

bool TerminalBreakRequested() { return break_count.load() != 0; }

int TerminalBreakCount() { return break_count.load(); }

void AwaitTerminalSignal(int timeout_ms) {
    pollfd wake{wake_pipe[0], POLLIN, 0};
    poll(&wake, 1, timeout_ms);
}

void StopProcessForJobControl() {
    Install(SIGTSTP, SIG_DFL, 0);
    sigset_t stop_only;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
    raise(SIGTSTP);
    Install(SIGTSTP, OnStop, SA_RESTART);
}
