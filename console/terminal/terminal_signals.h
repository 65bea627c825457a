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

// Installs the handlers. `crash_reset` is written to `tty_fd`, as much as it takes at once, before
// the terminal's settings are restored and a crash signal is re-raised.
bool InstallTerminalSignals(int tty_fd, const char* crash_reset);
// Text written before `crash_reset` (null: none), for a terminal mode that is on only for a while.
void SetCrashResetPrefix(const char* prefix);
// Text written after `crash_reset` that takes the cursor where the run's own end would leave it
// (below the form); copied, at most 127 bytes. None until the first call.
void SetCrashParking(const char* bytes, int length);
// The read end of the wake-up pipe, for poll.
int TerminalSignalWakeFd();
// Takes the flags raised since the last call (the break flag stays set once raised).
TerminalSignalFlags TakeTerminalSignals();
bool TerminalBreakRequested();
// Waits until `fd` takes output again; false at once when a break signal has come, before or
// during the wait (from a break signal on, the output file is non-blocking until the process ends),
// and when the terminal has failed.
bool AwaitTerminalOutputRoom(int fd);
// Waits until a signal comes or `timeout_ms` has passed, without taking the flags.
void AwaitTerminalSignal(int timeout_ms);
// Stops the process's job (its process group) as the terminal's suspend key would; returns once
// it is continued, or at once where the job cannot stop: in an orphaned process group, or under a
// process of the job that ignores or blocks the stop, or whose disposition cannot be read.
void StopProcessForJobControl();
