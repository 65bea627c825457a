#include "console/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/terminal/raw_mode.h"
#include "system/unfinished_file.h"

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
// Two copies, so that a signal that lands while one is being written finds the other whole.
char crash_parking[2][128] = {};
std::atomic<const char*> crash_parking_text{nullptr};
// The output's file status flags from before a signal made it non-blocking (-1: it has not), and
// whether they have been put back for good.
std::atomic<int> blocking_output_flags{-1};
std::atomic<bool> output_given_back{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

void Wake() {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

// From a signal on, the run is ending and waits for the terminal no more: a write that the terminal
// holds up returns at once, also one that starts after the signal. The flags belong to an open
// file the shell may share, so they are put back before the process ends.
void StopWaitingForOutput() {
    const int saved_errno = errno;
    const int flags = fcntl(crash_fd, F_GETFL);
    int none = -1;
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && blocking_output_flags.compare_exchange_strong(none, flags)) {
        fcntl(crash_fd, F_SETFL, flags | O_NONBLOCK);
    }
    errno = saved_errno;
}

void GiveBackBlockingOutput() {
    const int saved_errno = errno;
    const int flags = blocking_output_flags.exchange(-1);
    if (flags >= 0) fcntl(crash_fd, F_SETFL, flags);
    errno = saved_errno;
}

void GiveBackBlockingOutputAtExit() {
    output_given_back.store(true);
    GiveBackBlockingOutput();
}

// As much of `text` as the terminal takes at once; the rest is given up.
void WriteWithoutWaiting(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(crash_fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OnBreakSignal(int) {
    break_count.fetch_add(1);
    // In the background the run writes nothing more, and the file is the shell's meanwhile.
    if (!output_given_back.load() && ProcessInForegroundOf(crash_fd)) StopWaitingForOutput();
    Wake();
}
void OnResize(int) {
    resize_flag.store(1);
    Wake();
}
void OnStop(int) {
    stop_flag.store(1);
    Wake();
}
void OnContinue(int) {
    continue_flag.store(1);
    Wake();
}

void OnCrash(int signal_number) {
    RemoveUnfinishedFile();
    // In the background the terminal was given back at the stop, and a write could stop the process.
    // The reset goes while output processing is still off, so its line end arrives as written.
    if (ProcessInForegroundOf(crash_fd)) {
        StopWaitingForOutput();
        if (const char* prefix = crash_reset_prefix.load(); prefix != nullptr) WriteWithoutWaiting(prefix);
        WriteWithoutWaiting(crash_reset_text);
        if (const char* parking = crash_parking_text.load(); parking != nullptr) WriteWithoutWaiting(parking);
        // Keys the program never read are not for the shell, which would run them as commands.
        tcflush(crash_fd, TCIFLUSH);
    }
    LeaveRawModeFromSignal();
    GiveBackBlockingOutput();
    // SA_RESETHAND has put the default action back: raising again ends the process as the signal would.
    raise(signal_number);
}

// Once and unblocked, so the handler can re-raise the signal to end the process by its default action.
// glibc spells these flags as unsigned values while sa_flags is an int.
constexpr int kCrashHandlerFlags = static_cast<int>(SA_RESETHAND | SA_NODEFER);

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
    bool ok = std::atexit(GiveBackBlockingOutputAtExit) == 0;
    // Not restarted (signal(7), "Interruption of system calls"): a write held up by a terminal that
    // takes no output returns, so the run can end.
    for (int signal_number : kBreakSignals) ok &= Install(signal_number, OnBreakSignal, 0);
    ok &= Install(SIGWINCH, OnResize, SA_RESTART);
    ok &= Install(SIGTSTP, OnStop, SA_RESTART);
    ok &= Install(SIGCONT, OnContinue, SA_RESTART);
    // Over a file-size limit a write must fail with EFBIG (and be reported), not kill the program in
    // raw mode by SIGXFSZ (setrlimit(2), RLIMIT_FSIZE).
    ok &= Install(SIGXFSZ, SIG_IGN, 0);
    // Every other signal whose default action ends the process.
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGIO, SIGPWR, SIGSTKFLT}) {
        ok &= Install(signal_number, OnCrash, kCrashHandlerFlags);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        ok &= Install(signal_number, OnCrash, kCrashHandlerFlags);
    }
    return ok;
}

