#include "console/terminal/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/terminal/raw_mode.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/terminal_signals.h"

namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;
// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr std::chrono::milliseconds kEscapeWait{50};
// How long after the keyboard query its answer may still come, over a slow remote link too.
constexpr std::chrono::milliseconds kKeyboardAnswerWait{300};

char crash_reset[128];

constexpr ConsoleKey kEscapeKey{ConsoleKeyKind::Ordinary, kKeyEscape};

// How often a run continued in the background looks whether it has been brought to the front.
constexpr int kForegroundCheckMs = 100;

// False when the terminal has gone (or refuses output for good), or when a break signal comes
// while the terminal holds the output up; every byte is delivered otherwise, also to a terminal
// whose file another process made non-blocking.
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

// The editing keys as the terminal's description names them, besides the forms every terminal sends.
struct TerminfoKey {
    const char* capability;
    std::uint8_t second_code;
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"khome", kKeyHome}, {"kcub1", kKeyLeft},   {"kcuf1", kKeyRight},
    {"kend", kKeyEnd},   {"kich1", kKeyInsert}, {"kdch1", kKeyDelete},
};

}  // namespace

bool TerminalConsole::Open(const char*& error) {
    if (!isatty(kInputFd) || !isatty(kOutputFd)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        error = "the terminal type in $TERM is unknown";
        return false;
    }
    // A terminal type this system has no description for gets one that reads the same control
    // sequences; "dumb" says plainly that the cursor cannot be placed.
    const bool dumb = std::strcmp(term, "dumb") == 0;
    if (dumb || (!LoadTerminfo(kOutputFd) && !LoadTerminfo(kOutputFd, FallbackTerminalType(term)))) {
        error = dumb ? "this terminal type cannot place the cursor" : "the terminal type in $TERM is unknown";
        return false;
    }
    caps_ = ReadTerminalCaps(term);
    if (caps_.cursor_address[0] == '\0') {
        error = "this terminal type cannot place the cursor";
        return false;
    }
    caps_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    UpdateSize();

    KeyDecoderInit(decoder_, caps_.utf8);
    for (const TerminfoKey& key : kTerminfoKeys) {
        const char* sequence = TerminfoString(key.capability);
        if (sequence != nullptr) KeyDecoderAddSequence(decoder_, sequence, key.second_code);
    }
    if (caps_.keypad_forms_are_editing_keys) KeyDecoderReadKeypadFormsAsEditingKeys(decoder_);

    std::snprintf(crash_reset, sizeof crash_reset, "%s%s%s\r\n", caps_.exit_attribute_mode, caps_.cursor_normal,
                  caps_.keypad_local);
    // The handlers first: a signal that comes once the terminal is raw must find them.
    if (!InstallTerminalSignals(kOutputFd, crash_reset) || !EnterRawMode(kInputFd, kOutputFd)) {
        LeaveRawMode();
        error = "the terminal cannot be set up";
        return false;
    }
    InvalidatePresentedScreen(shown_);
    ConsoleResetModel(0x07);
    ConsoleAttachDevice(this);
    return true;
}

void TerminalConsole::Enqueue(const ConsoleKey* keys, int count) {
    for (int i = 0; i < count; ++i) {
        // Esc, the break key and Ctrl-Z have room kept for them, so they act even behind a full queue.
        const bool acts_at_once = keys[i].kind == ConsoleKeyKind::Break || keys[i].kind == ConsoleKeyKind::Suspend ||
                                  keys[i] == kEscapeKey;
        const long waiting = queue_tail_ - queue_head_;
        if (waiting < (acts_at_once ? kQueueSlots : kQueueCapacity)) {
            queue_[queue_tail_++ % kQueueSlots] = keys[i];
            if (!acts_at_once) dropping_keys_ = false;
        } else if (!acts_at_once && !dropping_keys_) {
            dropping_keys_ = true;
            bell_pending_ = true;
        }
    }
}

int TerminalConsole::ReadInput(int timeout_ms) {
    // Read even with the queue full: Esc, the break key and Ctrl-Z must still come through.
    pollfd fds[2] = {{TerminalSignalWakeFd(), POLLIN, 0}, {kInputFd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready <= 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
    std::uint8_t bytes[kReadChunk];
    const ssize_t n = read(kInputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n <= 0) return -1;
    ConsoleKey keys[kKeyDecoderMaxOutput];
    for (ssize_t i = 0; i < n; ++i) {
        Enqueue(keys, KeyDecoderFeed(decoder_, bytes[i], keys));
        const char* answer = KeyboardProtocolOnReply(keyboard_, KeyDecoderTakeReply(decoder_));
        if (*answer != '\0') {
            QueueKeyboardText(answer);
            Flush();
        }
    }
    if (bell_pending_) {
        // Once for each run of dropped keys.
        bell_pending_ = false;
        if (!WriteAll(kOutputFd, caps_.bell, std::strlen(caps_.bell))) output_lost_ = true;
    }
    return static_cast<int>(n);
}

bool TerminalConsole::AwaitRestOfSequence() {
    // The rest of a sequence comes within the wait; each byte that comes starts the wait again.
    const auto deadline = std::chrono::steady_clock::now() + kEscapeWait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || TerminalBreakRequested()) return false;
        const int got = ReadInput(static_cast<int>(left.count()));
        if (got < 0) end_of_input_ = true;
        if (got != 0) return true;
    }
}

