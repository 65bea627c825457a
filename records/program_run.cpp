/*
 * Runs a child with one pipe to its standard input and another from its standard output, in strict
 * turn: the input is written, then output is read to its end, then the exit is collected. A child
 * that filled the output pipe before taking its input could leave both sides waiting.
 */
#include "records/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "system/descriptor.h"

namespace {

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, std::string_view input) {
    ProgramRun run;
    int input_pipe[2];
    int output_pipe[2];
    // Close-on-exec keeps these descriptors out of the program; a copy of the input's write end
    // there would hold off its end of input.
    if (pipe2(input_pipe, O_CLOEXEC) != 0) return run;
    Descriptor input_read(input_pipe[0]);
    Descriptor input_write(input_pipe[1]);
    if (pipe2(output_pipe, O_CLOEXEC) != 0) return run;
    Descriptor output_read(output_pipe[0]);
    Descriptor output_write(output_pipe[1]);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        // A pipe the tool writes to may close early: the child has SIGPIPE as programs expect it.
        signal(SIGPIPE, SIG_DFL);
        if (dup2(input_read.Get(), STDIN_FILENO) < 0 || dup2(output_write.Get(), STDOUT_FILENO) < 0) _exit(127);
        execvp(argv[0], argv.data());
        // Reached when exec fails: the caller then sees status 127, not -1. _exit leaves stdio
        // buffers copied from the tool unflushed.
        _exit(127);
    }
    // These are the child's ends; holding the output's write end open here would keep the read
    // loop from ending.
    input_read.Close();
    output_write.Close();
    // SIGPIPE is ignored by the tool, so a program that stops reading early fails the write here.
    WriteAll(input_write.Get(), input);
    // Gives the program its end of input, even when `input` is empty.
    input_write.Close();
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(output_read.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return run;
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}
