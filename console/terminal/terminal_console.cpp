#include "console/terminal/terminal_console.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "console/console.h"
#include "console/terminal/raw_mode.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_io.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/terminfo.h"
#include "console/window_fit/window_fit.h"

namespace {

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr std::chrono::milliseconds kEscapeWait{50};
// How long after the keyboard query an Esc that may start its answer waits for the rest (the kitty
// keyboard protocol, "Detection of support": the flags' answer comes before the device attributes').
constexpr std::chrono::milliseconds kKeyboardAnswerWait{300};
// How long after the query the end of the run waits for an answer not yet come, over a slow
// remote link too: one that came later would be typed into the shell.
constexpr std::chrono::milliseconds kKeyboardAnswerLimit{1000};

char crash_reset[128];

// How often a run continued in the background looks whether it has been brought to the front.
constexpr int kForegroundCheckMs = 100;

}  // namespace

bool TerminalConsole::Open(const char*& error) {
    if (!isatty(input_fd_) || !isatty(output_fd_)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    TerminalCaps caps{};
    error = LoadTerminalDescription(output_fd_, caps, decoder_);
    type_refused_ = error != nullptr;
    if (error != nullptr) return false;
    presentation_.SetCaps(caps);
    UpdateSize();

    std::snprintf(crash_reset, sizeof crash_reset, "%s%s%s%s", caps.cursor_colour_reset, caps.exit_attribute_mode,
                  caps.cursor_normal, caps.keypad_local);
    // Until the form shows, a fatal signal leaves the cursor on the next line.
    SetCrashParking("\r\n", 2);
    // The handlers first: a signal that comes once the terminal is raw must find them.
    if (!InstallTerminalSignals(output_fd_, crash_reset) || !EnterRawMode(input_fd_, output_fd_)) {
        LeaveRawMode();
        error = "the terminal cannot be set up";
        return false;
    }
    presentation_.Invalidate();
    ConsoleResetModel(0x07);
    ConsoleAttachDevice(this);
    return true;
}

void TerminalConsole::Enqueue(const ConsoleKey* keys, int count) {
    for (int i = 0; i < count; ++i) {
        if (queue_.Push(keys[i])) bell_pending_ = true;
    }
}

int TerminalConsole::ReadInput(int timeout_ms) {
    // Read even with the queue full: Esc, the break key and Ctrl-Z must still come through.
    std::uint8_t bytes[kReadChunk];
    const int n = ::ReadInput(input_fd_, TerminalSignalWakeFd(), bytes, sizeof bytes, timeout_ms);
    if (n <= 0) return n;
    ConsoleKey keys[kKeyDecoderMaxOutput];
    for (int i = 0; i < n; ++i) {
        Enqueue(keys, decoder_.Feed(bytes[i], keys));
        const char* answer = keyboard_.OnReply(decoder_.TakeReply());
        if (*answer != '\0') {
            QueueKeyboardText(answer);
            Flush();
        }
    }
    if (bell_pending_) {
        // Once for each run of dropped keys.
        bell_pending_ = false;
        const char* bell = presentation_.Caps().bell;
        if (!WriteAll(output_fd_, bell, std::strlen(bell))) output_lost_ = true;
    }
    return n;
}

bool TerminalConsole::AwaitRestOfSequence() {
    // The rest of a sequence comes within the wait; each byte that comes starts the wait again.
    // What may be the start of the answer to the keyboard query waits as long as the answer may.
    auto deadline = std::chrono::steady_clock::now() + kEscapeWait;
    const auto answer_due = keyboard_asked_at_ + kKeyboardAnswerWait;
    if (MayBeKeyboardAnswer() && answer_due > deadline) deadline = answer_due;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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
        if (BreakPending() || end_of_input_) return {ConsoleKeyKind::kBreak, 0};
        if (!queue_.Empty()) {
            // In a window too small for the form keys wait, but Esc, the break key and Ctrl-Z act.
            const std::optional<ConsoleKey> key =
                presentation_.Fits(view_) ? queue_.TakeNext() : queue_.TakeActingAtOnce();
            if (key && key->kind == ConsoleKeyKind::kSuspend) {
                Suspend();
                continue;
            }
            if (key) {
                key_awaited_ = std::exchange(presented_, false);
                return *key;
            }
        }
        // Take whatever is already waiting before showing anything, so a burst costs one update.
        const int got = ReadInput(0);
        if (got < 0) end_of_input_ = true;
        if (got != 0) continue;
        if (decoder_.Waiting()) {
            if (!AwaitRestOfSequence() && !TerminalBreakRequested()) {
                ConsoleKey keys[kKeyDecoderMaxOutput];
                Enqueue(keys, decoder_.Timeout(keys));
            }
            continue;
        }
        decoder_.LineQuiet();
        Present();
        if (output_lost_) continue;
        if (ReadInput(-1) < 0) end_of_input_ = true;
    }
}

