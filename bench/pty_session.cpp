/*
 * Runs a program on a pseudo-terminal of its own and plays the terminal's part: it passes keys in,
 * collects and times the output, and replies to the requests found in it. ReadUntilQuiet and
 * WaitForExit both read through ReadSome, which hands each chunk to Answer; Answer picks out
 * control sequences and AnswerRequest replies through Send. Requests are therefore noticed only
 * while one of those two calls is reading. child_ holds the process until WaitForExit has reaped
 * it and is -1 afterwards, which tells the destructor and Signal to leave that process number
 * alone.
 */
#include "bench/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

PtySession::PtySession(const std::string& program, const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Taken before the fork, so start-up times include creating the process and loading the
    // program.
    started_ = BenchClock::now();
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (child_ == 0) {
        // The child leaves through _exit when something fails, so the parent's exit handlers and
        // buffered output are not run a second time in the copy. The statuses 126 and 127 reach
        // the caller through WaitForExit.
        if (chdir(directory.c_str()) != 0) _exit(126);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        // A fixed environment keeps the output independent of the caller's terminal type and
        // locale.
        char* const environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                                     const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        // Runs after chdir, so a relative program path is looked up from the new directory.
        execve(program.c_str(), arguments, environment);
        _exit(127);
    }
}

PtySession::PtySession(const std::string& program, const std::string& directory, TerminalAnswers answers)
    : PtySession(program, directory) {
    // The child is already running here, but nothing has been read yet, so its first requests
    // still meet these answers.
    answers_ = answers;
}

PtySession::~PtySession() {
    if (child_ > 0) {
        // The kill comes before the wait, which could otherwise block on a program still waiting
        // for keys.
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtySession::Signal(int signal_number) {
    if (child_ > 0) kill(child_, signal_number);
}

// The terminal may take only part of the bytes at once, so the rest is offered again until none is
// left.
void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Returns the number of bytes added, 0 when none came in time or a signal interrupted, and -1 once
// the terminal is closed.
int PtySession::ReadSome(int timeout_ms, std::string& into) {
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return 0;
    if (ready <= 0) return 0;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    // EIO: every descriptor of the terminal's other side has been closed.
    if (n <= 0) return -1;
    into.append(buffer, static_cast<std::size_t>(n));
    Answer(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

// With a quiet time of 20 ms, output at 0 and 15 ms ends the burst at about 35 ms, yet last_byte
// stays at 15, so the silence is not part of the measured time. If nothing comes, the bytes are
// empty and last_byte is the time of the call.
OutputBurst PtySession::ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds first_byte_timeout) {
    OutputBurst burst{"", BenchClock::now()};
    if (ReadSome(static_cast<int>(first_byte_timeout.count()), burst.bytes) > 0) {
        burst.last_byte = BenchClock::now();
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(burst.last_byte + quiet - BenchClock::now());
            if (left.count() <= 0) break;
            const int got = ReadSome(static_cast<int>(left.count()), burst.bytes);
            if (got < 0) break;
            if (got > 0) burst.last_byte = BenchClock::now();
        }
    }
    SamplePeakMemory();
    return burst;
}

// The exit status stays -1 if the time runs out or a signal ended the program. After a timeout the
// child is kept, for the destructor to kill.
ProgramExitSeen PtySession::WaitForExit(std::chrono::milliseconds timeout) {
    ProgramExitSeen seen{BenchClock::now(), -1, ""};
    const auto give_up = BenchClock::now() + timeout;
    for (;;) {
        // Until the very end, for whatever the way out itself takes.
        SamplePeakMemory();
        const int got = ReadSome(1, seen.bytes);
        if (got < 0) break;
        if (BenchClock::now() > give_up) return seen;
    }
    // Stamped when the terminal closes, before waiting for the process to be reaped.
    seen.closed = BenchClock::now();
    int status = 0;
    if (waitpid(child_, &status, 0) == child_) {
        // A reaped process number can be given to another process, so it must not be signalled
        // again.
        child_ = -1;
        if (WIFEXITED(status)) seen.exit_status = WEXITSTATUS(status);
    }
    return seen;
}

// Keeps the largest value seen, because an ended process no longer shows a VmHWM line. The line's
// figure is in KiB.
void PtySession::SamplePeakMemory() {
    if (child_ <= 0) return;
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            const long kib = std::atol(line.c_str() + 6);
            if (kib > peak_memory_kib_) peak_memory_kib_ = kib;
        }
    }
}

// The scan state and parameters outlive the call, so a sequence split between two reads, such as
// "\x1b[?" and then "u", is still recognised.
void PtySession::Answer(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char byte = bytes[i];
        switch (scan_state_) {
            case ScanState::kText:
                if (byte == '\x1b') scan_state_ = ScanState::kEscape;
                break;
            case ScanState::kEscape:
                scan_state_ = byte == '[' ? ScanState::kControl : byte == '\x1b' ? ScanState::kEscape : ScanState::kText;
                control_parameters_.clear();
                break;
            case ScanState::kControl:
                // These bytes are the parameters and intermediates of a control sequence; one from
                // 0x40 to 0x7e ends it. Others abandon it, and an Esc starts a new one.
                if (byte >= 0x20 && byte <= 0x3f) {
                    control_parameters_ += byte;
                } else {
                    if (byte >= 0x40 && byte <= 0x7e) AnswerRequest(control_parameters_, byte);
                    scan_state_ = byte == '\x1b' ? ScanState::kEscape : ScanState::kText;
                }
                break;
        }
    }
}

void PtySession::AnswerRequest(const std::string& parameters, char final_byte) {
    // The prefix tells a request from a key report: "\x1b[>1u" arrives here as ">1" and 'u' and
    // counts, while "27" and 'u' does not.
    const bool keyboard = final_byte == 'u' && !parameters.empty() &&
                          (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '<' || parameters[0] == '=');
    const bool device_attributes = final_byte == 'c' && (parameters.empty() || parameters == "0");
    if (!keyboard && !device_attributes) return;
    // Noted before the answer mode is looked at, so requests that get no reply are recorded too.
    keyboard_requests_.push_back(parameters + final_byte);
    if (answers_ == TerminalAnswers::kNone) return;
    if (device_attributes) {
        Send("\x1b[?62;c");
        return;
    }
    if (answers_ != TerminalAnswers::kKeyboardProtocol) return;
    // Skips the prefix character. A bare "<" gives 0, which the pop below raises to 1.
    const int number = std::atoi(parameters.c_str() + 1);
    switch (parameters[0]) {
        case '?':
            Send("\x1b[?" + std::to_string(KeyboardFlags()) + "u");
            break;
        case '>':
            keyboard_stack_.push_back(number);
            break;
        case '<':
            // Popping past the bottom leaves every flag off.
            for (int popped = 0; popped < std::max(number, 1) && !keyboard_stack_.empty(); ++popped) keyboard_stack_.pop_back();
            break;
        default:
            break;
    }
}
