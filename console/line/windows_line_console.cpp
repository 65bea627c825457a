/*
 * Feeds the line mode from standard input and writes its text to standard output through Win32
 * handles. Console key events become keys directly, while a file or pipe is read in chunks that
 * DecodeNext turns into keys byte by byte; both routes end in pending_. A control handler on
 * another thread shares only an atomic flag and two events with the run. Open must come first, and
 * GiveBack last, since it releases a handler waiting in a closing window.
 */
#include "console/line/windows_line_console.h"

#include <atomic>

#include "console/console.h"

namespace {

// Made and Room check no bounds, so one byte or one key event must never yield more keys than the
// array holds.
static_assert(kAnswerLineMaxKeys <= kPendingKeyCapacity && kMaxKeysPerEvent <= kPendingKeyCapacity);

// Set by the control handler, which Windows runs on a thread of its own.
std::atomic<bool> line_break_requested{false};
// Auto-reset: the wait it ends also clears it, so the break itself is kept in
// line_break_requested.
HANDLE line_wake_event = nullptr;
// Manual-reset: once set it stays set, so a close that comes after GiveBack does not wait at all.
HANDLE line_left_event = nullptr;
// How long a closing window waits for the run to end; Windows allows 5 seconds.
constexpr DWORD kCloseWaitMs = 4000;
constexpr int kDefaultColumns = 80;

BOOL WINAPI OnLineControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:  // typed Ctrl-C is a key in a console; from a file, the break
        case CTRL_BREAK_EVENT:
            line_break_requested = true;
            SetEvent(line_wake_event);
            return TRUE;
        // Windows ends the process once the handler returns from these events, so it holds on
        // until GiveBack or the time limit.
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            line_break_requested = true;
            SetEvent(line_wake_event);
            WaitForSingleObject(line_left_event, kCloseWaitMs);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

bool WindowsLineConsole::Open(const char*& error) {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    // The call fails on a file or a pipe, which tells the two kinds of input apart; on a console
    // it also saves the mode for GiveBack.
    from_console_ = GetConsoleMode(input_, &saved_input_mode_) != FALSE;
    DWORD output_mode = 0;
    output_console_ = GetConsoleMode(output_, &output_mode) != FALSE;
    line_wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    line_left_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (line_wake_event == nullptr || line_left_event == nullptr || !SetConsoleCtrlHandler(OnLineControlEvent, TRUE)) {
        error = "the console cannot be set up";
        return false;
    }
    // Keys one by one, Ctrl-C among them; quick edit as the user has it.
    if (from_console_ &&
        !SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS | (saved_input_mode_ & ENABLE_QUICK_EDIT_MODE))) {
        error = "the console cannot be set up";
        return false;
    }
    lines_.Reset(true);
    UpdateColumns();
    Start();
    return true;
}

void WindowsLineConsole::UpdateColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    const int columns = output_console_ && GetConsoleScreenBufferInfo(output_, &info)
                            ? info.srWindow.Right - info.srWindow.Left + 1
                            : kDefaultColumns;
    transcript_.SetColumns(columns > 0 ? columns : kDefaultColumns);
}

// A short write counts as lost output too. Nothing is written after that, but the buffer is still
// emptied, and BreakArrived reports the loss.
void WindowsLineConsole::Flush() {
    DWORD written = 0;
    if (out_.length > 0 && !output_lost_ &&
        (!WriteFile(output_, out_.bytes, static_cast<DWORD>(out_.length), &written, nullptr) ||
         written != out_.length)) {
        output_lost_ = true;
    }
    out_.length = 0;
}

bool WindowsLineConsole::ReadConsoleKeys() {
    DWORD waiting = 0;
    INPUT_RECORD record{};
    DWORD got = 0;
    // ReadConsoleInputW blocks on an empty queue, so the count is checked first.
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return false;
    if (!ReadConsoleInputW(input_, &record, 1, &got) || got == 0) {
        end_of_input_ = true;
        return false;
    }
    pending_.Clear();
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) UpdateColumns();
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        const KeyEventFields fields{event.bKeyDown != FALSE, event.wRepeatCount, event.wVirtualKeyCode,
                                    static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
        pending_.Made(KeysOfEvent(events_, fields, pending_.Room()));
    }
    // True even when the record made no key, since it was taken from the queue.
    return true;
}

bool WindowsLineConsole::ReadAnswerBytes() {
    DWORD got = 0;
    if (!ReadFile(input_, bytes_, sizeof bytes_, &got, nullptr) || got == 0) {
        end_of_input_ = true;
        return false;
    }
    bytes_length_ = got;
    bytes_next_ = 0;
    return true;
}

bool WindowsLineConsole::DecodeNext() {
    if (bytes_next_ >= bytes_length_) return false;
    // Made replaces whatever still waits, so the keys of the previous byte must have been taken by
    // now.
    pending_.Made(lines_.Feed(bytes_[bytes_next_++], pending_.Room()));
    return true;
}

bool WindowsLineConsole::ReadWaiting() {
    if (!from_console_) {
        // The result is dropped because the end of the input is carried by end_of_input_.
        ReadAnswerBytes();
        return true;
    }
    return ReadConsoleKeys();
}

void WindowsLineConsole::WaitForInput() {
    const HANDLE handles[2] = {line_wake_event, input_};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_FAILED) end_of_input_ = true;
}

bool WindowsLineConsole::BreakArrived() { return line_break_requested || output_lost_; }

void WindowsLineConsole::DiscardWaitingKeys() {
    pending_.Clear();
    // Drops only the chunk already read; what is still in the file or pipe stays there.
    bytes_next_ = bytes_length_;
    if (from_console_) FlushConsoleInputBuffer(input_);
}

void WindowsLineConsole::GiveBack() {
    if (from_console_) {
        // Keys typed past the end are not for the shell.
        FlushConsoleInputBuffer(input_);
        SetConsoleMode(input_, saved_input_mode_);
    }
    // Last, because the process may be ended as soon as the waiting handler returns.
    SetEvent(line_left_event);
}
