/*
 * Runs a program on one or two pseudo-terminals and plays the user on their master sides. Output
 * is taken in ReadSome, which appends it to output_; sending, searching and waiting for the end
 * all go through it, so the program's writes keep draining meanwhile. Once WaitForExit has reaped
 * the child, child_ is -1 and the destructor has nothing to kill.
 */
#include "tests/support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

int OpenPty(int columns, int rows, int& slave) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    // Close-on-exec keeps these descriptors out of other programs, where a slave left open would
    // put off the EIO that marks the end. The copies that dup2 makes in the child do not have the
    // flag.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // The slave is an open file of its own, so the program's reads and writes still block.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

// Never negative, since poll takes a negative timeout as no limit.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyProgram::PtyProgram(const std::string& program, const std::string& directory, const PtyOptions& options) {
    int input_slave = -1;
    int output_slave = -1;
    input_master_ = OpenPty(options.columns, options.rows, input_slave);
    output_master_ = input_master_;
    output_slave = input_slave;
    if (options.separate_output) output_master_ = OpenPty(options.columns, options.rows, output_slave);
    // Read before the fork, when the program cannot have changed them yet.
    tcgetattr(input_master_, &initial_);

    std::vector<std::string> words = options.wrapper;
    words.push_back(program);
    std::vector<char*> arguments;
    // The pointers lead into `words`, so nothing may be added to it from here on.
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    char* const environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                                 const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};

    child_ = fork();
    if (child_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child_ == 0) {
        // A session of its own with the first terminal as its controlling terminal, as a login has.
        setsid();
        // Statuses 125, 126 and 127 tell a failed controlling terminal, chdir and exec apart.
        if (ioctl(input_slave, TIOCSCTTY, 0) != 0) _exit(125);
        dup2(input_slave, STDIN_FILENO);
        dup2(output_slave, STDOUT_FILENO);
        dup2(output_slave, STDERR_FILENO);
        // On the open file itself, shared by every descriptor of it, as a parent's change would be.
        if (options.non_blocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        // An ignored signal stays ignored across exec, so the default is put back for the program.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(directory.c_str()) != 0) _exit(126);
        // execve searches no PATH, so the first word must be a path; a relative one starts from
        // `directory`, after the chdir.
        execve(arguments[0], arguments.data(), environment);
        _exit(127);
    }
    // A slave still open here would keep the master from ever reporting that the program let go.
    close(input_slave);
    if (options.separate_output) close(output_slave);
}

PtyProgram::~PtyProgram() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (output_master_ >= 0 && output_master_ != input_master_) close(output_master_);
    if (input_master_ >= 0) close(input_master_);
}

// The deadline covers all of `bytes`, not each write; after false, some of them may have been
// typed.
bool PtyProgram::Send(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t n = write(input_master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (Clock::now() >= deadline) return false;
        // Keep reading meanwhile, so a program that writes while it reads is never held up by us.
        pollfd fds[2] = {{input_master_, POLLOUT, 0}, {output_master_, POLLIN, 0}};
        // After CloseOutput the second descriptor is -1, which poll passes over.
        poll(fds, 2, MillisecondsLeft(deadline) < 10 ? MillisecondsLeft(deadline) : 10);
        if ((fds[1].revents & POLLIN) != 0) ReadSome(0);
    }
    return true;
}

void PtyProgram::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(input_master_, TIOCSWINSZ, &size);
}

// Returns the bytes read, 0 if none came in time or a signal interrupted, and -1 when the terminal
// has no more to give.
int PtyProgram::ReadSome(int timeout_ms) {
    if (output_master_ < 0) {
        // Sleeping here keeps the callers' loops from spinning once the output is closed.
        poll(nullptr, 0, timeout_ms);
        return -1;
    }
    pollfd fd{output_master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return 0;
    char buffer[65536];
    const ssize_t n = read(output_master_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    // EIO: nothing holds the terminal's other side any more.
    if (n <= 0) return -1;
    output_.append(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

bool PtyProgram::ReadUntil(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Searches all output so far, so text that came before the call counts and text split over two
    // reads is found.
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        if (ReadSome(MillisecondsLeft(deadline)) < 0) return output_.find(text) != std::string::npos;
    }
    return true;
}

void PtyProgram::ReadUntilQuiet(std::chrono::milliseconds quiet) {
    while (ReadSome(static_cast<int>(quiet.count())) > 0) {
    }
}

termios PtyProgram::InputSettings() const {
    termios settings{};
    tcgetattr(input_master_, &settings);
    return settings;
}

termios PtyProgram::OutputSettings() const {
    termios settings{};
    tcgetattr(output_master_, &settings);
    return settings;
}

void PtyProgram::CloseOutput() {
    if (output_master_ == input_master_) return;
    close(output_master_);
    output_master_ = -1;
}

PtyExit PtyProgram::WaitForExit(std::chrono::milliseconds timeout) {
    PtyExit seen;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(child_, &status, WNOHANG);
        if (waited == child_) {
            child_ = -1;
            // What the program wrote last may still wait in the terminal after its end.
            ReadUntilQuiet(std::chrono::milliseconds(20));
            seen.exited = WIFEXITED(status);
            seen.status = seen.exited ? WEXITSTATUS(status) : -1;
            seen.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return seen;
        }
        // child_ keeps its pid at the timeout, so a later call can wait again.
        if (Clock::now() >= deadline) return seen;
        // Draining lets a program blocked on a full terminal reach its end, and the wait paces the
        // waitpid checks.
        ReadSome(10);
    }
}

// c_line and the separate speed fields take no part.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
