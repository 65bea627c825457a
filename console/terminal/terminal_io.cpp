#include "console/terminal/terminal_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal/terminal_signals.h"

bool WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<std::size_t>(n);
        } else {
            // Interrupted, or the terminal takes nothing for now: wait for room; any other failure ends it.
            const bool may_retry = n == 0 || errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
            if (!may_retry || !AwaitTerminalOutputRoom(fd)) return false;
        }
    }
    return true;
}

bool FlushOutput(int fd, OutputBuffer& out) {
    const bool written = WriteAll(fd, out.bytes, out.length);
    out.length = 0;
    return written;
}

int ReadInput(int input_fd, int wake_fd, std::uint8_t* bytes, std::size_t size, int timeout_ms) {
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {input_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if ((fds[0].revents & POLLIN) != 0) {
        // Used up, so the next wait waits; the flags a signal set stay for the caller to take.
        char wake_bytes[64];
        [[maybe_unused]] const ssize_t drained = read(wake_fd, wake_bytes, sizeof wake_bytes);
    }
    if (ready <= 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
    const ssize_t n = read(input_fd, bytes, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n <= 0) return -1;
    return static_cast<int>(n);
}

WindowSize ReadWindowSize(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {0, 0};
    return {size.ws_col, size.ws_row};
}

void DiscardInput(int fd) { tcflush(fd, TCIFLUSH); }