void SetCrashResetPrefix(const char* prefix) { crash_reset_prefix.store(prefix); }

void SetCrashParking(const char* bytes, int length) {
    char* spare = crash_parking_text.load() == crash_parking[0] ? crash_parking[1] : crash_parking[0];
    constexpr int kRoom = static_cast<int>(sizeof crash_parking[0]) - 1;
    const int kept = length < kRoom ? length : kRoom;
    std::memcpy(spare, bytes, static_cast<std::size_t>(kept));
    spare[kept] = '\0';
    crash_parking_text.store(spare);
}

int TerminalSignalWakeFd() { return wake_pipe[0]; }

TerminalSignalFlags TakeTerminalSignals() {
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    return {break_count.load() != 0, resize_flag.exchange(0) != 0, stop_flag.exchange(0) != 0,
            continue_flag.exchange(0) != 0};
}

bool TerminalBreakRequested() { return break_count.load() != 0; }

bool AwaitTerminalOutputRoom(int fd) {
    // The break signals are held back from the check until the wait has begun, so that one coming
    // in between still ends the wait.
    sigset_t breaks;
    sigemptyset(&breaks);
    for (int signal_number : kBreakSignals) sigaddset(&breaks, signal_number);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &breaks, &before);
    pollfd writable{fd, POLLOUT, 0};
    const bool waited = break_count.load() == 0 && (ppoll(&writable, 1, nullptr, &before) >= 0 || errno == EINTR);
    const int wait_errno = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = wait_errno;
    return waited && break_count.load() == 0 && (writable.revents & (POLLERR | POLLNVAL)) == 0;
}

void AwaitTerminalSignal(int timeout_ms) {
    pollfd wake{wake_pipe[0], POLLIN, 0};
    poll(&wake, 1, timeout_ms);
}

namespace {

// What /proc/PID/status says of a process's parent and of its stop signal.
struct StopDisposition {
    pid_t parent = 0;
    bool holds_out = false;  // it ignores or blocks SIGTSTP
};

bool ReadStopDisposition(pid_t pid, StopDisposition& disposition) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::FILE* status = std::fopen(path, "re");
    if (status == nullptr) return false;
    const unsigned long long stop_bit = 1ULL << (SIGTSTP - 1);
    int found = 0;
    char line[256];
    while (found < 3 && std::fgets(line, sizeof line, status) != nullptr) {
        int parent = 0;
        unsigned long long mask = 0;
        if (std::sscanf(line, "PPid: %d", &parent) == 1) {
            disposition.parent = parent;
            ++found;
        } else if (std::sscanf(line, "SigBlk: %llx", &mask) == 1 || std::sscanf(line, "SigIgn: %llx", &mask) == 1) {
            if ((mask & stop_bit) != 0) disposition.holds_out = true;
            ++found;
        }
    }
    std::fclose(status);
    return found == 3;
}

// Whether a process of the job above the program, between it and the shell, holds out against a
// stop. The shell waits on that process, so the job would never show as stopped and the program
// would be stopped for good beneath it. One that cannot be read (no /proc) may hold out: keeping
// the form costs only the suspend, a stop for good costs the session.
bool AnEnclosingProcessOfTheJobHoldsOutAgainstStop() {
    pid_t pid = getppid();
    for (int depth = 0; depth < 64 && pid > 1 && getpgid(pid) == getpgrp(); ++depth) {
        StopDisposition disposition;
        if (!ReadStopDisposition(pid, disposition)) return true;
        if (disposition.holds_out) return true;
        pid = disposition.parent;
    }
    return false;
}

}  // namespace

void StopProcessForJobControl() {
    if (AnEnclosingProcessOfTheJobHoldsOutAgainstStop()) return;
    Install(SIGTSTP, SIG_DFL, 0);
    sigset_t stop_only;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
    // The whole job, as the terminal's own suspend key stops it: a wrapper above the program (a
    // shell script, make) stops too, and the shell takes the terminal back. In an orphaned process
    // group the system discards the stop (POSIX.1-2017 XSH 2.4.3), and the run carries on.
    kill(0, SIGTSTP);
    Install(SIGTSTP, OnStop, SA_RESTART);
}
