/*
 * Runs a function in a forked child, gathers its standard output through a pipe, and turns its
 * wait status into a ChildOutcome. If the pipe, fork or wait fails, the outcome keeps exited false
 * and signal 0. A separate lookup finds a live child in the process list.
 */
#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/process_table.h"

ChildOutcome RunInChild(const std::function<void()>& body) {
    ChildOutcome outcome;
    // Anything still buffered would otherwise be written a second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        std::perror("pipe");
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return outcome;
    }
    if (child == 0) {
        close(pipe_ends[0]);
        if (dup2(pipe_ends[1], STDOUT_FILENO) < 0) _exit(kChildThrewStatus);
        close(pipe_ends[1]);
        int status = 0;
        try {
            body();
        } catch (...) {
            status = kChildThrewStatus;
        }
        std::fflush(stdout);
        // _exit skips the exit handlers and static destructors inherited from the parent; it also
        // skips flushing, hence the fflush before it.
        _exit(status);
    }
    // While the parent held this end open, read would never report the end of the output.
    close(pipe_ends[1]);
    char chunk[512];
    // Reading comes before waitpid because a child that fills the pipe blocks until someone drains
    // it.
    for (;;) {
        const ssize_t count = read(pipe_ends[0], chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        outcome.output.append(chunk, static_cast<std::size_t>(count));
    }
    close(pipe_ends[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        std::perror("waitpid");
    } else if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

std::optional<pid_t> ChildOf(pid_t parent) {
    std::optional<pid_t> found;
    for (const ProcessEntry& process : ListProcesses()) {
        // State Z is a zombie, which has ended but has not been waited for.
        if (process.parent == parent && process.state != 'Z') found = process.pid;
    }
    return found;
}
