#pragma once

// Puts the terminal into raw mode and gives it back exactly as it was found.

// Saves the settings of `input_fd` and switches it to raw input, no echo, no signals from keys
// and no output processing. When `output_fd` is another terminal, its settings are saved too and
// its output processing is switched off, since the output is written for a terminal that does
// none. Returns false if `input_fd` is no terminal.
bool EnterRawMode(int input_fd, int output_fd);
// Raw again after a stop, with the settings saved by EnterRawMode.
void ReenterRawMode();
// Restores the saved settings once pending output has drained; typeahead is kept.
void LeaveRawMode();
// The same, safe inside a signal handler; leaves alone a terminal on which the process is in the
// background, where the settings were given back at the stop and touching them would stop it.
void LeaveRawModeFromSignal();
// Whether the process may use the terminal on `fd` without being stopped for it: it is in the
// terminal's foreground process group, or the terminal is not (or no longer) its controlling
// terminal, where job control does not apply. Safe inside a signal handler.
bool ProcessInForegroundOf(int fd);
// The same for every terminal EnterRawMode took.
bool TerminalInForeground();