ConsoleKey TerminalConsole::WaitForKey(const ConsoleView& view) {
    view_ = view;
    for (;;) {
        HandleSignals();
        if (BreakPending() || end_of_input_) return {ConsoleKeyKind::Break, 0};
        if (!QueueEmpty() && LargeEnough()) {
            const ConsoleKey key = queue_[queue_head_++ % kQueueSlots];
            if (key.kind == ConsoleKeyKind::Suspend) {
                Suspend();
                continue;
            }
            return key;
        }
        if (!QueueEmpty()) {
            // Too small to show the form: keys wait for it, but Esc and the break key still end the run.
            bool suspended = false;
            for (long i = queue_head_; i < queue_tail_ && !suspended; ++i) {
                const ConsoleKey key = queue_[i % kQueueSlots];
                if (key.kind == ConsoleKeyKind::Break || key == kEscapeKey) {
                    queue_head_ = queue_tail_;
                    return key;
                }
                if (key.kind == ConsoleKeyKind::Suspend) {
                    // Ctrl-Z acts at once too; the keys around it keep their order.
                    for (long j = i + 1; j < queue_tail_; ++j) queue_[(j - 1) % kQueueSlots] = queue_[j % kQueueSlots];
                    --queue_tail_;
                    Suspend();
                    suspended = true;
                }
            }
            if (suspended) continue;
        }
        // Take whatever is already waiting before showing anything, so a burst costs one update.
        const int got = ReadInput(0);
        if (got < 0) end_of_input_ = true;
        if (got != 0) continue;
        if (KeyDecoderWaiting(decoder_)) {
            if (!AwaitRestOfSequence() && !TerminalBreakRequested()) {
                ConsoleKey keys[kKeyDecoderMaxOutput];
                Enqueue(keys, KeyDecoderTimeout(decoder_, keys));
            }
            continue;
        }
        KeyDecoderLineQuiet(decoder_);
        Present();
        if (output_lost_) continue;
        if (ReadInput(-1) < 0) end_of_input_ = true;
    }
}


void TerminalConsole::HandleSignals() {
    const TerminalSignalFlags flags = TakeTerminalSignals();
    if (flags.stop_requested) {
        Suspend();
    } else if (flags.continued) {
        // Stopped from outside (SIGSTOP): the screen may have been written over meanwhile.
        Resume();
    } else if (flags.resized) {
        UpdateSize();
    }
}

void TerminalConsole::Suspend() {
    out_.length = 0;
    if (LargeEnough()) PresentScreen(view_.cells, view_.column, view_.row, view_.colours, shown_, caps_, out_);
    PresentLeave(shown_, caps_, ParkingRow(), out_);
    QueueKeyboardText(KeyboardProtocolSuspend(keyboard_));
    Flush();
    LeaveRawMode();
    StopProcessForJobControl();
    Resume();
}

void TerminalConsole::Resume() {
    // Continued in the background (bg, or kill, which continues a stopped job to deliver its
    // signal): the terminal belongs to the shell, and touching it would stop the run again.
    while (!TerminalInForeground()) {
        if (TerminalBreakRequested()) {
            // Its settings were given back at the stop: end without a word to it.
            detached_ = true;
            return;
        }
        AwaitTerminalSignal(kForegroundCheckMs);
        if (TakeTerminalSignals().stop_requested) StopProcessForJobControl();
    }
    // In front again: raw, and everything repainted, since the shell has used the screen.
    ReenterRawMode();
    QueueKeyboardText(KeyboardProtocolResume(keyboard_));
    Flush();
    TakeTerminalSignals();
    UpdateSize();
    InvalidatePresentedScreen(shown_);
    message_shown_ = false;
}

void TerminalConsole::UpdateSize() {
    winsize size{};
    const bool known = ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
    const int lines = known ? size.ws_row : TerminfoNumber("lines");
    const int columns = known ? size.ws_col : TerminfoNumber("cols");
    if (lines != caps_.lines || columns != caps_.columns) {
        // A resized terminal reflows or clears what it showed: repaint it all.
        InvalidatePresentedScreen(shown_);
        message_shown_ = false;
    }
    caps_.lines = lines > 0 ? lines : kScreenRows;
    caps_.columns = columns > 0 ? columns : kScreenColumns;
}

