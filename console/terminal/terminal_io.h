#pragma once

// The terminal's descriptors, read and written with no state of their own: the device passes the
// descriptors in, so a test can drive these on a pipe or a pseudo-terminal.

#include <cstddef>
#include <cstdint>

#include "console/vt/terminal_bytes.h"
#include "console/window_fit/window_fit.h"

// False when the terminal has gone (or refuses output for good), or when a break signal has come,
// before or during the write, while the terminal holds the output up; every byte is delivered
// otherwise, also to a terminal whose file another process made non-blocking.
bool WriteAll(int fd, const char* bytes, std::size_t length);
// Writes `out` whole and empties it; false as WriteAll.
bool FlushOutput(int fd, OutputBuffer& out);

// Waits at most `timeout_ms` (-1: without limit) for input on `input_fd`, or for a wake-up on
// `wake_fd`, and reads what has come, up to `size` bytes. Returns the bytes read, 0 when none came
// in time or a wake-up ended the wait, -1 at the end of input. A wake-up is taken off `wake_fd`.
int ReadInput(int input_fd, int wake_fd, std::uint8_t* bytes, std::size_t size, int timeout_ms);

// The size the terminal reports for its window; {0, 0} when it reports none.
WindowSize ReadWindowSize(int fd);

// Throws away what the terminal has received and no read has taken.
void DiscardInput(int fd);
