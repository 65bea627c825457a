#pragma once

// The terminal's descriptors, read and written with no state of their own: the device passes the
// descriptors in, so a test can drive these on a pipe or a pseudo-terminal.

#include <cstddef>

// False when the terminal has gone (or refuses output for good), or when a break signal comes
// while the terminal holds the output up; every byte is delivered otherwise, also to a terminal
// whose file another process made non-blocking.
bool WriteAll(int fd, const char* bytes, std::size_t length);