bool TerminalConsole::MayBeKeyboardAnswer() const {
    const std::span<const std::uint8_t> pending = decoder_.Pending();
    return keyboard_.AwaitingAnswer() && KeyboardAnswerMayStartWith(pending.data(), static_cast<int>(pending.size()));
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
    presentation_.Output().length = 0;
    presentation_.Leave(view_, 0);
    QueueKeyboardText(keyboard_.Suspend());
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
    QueueKeyboardText(keyboard_.Resume());
    Flush();
    TakeTerminalSignals();
    UpdateSize();
    presentation_.Invalidate();
}

void TerminalConsole::UpdateSize() {
    const WindowSize window = ReadWindowSize(output_fd_);
    const int lines = window.lines > 0 ? window.lines : TerminfoNumber("lines");
    const int columns = window.columns > 0 ? window.columns : TerminfoNumber("cols");
    presentation_.Resize({columns > 0 ? columns : kScreenColumns, lines > 0 ? lines : kScreenRows});
}

void TerminalConsole::Present() {
    presentation_.Output().length = 0;
    // Only a terminal that reads control sequences (ECMA-48 5.4) is asked: another would show the
    // query.
    if (!keyboard_.Asked() && presentation_.Caps().control_sequences) {
        QueueKeyboardText(keyboard_.Start());
        keyboard_asked_at_ = std::chrono::steady_clock::now();
    }
    presentation_.Update(view_);
    Flush();
    presented_ = true;
    // A fatal signal leaves the cursor where the run's own end would.
    const ControlText& parking = presentation_.Parking();
    SetCrashParking(parking.bytes, parking.length);
}

void TerminalConsole::Flush() {
    OutputBuffer& out = presentation_.Output();
    if (!detached_ && !FlushOutput(output_fd_, out)) {
        // What the terminal shows is unknown now; the run ends as at a hang-up.
        presentation_.Invalidate();
        output_lost_ = true;
    }
    out.length = 0;
}

void TerminalConsole::QueueKeyboardText(const char* text) {
    AppendBytes(presentation_.Output(), text, std::strlen(text));
    SetCrashResetPrefix(keyboard_.InForce() ? kKeyboardPop : nullptr);
    decoder_.SetEscapeNeverAlone(keyboard_.InForce());
}

void TerminalConsole::AwaitKeyboardAnswer() {
    const auto limit = keyboard_asked_at_ + kKeyboardAnswerLimit;
    while (keyboard_.AwaitingAnswer() && !end_of_input_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // Keys typed meanwhile go with the answer: the form is done with them.
        queue_.Clear();
        TakeTerminalSignals();
        if (ReadInput(static_cast<int>(left.count())) < 0) end_of_input_ = true;
    }
}

bool TerminalConsole::BreakPending() { return TerminalBreakRequested() || output_lost_; }

void TerminalConsole::DiscardWaitingKeys() {
    queue_.Clear();
    decoder_.Discard();
    if (!detached_) DiscardInput(input_fd_);
}

void TerminalConsole::Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) {
    view_ = view;
    // A run ended in the background leaves the terminal to the shell, which has it as it was.
    if (detached_ || !TerminalInForeground()) return;
    // A terminal that is gone or holds the output up gets nothing more: a write could wait for good.
    if (!output_lost_) ShowFinalScreen(status);
    // Before output processing is back on (termios(3) OPOST with ONLCR), which would turn its CR LF
    // into CR CR LF.
    if (!output_lost_) WriteAll(output_fd_, line_after.data(), line_after.size());
    LeaveRawMode();
    // Input the program has not read is not for the shell: a paste longer than the form would run
    // as commands there.
    DiscardInput(input_fd_);
}

void TerminalConsole::ShowFinalScreen(std::uint8_t status) {
    presentation_.Output().length = 0;
    presentation_.Leave(view_, status);
    QueueKeyboardText(keyboard_.Leave());
    Flush();
    AwaitKeyboardAnswer();
}