bool TerminalConsole::LargeEnough() const { return caps_.lines >= RowsNeeded() && caps_.columns >= kScreenColumns; }

int TerminalConsole::RowsNeeded() const {
    const int row = view_.row > ParkingRow() ? view_.row : ParkingRow();
    return row < kScreenRows ? row : kScreenRows;
}

void TerminalConsole::Present() {
    out_.length = 0;
    if (!keyboard_.asked) {
        QueueKeyboardText(KeyboardProtocolStart(keyboard_));
        keyboard_answer_due_ = std::chrono::steady_clock::now() + kKeyboardAnswerWait;
    }
    if (LargeEnough()) {
        message_shown_ = false;
        PresentScreen(view_.cells, view_.column, view_.row, view_.colours, shown_, caps_, out_);
    } else if (!message_shown_) {
        // Broken only at plain spaces (the others are no-break spaces), so that the sizes and the
        // way out stay whole; where the full request needs more rows than there are, a short one.
        char message[160];
        std::snprintf(message, sizeof message,
                      "Please make this window at least %d\u00a0x\u00a0%d (it\u00a0is\u00a0%d\u00a0x\u00a0%d\u00a0now); "
                      "Esc\u00a0quits.",
                      kScreenColumns, RowsNeeded(), caps_.columns, caps_.lines);
        if (MessageRows(caps_, message) > caps_.lines) {
            std::snprintf(message, sizeof message, "Need %d\u00a0x\u00a0%d, not %d\u00a0x\u00a0%d. Esc\u00a0quits.",
                          kScreenColumns, RowsNeeded(), caps_.columns, caps_.lines);
        }
        PresentMessage(shown_, caps_, message, out_);
        message_shown_ = true;
    }
    for (; bells_to_ring_ > 0; --bells_to_ring_) AppendBytes(out_, caps_.bell, std::strlen(caps_.bell));
    Flush();
}

void TerminalConsole::Flush() {
    if (!detached_ && !WriteAll(kOutputFd, out_.bytes, out_.length)) {
        // What the terminal shows is unknown now; the run ends as at a hang-up.
        InvalidatePresentedScreen(shown_);
        output_lost_ = true;
    }
    out_.length = 0;
}

int TerminalConsole::ParkingRow() const {
    // Below the last row that shows anything, so the shell's prompt never covers an answer.
    for (int row = kScreenRows; row >= 1; --row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::uint8_t character = view_.cells[ScreenCellIndex(column, row)].character;
            if (character != ' ' && character != 0 && character != 0xFF) return row + 1;
        }
    }
    return 1;
}

void TerminalConsole::QueueKeyboardText(const char* text) {
    AppendBytes(out_, text, std::strlen(text));
    SetCrashResetPrefix(keyboard_.pushed ? kKeyboardPop : nullptr);
}

void TerminalConsole::AwaitKeyboardAnswer() {
    while (KeyboardProtocolAwaitingAnswer(keyboard_) && !end_of_input_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(keyboard_answer_due_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // Keys typed meanwhile go with the answer: the form is done with them.
        queue_head_ = queue_tail_;
        TakeTerminalSignals();
        if (ReadInput(static_cast<int>(left.count())) < 0) end_of_input_ = true;
    }
}

bool TerminalConsole::BreakPending() { return TerminalBreakRequested() || output_lost_; }

void TerminalConsole::DiscardWaitingKeys() {
    queue_head_ = queue_tail_;
    KeyDecoderDiscard(decoder_);
    if (!detached_) tcflush(kInputFd, TCIFLUSH);
}

void TerminalConsole::Leave(std::uint8_t, const ConsoleView& view, std::string_view line_after) {
    view_ = view;
    // A run ended in the background leaves the terminal to the shell, which has it as it was.
    if (detached_ || !TerminalInForeground()) return;
    out_.length = 0;
    // A terminal that is gone or holds the output up gets nothing more: a write could wait for good.
    if (output_lost_) {
        LeaveRawMode();
        return;
    }
    if (LargeEnough()) {
        PresentScreen(view_.cells, view_.column, view_.row, view_.colours, shown_, caps_, out_);
    } else {
        PresentMessage(shown_, caps_, "", out_);
    }
    const int row = LargeEnough() ? ParkingRow() : 1;
    PresentLeave(shown_, caps_, row <= caps_.lines ? row : caps_.lines, out_);
    // With no row left below the form, the terminal scrolls one up to make one.
    if (row > caps_.lines) {
        out_.bytes[out_.length++] = '\r';
        out_.bytes[out_.length++] = '\n';
    }
    QueueKeyboardText(KeyboardProtocolLeave(keyboard_));
    Flush();
    AwaitKeyboardAnswer();
    LeaveRawMode();
    if (!output_lost_) WriteAll(kOutputFd, line_after.data(), line_after.size());
}
