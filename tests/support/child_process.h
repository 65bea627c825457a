#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// How a child process ended and what it wrote to standard output.
struct ChildOutcome {
    bool exited = false;  // ended through exit rather than a signal
    int exit_status = -1;
    int signal = 0;
    std::string output;
};

// Status of a child whose body let an exception escape.
inline constexpr int kChildThrewStatus = 250;

// Runs `body` in a forked child with standard output captured through a pipe, and waits for it.
// A body that returns ends the child with status 0, one that throws with kChildThrewStatus; the
// child never returns into the caller's code. Whatever the body changes (limits, signal
// dispositions, working directory) stays in the child.
ChildOutcome RunInChild(const std::function<void()>& body);

// A running process whose parent is `parent` (the last found, when there are several).
std::optional<pid_t> ChildOf(pid_t parent);
