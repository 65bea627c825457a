#pragma once

// Puts the terminal into raw mode and gives it back exactly as it was found.

// Saves the settings of `fd` and switches it to raw input, no echo, no signals from keys and no
// output processing. Returns false if `fd` is no terminal.
bool EnterRawMode(int fd);
// Raw again after a stop, with the settings saved by EnterRawMode.
void ReenterRawMode();
// Restores the saved settings once pending output has drained; typeahead is kept.
void LeaveRawMode();
// The same, safe inside a signal handler.
void LeaveRawModeFromSignal();
