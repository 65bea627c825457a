#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

// The real program in a real terminal emulator: a private tmux server with one 80 x 25 pane. The
// server, its socket and the socket's directory end with the session.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/temp_directory.h"

class TmuxSession {
public:
    // Starts `command` (run by sh in `directory`) in a fresh pane of the given size; TERM inside
    // the pane is `term`. The pane stays open after the command ends.
    TmuxSession(const std::string& command, const std::string& directory, const std::string& term = "tmux-256color",
                int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Types text literally, as a paste of keystrokes.
    void Type(const std::string& text);
    // Presses named keys (tmux key names: Enter, Escape, Left, Home, C-c, ...).
    void Press(const std::string& key_names);
    // Sends raw bytes to the program, as a terminal would for an unusual key.
    void SendBytes(const std::string& bytes);
    void Resize(int columns, int rows);
    // From now on, appends every byte the program writes to the pane to `file`.
    void PipeOutputTo(const std::string& file);

    // The visible screen as text, one line per row; with `colours`, including the SGR sequences.
    std::string Capture(bool colours = false);
    // Row `row` (1-based) of the plain capture.
    std::string Row(int row);
    // The terminal's cursor, 1-based (column, row).
    std::pair<int, int> Cursor();
    // Waits until `done` holds for the plain capture: a timeout (tests/support/wait_until.h), naming
    // `awaited`, when it does not within Patient(`timeout`).
    testing::AssertionResult WaitForScreen(const std::function<bool(const std::string&)>& done,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000),
                                           const std::string& awaited = "the pane's screen");
    testing::AssertionResult WaitForText(const std::string& text,
                                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The process id of the program in the pane (the pane's shell's child), if there is one.
    std::optional<pid_t> PanePid();
    // The tmux server's process id, if it runs.
    std::optional<pid_t> ServerPid();
    // The server's socket, in a directory of this session's own that goes with it.
    const std::string& SocketPath() const { return socket_; }

private:
    std::string Tmux(const std::string& arguments);

    TempDirectory socket_directory_;
    std::string socket_;
    std::string config_;
};
