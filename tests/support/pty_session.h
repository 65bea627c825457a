#pragma once

// A program on a pseudo-terminal of its own, driven the way a user at a terminal drives it:
// bytes go in as one write each, and what comes back is timed and counted. It also sets up what
// tmux cannot: a terminal file made non-blocking by another process, standard output on a second
// terminal, a reader that stops reading, a terminal that goes away.

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// What the program wrote in one stretch, up to the moment it went quiet.
struct OutputBurst {
    std::string bytes;
    BenchClock::time_point last_byte;  // when the last byte came; the start of the wait if none did
};

struct ProgramExitSeen {
    BenchClock::time_point closed;  // when the program let go of the terminal
    int exit_status;                // -1 when it ended by a signal or not at all
    std::string bytes;              // what it wrote after the last burst
    int signal = 0;                 // the signal that ended it, if one did
    bool timed_out = false;         // it had not ended when the wait ran out
};

// What the terminal answers when the program asks about it.
enum class TerminalAnswers {
    kNone,              // nothing at all
    kDeviceAttributes,  // only the primary device attributes, as a terminal without the keyboard protocol
    kKeyboardProtocol,  // the keyboard flags too, keeping their stack as kitty does
};

struct PtyOptions {
    int columns = 80;
    int rows = 25;
    bool non_blocking = false;     // O_NONBLOCK on standard output's open file, as another process may leave it
    bool separate_output = false;  // standard output and error on a second terminal
    TerminalAnswers answers = TerminalAnswers::kNone;
};

class PtySession {
public:
    // Starts `program` in `directory` on an 80 x 25 terminal with TERM=xterm-256color and a
    // UTF-8 locale, and nothing else in its environment. The terminal is its controlling terminal.
    PtySession(const std::string& program, const std::string& directory);
    PtySession(const std::string& program, const std::string& directory, TerminalAnswers answers);
    // The same with arguments: command[0] is the program, run as it stands (no PATH search); a
    // wrapper such as a tracer goes before the program it runs.
    PtySession(const std::vector<std::string>& command, const std::string& directory, const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    BenchClock::time_point Started() const { return started_; }
    // The program's process id, until it has been reaped.
    pid_t Pid() const { return child_; }
    // Sends the program a signal, as another process would: false if it was refused or failed.
    bool Signal(int signal_number);
    // One write, as a terminal hands on a key or a paste. While the program takes none of it, its
    // output is read meanwhile, into Output() alone; throws once it has taken nothing for Patient(5 s).
    void Send(std::string_view bytes);
    // Sets the window size, which sends the program SIGWINCH.
    void Resize(int columns, int rows);
    // Everything read so far from the terminal that holds standard output.
    const std::string& Output() const { return output_; }
    // The settings of the program's terminal as they were before it started, and as they are.
    const termios& InitialSettings() const { return initial_settings_; }
    termios InputSettings() const;
    // Those of the terminal that holds standard output (the same one unless separate).
    termios OutputSettings() const;
    // The second terminal goes away: its other side is closed.
    void CloseOutput();
    // The terminal goes away, as when the connection drops: every other side is closed, and the
    // system hangs the terminal up. Nothing more can be sent or read; WaitForExitUnread still reaps.
    void HangUp();
    // Reads until nothing has come for `quiet`; waits at most `first_byte_timeout` for the
    // first byte.
    OutputBurst ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds first_byte_timeout);
    // Reads until the program closes the terminal, then reaps it.
    ProgramExitSeen WaitForExit(std::chrono::milliseconds timeout);
    // Waits for the program to end without reading anything, as a terminal that has stopped
    // taking output would; reaps it. exit_status -1 and signal 0 when it is still running.
    ProgramExitSeen WaitForExitUnread(std::chrono::milliseconds timeout);
    // Reads until what came since the start of the wait holds `text`: a timeout after
    // Patient(`timeout`) (tests/support/wait_until.h), as every wait here gives up.
    testing::AssertionResult ReadUntilShown(std::string_view text, std::chrono::milliseconds timeout);
    // Reads every session's output until none has come for `quiet` (or `timeout` has passed).
    static void ReadAllUntilQuiet(const std::vector<PtySession*>& sessions, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds timeout);
    // Waits for every session's program to close its terminal, all at once, so that each exit is
    // timed when it happens; the programs are reaped. Results in the order of `sessions`.
    static std::vector<ProgramExitSeen> WaitForExits(const std::vector<PtySession*>& sessions,
                                                     std::chrono::milliseconds timeout);
    // The most memory the program has held (VmHWM), as last read while it ran; 0 if never read.
    long PeakMemoryKiB() const { return peak_memory_kib_; }
    // The keyboard protocol flags now in force (0 unless kKeyboardProtocol), and every keyboard
    // protocol request the program has sent, in order: "?u" query, ">1u" push, "<u" pop, "c"
    // for the device attributes.
    int KeyboardFlags() const { return keyboard_stack_.empty() ? 0 : keyboard_stack_.back(); }
    const std::vector<std::string>& KeyboardRequests() const { return keyboard_requests_; }

private:
    // Reads what is there within `timeout_ms`: the bytes appended, 0 for none, -1 once closed.
    int ReadSome(int timeout_ms, std::string& into);
    // Where the output is read: once the second terminal has gone, the first, for its closing.
    int ReadFrom() const { return output_master_ >= 0 ? output_master_ : master_; }
    void SamplePeakMemory();
    // Follows the program's output for the requests a terminal answers, and answers them.
    void Answer(const char* bytes, std::size_t length);
    void AnswerRequest(const std::string& parameters, char final_byte);
    // Reaps the program once it has closed the terminal, for its exit status or signal.
    void Reap(ProgramExitSeen& seen);

    pid_t child_ = -1;
    int master_ = -1;
    int output_master_ = -1;  // == master_ unless the output is separate; -1 once closed
    std::string output_;
    termios initial_settings_{};
    BenchClock::time_point started_;
    long peak_memory_kib_ = 0;
    TerminalAnswers answers_ = TerminalAnswers::kNone;
    enum class ScanState { kText, kEscape, kControl } scan_state_ = ScanState::kText;
    std::string control_parameters_;
    std::vector<int> keyboard_stack_;
    std::vector<std::string> keyboard_requests_;
};
