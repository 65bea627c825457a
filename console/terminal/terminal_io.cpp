#include "console/terminal/terminal_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal/terminal_signals.h"

bool WriteAll(int fd, const char* bytes, std::size_t length) {
    const int breaks_before = TerminalBreakCount();
    while (length > 0) {
        if (TerminalBreakCount() != breaks_before) return false;
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (n <= 0) {
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
            if ((writable.revents & (POLLERR | POLLNVAL)) != 0) return false;
            continue;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
