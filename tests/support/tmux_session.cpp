/*
 * Drives a private tmux server by running one tmux command line per action through Tmux. The
 * constructor writes a configuration and starts the server with a detached session; the other
 * calls reach that server by the same socket path, so `socket_` has to be set before the first of
 * them. Row and the waits read the screen through Capture, each time afresh.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/process_signal.h"
#include "tests/support/wait_until.h"

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, const std::string& term, int columns,
                         int rows) {
    // tmux leaves its socket behind when the server ends, so it goes in a directory of our own.
    socket_ = socket_directory_.File("tmux");
    config_ = directory + "/tmux.conf";
    {
        // The block closes the stream, which flushes the file before tmux reads it below.
        std::ofstream config(config_);
        // With no status line the pane gets all of `rows`, and an escape-time of 0 passes a lone
        // Escape on at once instead of holding it to see whether a longer key follows.
        config << "set -g status off\n"
               << "set -g default-terminal " << term << "\n"
               << "set -g escape-time 0\n"
               << "set -g remain-on-exit on\n"
               << "set -g history-limit 0\n";
    }
    const std::string shell_command = "cd " + ShellQuote(directory) + " && " + command;
    // Quoted twice because the line is parsed twice: the outer quotes make `sh -c ...` one
    // argument of new-session, the inner ones keep `cd ... && command` one argument of that sh.
    Tmux("-f " + ShellQuote(config_) + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + ShellQuote("sh -c " + ShellQuote(shell_command)));
}

TmuxSession::~TmuxSession() {
    // An exception that left a destructor would end the whole test program.
    try {
        Tmux("kill-server");
    } catch (...) {
    }
}

std::string TmuxSession::Tmux(const std::string& arguments) {
    return RunCommand("tmux -S " + ShellQuote(socket_) + " " + arguments + " 2>/dev/null");
}

// -l keeps tmux from taking a text such as "Enter" for the key of that name, and -- lets the text
// begin with a dash.
void TmuxSession::Type(const std::string& text) { Tmux("send-keys -l -- " + ShellQuote(text)); }

// Left unquoted so that "Left Left Enter" reaches tmux as three keys.
void TmuxSession::Press(const std::string& key_names) { Tmux("send-keys " + key_names); }

void TmuxSession::SendBytes(const std::string& bytes) {
    std::string hex;
    char byte_text[8];
    for (char c : bytes) {
        // Without the cast a byte such as 0xe9 would be sign-extended where char is signed, and
        // print as 0xffffffe9.
        std::snprintf(byte_text, sizeof byte_text, " 0x%02x", static_cast<unsigned char>(c));
        hex += byte_text;
    }
    Tmux("send-keys -H" + hex);
}

void TmuxSession::Resize(int columns, int rows) {
    Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::PipeOutputTo(const std::string& file) {
    Tmux("pipe-pane -O " + ShellQuote("cat >> " + ShellQuote(file)));
}

std::string TmuxSession::Capture(bool colours) {
    // -N keeps the spaces at the end of a row, which may carry a background colour.
    return Tmux(std::string("capture-pane -p") + (colours ? " -e -N" : ""));
}

// Steps over `row` - 1 newlines, two for row 3; a row past the end of the capture gives "".
std::string TmuxSession::Row(int row) {
    const std::string screen = Capture();
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) {
        start = screen.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    const std::size_t end = screen.find('\n', start);
    return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// tmux counts from 0, hence the + 1; output that does not parse gives (0, 0), which is no position
// on the screen.
std::pair<int, int> TmuxSession::Cursor() {
    const std::string position = Tmux("display-message -p '#{cursor_x} #{cursor_y}'");
    int x = -1;
    int y = -1;
    std::sscanf(position.c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
}

testing::AssertionResult TmuxSession::WaitForScreen(const std::function<bool(const std::string&)>& done,
                                                    std::chrono::milliseconds timeout, const std::string& awaited) {
    return WaitUntil(
        awaited, [&] { return done(Capture()); }, timeout, std::chrono::milliseconds(20));
}

testing::AssertionResult TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
    return WaitForScreen([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout,
                         "the pane to show \"" + text + "\"");
}

std::optional<pid_t> TmuxSession::PanePid() {
    const std::optional<pid_t> shell = PidFromText(Tmux("display-message -p '#{pane_pid}'"));
    // The pane's own process is a shell, so the program is looked for among its children, and the
    // first that pgrep lists is taken.
    if (!shell) return std::nullopt;
    return PidFromText(RunCommand("pgrep -P " + std::to_string(*shell) + " | head -1"));
}

std::optional<pid_t> TmuxSession::ServerPid() { return PidFromText(Tmux("display-message -p '#{pid}'")); }
