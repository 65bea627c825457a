#pragma once

// The built program on pseudo-terminals of its own, for what tmux cannot set up: a terminal file
// another process made non-blocking, standard output on a second terminal, a reader that stops
// reading, a terminal that goes away, a program run under a tracer.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

struct PtyOptions {
    int columns = 80;
    int rows = 25;
    bool non_blocking = false;      // O_NONBLOCK set on the terminal's file before the program starts
    bool separate_output = false;   // standard output and error on a second terminal
    std::vector<std::string> wrapper;  // run as wrapper... program (a tracer, say)
};

struct PtyExit {
    bool exited = false;  // false: killed by a signal, or still running at the timeout
    int status = -1;
    int signal = 0;
};

class PtyProgram {
public:
    // Starts `program` in `directory` with TERM=xterm-256color and a UTF-8 locale; the first
    // terminal is its controlling terminal and standard input.
    PtyProgram(const std::string& program, const std::string& directory, const PtyOptions& options = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t Pid() const { return child_; }
    // Types `bytes`; false if the program would not take them all within `timeout`.
    bool Send(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Sets the window size, which sends SIGWINCH to the program.
    void Resize(int columns, int rows);
    // Reads what the program writes until `text` has come; false on timeout.
    bool ReadUntil(std::string_view text, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Reads until nothing has come for `quiet`.
    void ReadUntilQuiet(std::chrono::milliseconds quiet);
    // Everything read so far from the terminal that holds standard output.
    const std::string& Output() const { return output_; }
    // The settings of the input terminal as they were before the program started, and as they are.
    const termios& InitialSettings() const { return initial_; }
    termios InputSettings() const;
    // Those of the terminal that holds standard output (the same one unless separate).
    termios OutputSettings() const;
    // The second terminal goes away: its other side is closed.
    void CloseOutput();
    // Waits for the program to end, reading its output meanwhile.
    PtyExit WaitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

private:
    int ReadSome(int timeout_ms);

    pid_t child_ = -1;
    int input_master_ = -1;
    int output_master_ = -1;  // == input_master_ unless the output is separate
    std::string output_;
    termios initial_{};
};

// What a terminal settings block says about a terminal's modes, to compare two of them.
bool SameModes(const termios& a, const termios& b);
