#include "console/terminal/raw_mode.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Set only once the settings beside them are saved, so a signal handler sees whole settings.
std::atomic<int> raw_fd{-1};
std::atomic<int> raw_output_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");
termios saved_settings;
termios raw_settings;
termios saved_output_settings;
termios raw_output_settings;

bool SameTerminal(int a, int b) {
    struct stat first;
    struct stat second;
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Once output has drained; a signal that breaks off that wait (the run is ending) leaves the
// settings unchanged, so they are set again at once, without waiting for the terminal a second time.
void SetSettings(int fd, const termios& settings) {
    int when = TCSADRAIN;
    while (tcsetattr(fd, when, &settings) != 0 && errno == EINTR) when = TCSANOW;
}

}  // namespace

bool EnterRawMode(int input_fd, int output_fd) {
    if (tcgetattr(input_fd, &saved_settings) != 0) return false;
    raw_settings = saved_settings;
    raw_settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_settings.c_cflag |= CS8;
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    if (!SameTerminal(input_fd, output_fd) && tcgetattr(output_fd, &saved_output_settings) == 0) {
        raw_output_settings = saved_output_settings;
        raw_output_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw_output_fd.store(output_fd);
    }
    raw_fd.store(input_fd);
    ReenterRawMode();
    return true;
}

void ReenterRawMode() {
    const int fd = raw_fd.load();
    if (fd >= 0) SetSettings(fd, raw_settings);
    const int output_fd = raw_output_fd.load();
    if (output_fd >= 0) SetSettings(output_fd, raw_output_settings);
}

void LeaveRawMode() {
    const int fd = raw_fd.load();
    if (fd >= 0) SetSettings(fd, saved_settings);
    const int output_fd = raw_output_fd.load();
    if (output_fd >= 0) SetSettings(output_fd, saved_output_settings);
}

void LeaveRawModeFromSignal() {
    // tcgetpgrp and tcsetattr are async-signal-safe (POSIX; signal-safety(7)).
    const int fd = raw_fd.load();
    if (fd >= 0 && ProcessInForegroundOf(fd)) tcsetattr(fd, TCSANOW, &saved_settings);
    const int output_fd = raw_output_fd.load();
    if (output_fd >= 0 && ProcessInForegroundOf(output_fd)) tcsetattr(output_fd, TCSANOW, &saved_output_settings);
}

bool TerminalInForeground() {
    const int fd = raw_fd.load();
    const int output_fd = raw_output_fd.load();
    return (fd < 0 || ProcessInForegroundOf(fd)) && (output_fd < 0 || ProcessInForegroundOf(output_fd));
}

bool ProcessInForegroundOf(int fd) {
    const int saved_errno = errno;
    const pid_t group = tcgetpgrp(fd);
    // No group: not the controlling terminal, or one that has hung up; neither can stop the process.
    const bool foreground = group < 0 || group == getpgrp();
    errno = saved_errno;
    return foreground;
}
