#include "bench/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

PtySession::PtySession(const std::string& program, const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = BenchClock::now();
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (child_ == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                                     const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
        execve(program.c_str(), arguments, environment);
        _exit(127);
    }
}

PtySession::~PtySession() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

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
    return static_cast<int>(n);
}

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
    seen.closed = BenchClock::now();
    int status = 0;
    if (waitpid(child_, &status, 0) == child_) {
        child_ = -1;
        if (WIFEXITED(status)) seen.exit_status = WEXITSTATUS(status);
    }
    return seen;
}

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
