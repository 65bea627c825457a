#pragma once

// The one way the tests signal a process. A test may signal only what it started: a pid of 1 or
// less means init, the whole machine (-1) or the runner's own group (0), and a pid read from
// pgrep, tmux or /proc can be stale and name an unrelated process by the time it is used. So each
// signal is sent through a pidfd, and only to a descendant of the test process; anything else is
// refused, and the refusal fails the test, naming the pid and the signal.
//
// The test process is made a child subreaper at start, so that a daemon it starts (the tmux
// server, wineserver) and everything below it stays its descendant rather than init's.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>

// Sends `signal_number` (0 probes) to `pid` if it is a descendant of this process. A refusal adds
// a test failure; a process already gone is reported in the result alone, since a cleanup may
// race its end.
testing::AssertionResult SignalOwnProcess(pid_t pid, int signal_number);

// Whether `pid` is this process's child, or a child of one, and so on.
bool IsOwnDescendant(pid_t pid);

// A pid written as decimal digits with blanks around them, as pgrep, tmux and /proc give it; none
// for empty text, anything else, or a pid of 1 or less.
std::optional<pid_t> PidFromText(const std::string& text);
