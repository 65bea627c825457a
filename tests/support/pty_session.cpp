/*
 * Drives a program on one or two pseudo-terminals, recording when its output came and when it let
 * go of the terminal. ReadSome adds output to the caller's string and to output_, then passes it
 * to Answer, which finds terminal requests in it and may reply through Send; Send in turn reads
 * while it waits. WaitForExit and WaitForExits take the closing of the terminal as the end and
 * then reap the child, while WaitForExitUnread watches the process alone. The static methods wait
 * on several sessions with one poll.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/process_signal.h"
#include "tests/support/wait_until.h"

namespace {

// An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal 9.
void TakeExitStatus(int status, ProgramExitSeen& seen) {
    seen.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    seen.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Neither side stays open in the programs started from here, this side not even in its own; writes
// to this side never block, so a program that takes no input cannot hold the driver up.
int OpenTerminal(const PtyOptions& options, int& slave) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    int master = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return master;
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& directory)
    : PtySession(std::vector<std::string>{program}, directory) {}

PtySession::PtySession(const std::string& program, const std::string& directory, TerminalAnswers answers)
    : PtySession(std::vector<std::string>{program}, directory, PtyOptions{.answers = answers}) {}

// The other constructors end here. The first word must be a path, since execve searches no PATH,
// and a relative one starts from `directory`.
PtySession::PtySession(const std::vector<std::string>& command, const std::string& directory, const PtyOptions& options)
    : answers_(options.answers) {
    // With no words, arguments[0] would be the null that ends the list.
    if (command.empty()) throw std::invalid_argument("no program to start");
    // Formed before the fork: the child only calls what is safe there.
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    // The pointers lead into the caller's strings, which live past the exec; the cast only fits
    // execve's signature, which does not change them.
    for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    char* const environment[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LC_ALL=C.UTF-8"),
                                 const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    // Taken before the terminals are opened and the child is forked, so times counted from here
    // include the start.
    started_ = BenchClock::now();
    int slave = -1;
    master_ = OpenTerminal(options, slave);
    int output_slave = slave;
    output_master_ = master_;
    if (options.separate_output) output_master_ = OpenTerminal(options, output_slave);
    // Read before the fork, so these are the settings from before the program could touch them.
    tcgetattr(master_, &initial_settings_);
    child_ = fork();
    if (child_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child_ == 0) {
        // A session of its own with the terminal as its controlling terminal, as a login gives.
        setsid();
        // Statuses 125, 126 and 127 mark a failed controlling terminal, chdir and exec, in that
        // order.
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(125);
        dup2(slave, STDIN_FILENO);
        dup2(output_slave, STDOUT_FILENO);
        dup2(output_slave, STDERR_FILENO);
        // On the open file itself, shared by every descriptor of it, as a parent's change would be.
        if (options.non_blocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
        // An ignored signal stays ignored across exec, so the program gets the default back.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(arguments[0], arguments.data(), environment);
        _exit(127);
    }
    // With a slave still open here, ReadSome would never see the EIO that WaitForExit takes for
    // the end.
    close(slave);
    if (output_slave != slave) close(output_slave);
}

PtySession::~PtySession() {
    if (child_ > 0) {
        // A child not yet reaped keeps its pid, even as a zombie, so the pid cannot have passed to
        // another process.
        SignalOwnProcess(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (output_master_ >= 0 && output_master_ != master_) close(output_master_);
    if (master_ >= 0) close(master_);
}

// Once the child is reaped child_ is -1, which SignalOwnProcess refuses with a test failure.
bool PtySession::Signal(int signal_number) { return static_cast<bool>(SignalOwnProcess(child_, signal_number)); }

// Writes all of `bytes` or throws. The limit is on standing still, not on the whole: each write
// that gets something through starts the wait afresh, so a slow reader can take a long input.
void PtySession::Send(std::string_view bytes) {
    const auto patience = Patient(std::chrono::seconds(5));
    auto give_up = BenchClock::now() + patience;
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            give_up = BenchClock::now() + patience;
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error(std::string("write to the terminal: ") + std::strerror(errno));
        }
        if (BenchClock::now() >= give_up) {
            throw std::runtime_error("timed out: the program took no input for " + std::to_string(patience.count()) +
                                     " ms");
        }
        // Reading meanwhile, so that a program that writes as it reads is never held up by us.
        pollfd fds[2] = {{master_, POLLOUT, 0}, {ReadFrom(), POLLIN, 0}};
        poll(fds, 2, 10);
        // Dropped afterwards, as ReadSome keeps the same bytes in output_.
        std::string read_meanwhile;
        // Any event leads to a read, not POLLIN alone, because a hang-up may come as POLLHUP and
        // it is the read that tells the end.
        if (fds[1].revents != 0 && ReadSome(0, read_meanwhile) < 0) {
            throw std::runtime_error("the program let go of its terminal before taking all its input");
        }
    }
}

// The kernel sends SIGWINCH to the foreground process group if the size really changes. A separate
// output terminal keeps its size.
void PtySession::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
}

termios PtySession::InputSettings() const {
    termios settings{};
    // On Linux a master gives the settings of its slave side, so no slave has to stay open here.
    tcgetattr(master_, &settings);
    return settings;
}

termios PtySession::OutputSettings() const {
    // If the call fails, as after CloseOutput, the zeroed block is what comes back.
    termios settings{};
    tcgetattr(output_master_, &settings);
    return settings;
}

void PtySession::CloseOutput() {
    // With one terminal, closing the output would take the input with it.
    if (output_master_ == master_) return;
    close(output_master_);
    output_master_ = -1;
}

// Closing the master hangs the terminal up: the program, as session leader, gets SIGHUP. Both
// descriptors become -1 so that the destructor does not close them again.
void PtySession::HangUp() {
    if (output_master_ >= 0 && output_master_ != master_) close(output_master_);
    output_master_ = -1;
    if (master_ >= 0) close(master_);
    master_ = -1;
}

// Returns the bytes read, 0 if there were none yet or a signal interrupted, and -1 once the
// terminal is closed. A caller that loops must keep its own deadline, as 0 can come early.
int PtySession::ReadSome(int timeout_ms, std::string& into) {
    pollfd fd{ReadFrom(), POLLIN, 0};
    const int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return 0;
    if (ready <= 0) return 0;
    char buffer[65536];
    const ssize_t n = read(fd.fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    // EIO: every descriptor of the terminal's other side has been closed.
    if (n <= 0) return -1;
    into.append(buffer, static_cast<std::size_t>(n));
    output_.append(buffer, static_cast<std::size_t>(n));
    // Comes after both appends: a reply goes through Send, which may read more output, and that
    // must follow these bytes in output_.
    Answer(buffer, static_cast<std::size_t>(n));
    return static_cast<int>(n);
}

// With `quiet` at 50 ms and bytes at 0, 30 and 70 ms this returns at about 120 ms, with last_byte
// at 70, so the quiet wait stays out of the measurement. If nothing comes, the burst is empty and
// last_byte is the time of the call.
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
    // Done when the timing is over, so that reading /proc adds nothing to it.
    SamplePeakMemory();
    return burst;
}

ProgramExitSeen PtySession::WaitForExit(std::chrono::milliseconds timeout) {
    ProgramExitSeen seen{BenchClock::now(), -1, ""};
    const auto give_up = BenchClock::now() + Patient(timeout);
    for (;;) {
        // Until the very end, for whatever the way out itself takes.
        SamplePeakMemory();
        // The short wait makes a silent program's memory get sampled about once a millisecond.
        const int got = ReadSome(1, seen.bytes);
        if (got < 0) break;
        if (BenchClock::now() > give_up) {
            seen.timed_out = true;
            return seen;
        }
    }
    // Taken before Reap, so a wait for the process itself is not counted.
    seen.closed = BenchClock::now();
    Reap(seen);
    return seen;
}

// Leaves the output in the terminal, so seen.bytes stays empty. As nothing is read, the closing of
// the terminal would go unnoticed, and the process is polled instead.
ProgramExitSeen PtySession::WaitForExitUnread(std::chrono::milliseconds timeout) {
    ProgramExitSeen seen{BenchClock::now(), -1, ""};
    const auto give_up = BenchClock::now() + Patient(timeout);
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
        if (BenchClock::now() > give_up) {
            seen.timed_out = true;
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    seen.closed = BenchClock::now();
    // Forgotten once reaped, since the pid may now be given to another process and the destructor
    // would signal it.
    child_ = -1;
    TakeExitStatus(status, seen);
    return seen;
}

// Blocks without a limit, so it is called once the terminal has closed. An interrupted wait is
// repeated, as EINTR says nothing about the child.
void PtySession::Reap(ProgramExitSeen& seen) {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child_) return;
    child_ = -1;
    TakeExitStatus(status, seen);
}

// Looks only at output read by this call, so text shown earlier has to come again. The pieces are
// joined in `shown`, which finds a text split over two reads.
testing::AssertionResult PtySession::ReadUntilShown(std::string_view text, std::chrono::milliseconds timeout) {
    std::string shown;
    const auto give_up = BenchClock::now() + Patient(timeout);
    const std::string awaited = "the program to show \"" + std::string(text) + "\"";
    while (shown.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - BenchClock::now());
        if (left.count() <= 0) return TimedOut(awaited, timeout);
        if (ReadSome(static_cast<int>(left.count()), shown) < 0) {
            return testing::AssertionFailure() << "the program closed its terminal while awaiting " << awaited;
        }
    }
    return testing::AssertionSuccess();
}

// A byte from any session restarts the quiet time for all of them. Reaching the timeout is no
// error, so a return alone does not prove quiet.
void PtySession::ReadAllUntilQuiet(const std::vector<PtySession*>& sessions, std::chrono::milliseconds quiet,
                                   std::chrono::milliseconds timeout) {
    const auto give_up = BenchClock::now() + timeout;
    auto last_byte = BenchClock::now();
    std::vector<pollfd> fds;
    fds.reserve(sessions.size());
    for (PtySession* session : sessions) fds.push_back({session->ReadFrom(), POLLIN, 0});
    for (;;) {
        const auto now = BenchClock::now();
        if (now >= give_up || now >= last_byte + quiet) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_byte + quiet - now);
        // The cast rounds down, so 0.4 ms left would become 0 and the loop would spin; one more
        // makes poll wait.
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        std::string discarded;
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].revents != 0 && sessions[i]->ReadSome(0, discarded) > 0) last_byte = BenchClock::now();
        }
    }
}

// Result i belongs to session i, whatever order they end in.
std::vector<ProgramExitSeen> PtySession::WaitForExits(const std::vector<PtySession*>& sessions,
                                                      std::chrono::milliseconds timeout) {
    std::vector<ProgramExitSeen> seen(sessions.size(), ProgramExitSeen{BenchClock::now(), -1, ""});
    std::vector<bool> open(sessions.size(), true);
    std::size_t still_open = sessions.size();
    const auto give_up = BenchClock::now() + Patient(timeout);
    while (still_open > 0 && BenchClock::now() < give_up) {
        // Built anew each round without the closed sessions, whose hang-up would wake poll at once
        // every time. `owners` leads back to the session: if the first of three has closed,
        // entries 0 and 1 stand for sessions 1 and 2.
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (!open[i]) continue;
            fds.push_back({sessions[i]->ReadFrom(), POLLIN, 0});
            owners.push_back(i);
        }
        const int ready = poll(fds.data(), fds.size(), 10);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        for (std::size_t k = 0; ready > 0 && k < fds.size(); ++k) {
            if (fds[k].revents == 0) continue;
            const std::size_t i = owners[k];
            if (sessions[i]->ReadSome(0, seen[i].bytes) >= 0) continue;
            seen[i].closed = BenchClock::now();
            sessions[i]->Reap(seen[i]);
            open[i] = false;
            --still_open;
        }
    }
    // Sessions still open here ran out of time; their output so far is kept, but they have not
    // been reaped.
    for (std::size_t i = 0; i < sessions.size(); ++i) seen[i].timed_out = open[i];
    return seen;
}

// VmHWM is the kernel's own record of the highest resident memory, so a peak between two samples
// shows in the next. A zombie has no such line, and then the last value stays.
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

// The state and the parameters outlast the call, so a request cut between two reads is still
// recognised. ESC [ ? u goes through kEscape to kControl, gathers "?", and is acted on at the "u".
void PtySession::Answer(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char byte = bytes[i];
        switch (scan_state_) {
            case ScanState::kText:
                if (byte == '\x1b') scan_state_ = ScanState::kEscape;
                break;
            case ScanState::kEscape:
                scan_state_ = byte == '['      ? ScanState::kControl
                              : byte == '\x1b' ? ScanState::kEscape
                                               : ScanState::kText;
                control_parameters_.clear();
                break;
            case ScanState::kControl:
                // Bytes 0x20 to 0x3f are the inside of a control sequence, and 0x40 to 0x7e end
                // it. Any other byte abandons the sequence, though an ESC starts the next one.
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
    // The leading character is required because a bare "u" sequence restores the cursor in many
    // terminals.
    const bool keyboard =
        final_byte == 'u' && !parameters.empty() &&
        (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '<' || parameters[0] == '=');
    const bool device_attributes = final_byte == 'c' && (parameters.empty() || parameters == "0");
    if (!keyboard && !device_attributes) return;
    // Recorded before answers_ is looked at, so a test can see what was asked even if no reply is
    // sent.
    keyboard_requests_.push_back(parameters + final_byte);
    if (answers_ == TerminalAnswers::kNone) return;
    if (device_attributes) {
        // Sent in every mode but kNone, so a program that asks for the keyboard flags first can
        // tell from this reply alone that the protocol is missing.
        Send("\x1b[?62;c");
        return;
    }
    if (answers_ != TerminalAnswers::kKeyboardProtocol) return;
    // Skips the leading character. ">5u" pushes 5, while "<u" has no number, gives 0, and still
    // pops one entry.
    const int number = std::atoi(parameters.c_str() + 1);
    switch (parameters[0]) {
        case '?': Send("\x1b[?" + std::to_string(KeyboardFlags()) + "u"); break;
        case '>': keyboard_stack_.push_back(number); break;
        case '<':
            // Popping past the bottom leaves every flag off.
            for (int popped = 0; popped < std::max(number, 1) && !keyboard_stack_.empty(); ++popped)
                keyboard_stack_.pop_back();
            break;
        default: break;
    }
}
