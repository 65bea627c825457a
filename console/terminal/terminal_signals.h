#pragma once

// Signals that reach the terminal device: each handler only sets a flag and wakes the key wait
// through a pipe, so the device acts on it in its own time. Every other signal that would end the
// process gives the terminal back first.

struct TerminalSignalFlags {
    bool break_requested;  // SIGINT, SIGTERM, SIGHUP
    bool resized;          // SIGWINCH
    bool stop_requested;   // SIGTSTP
    bool continued;        // SIGCONT
};

// Installs the handlers. `crash_reset` is written to `tty_fd` before a crash signal is re-raised,
// after the terminal's settings are restored.
bool InstallTerminalSignals(int tty_fd, const char* crash_reset);
// Text written before `crash_reset` (null: none), for a terminal mode that is on only for a while.
void SetCrashResetPrefix(const char* prefix);
// The read end of the wake-up pipe, for poll.
int TerminalSignalWakeFd();
// Takes the flags raised since the last call (the break flag stays set once raised).
TerminalSignalFlags TakeTerminalSignals();
bool TerminalBreakRequested();
// How many break signals have come so far; a wait that sees it change has been interrupted by one.
int TerminalBreakCount();
// Waits until a signal comes or `timeout_ms` has passed, without taking the flags.
void AwaitTerminalSignal(int timeout_ms);
// Stops the process as the default SIGTSTP would; returns once it is continued.
void StopProcessForJobControl();
