#include "console/terminal/raw_mode.h"

#include <termios.h>
#include <unistd.h>

namespace {

int raw_fd = -1;
termios saved_settings;
termios raw_settings;

}  // namespace

bool EnterRawMode(int fd) {
    if (tcgetattr(fd, &saved_settings) != 0) return false;
    raw_settings = saved_settings;
    raw_settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_settings.c_cflag |= CS8;
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    raw_fd = fd;
    ReenterRawMode();
    return true;
}

void ReenterRawMode() {
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSADRAIN, &raw_settings);
}

void LeaveRawMode() {
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSADRAIN, &saved_settings);
}

void LeaveRawModeFromSignal() {
    // tcsetattr is async-signal-safe; the settings were saved before any handler was installed.
    if (raw_fd >= 0) tcsetattr(raw_fd, TCSANOW, &saved_settings);
}
