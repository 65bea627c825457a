#include "console/windows/windows_console.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/window_fit/message_layout.h"
#include "console/windows/vt_caps.h"

namespace {

// Set by the control handler, which Windows runs on a thread of its own.
std::atomic<bool> break_requested{false};
// Ctrl-C typed where the console hands it over as CTRL_C_EVENT even with processed input off
// (wine 8.0, whose terminal keeps its signal keys; Windows then puts it in the input, by
// SetConsoleMode's ENABLE_PROCESSED_INPUT): keys still to be queued.
std::atomic<int> ctrl_c_typed{0};
// The window is closing, or the user logging off: no one is left to press a key.
std::atomic<bool> closing{false};
HANDLE wake_event = nullptr;
HANDLE left_event = nullptr;
// How long a closing window waits for the console to be given back; Windows allows 5 seconds
// (Microsoft's HandlerRoutine page: the time-out for CTRL_CLOSE_EVENT).
constexpr DWORD kCloseWaitMs = 4000;
constexpr DWORD kBellFrequencyHz = 800;
constexpr DWORD kBellMs = 100;
constexpr DWORD kSizeCheckMs = 250;
constexpr std::uint32_t kCtrlCCode = 3;

BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            // Processed input is off, so this is Ctrl-C typed (or sent) as a key, code 3.
            ++ctrl_c_typed;
            SetEvent(wake_event);
            return TRUE;
        case CTRL_BREAK_EVENT:
            break_requested = true;
            SetEvent(wake_event);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends when this returns: the run gets the time to end on its own first.
            closing = true;
            break_requested = true;
            SetEvent(wake_event);
            WaitForSingleObject(left_event, kCloseWaitMs);
            return TRUE;
        default: return FALSE;
    }
}

// The current colours: those of the cell under the cursor at the start, without the blink bit
// (the console's BACKGROUND_INTENSITY), unless they would hide the text; the console's own
// writing colours where the cell cannot be read.
TextAttribute StartingColours(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info) {
    WORD attributes = info.wAttributes;
    DWORD read = 0;
    WORD under_cursor = 0;
    if (ReadConsoleOutputAttribute(output, &under_cursor, 1, info.dwCursorPosition, &read) && read == 1) {
        attributes = under_cursor;
    }
    const TextAttribute colours = static_cast<TextAttribute>(attributes & 0x7F);
    return (colours & 0x0F) == ((colours >> 4) & 0x07) ? TextAttribute{0x07} : colours;
}

wchar_t wide_output[sizeof(OutputBuffer::bytes)];

// The request for a larger window as rows of UTF-16 text, for the cell writes.
constexpr int kMessageRowsShown = kScreenRows;
struct MessageRowsText {
    wchar_t text[kMessageRowsShown][kScreenColumns * 2];
    int lengths[kMessageRowsShown];
};

void PutMessageCharacterInto(void* context, int row, int, const char* character, int length) {
    MessageRowsText& rows = *static_cast<MessageRowsText*>(context);
    if (row >= kMessageRowsShown) return;
    int& used = rows.lengths[row];
    const int room = kScreenColumns * 2 - used;
    if (room < 2) return;
    used += MultiByteToWideChar(CP_UTF8, 0, character, length, rows.text[row] + used, room);
}

// A console that accepts the mode may still show the sequences' characters in its own buffer
// (wine 8.0's on a Unix terminal passes them on but counts them as text, wrapping lines early). One
// that reads them leaves the cursor where it is over a sequence that moves nothing.
bool InterpretsSequences(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    CONSOLE_SCREEN_BUFFER_INFO after{};
    DWORD written = 0;
    if (!GetConsoleScreenBufferInfo(output, &before) || !WriteConsoleW(output, L"\x1b[0m", 4, &written, nullptr) ||
        !GetConsoleScreenBufferInfo(output, &after)) {
        return false;
    }
    if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
        after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
        return true;
    }
    SetConsoleCursorPosition(output, before.dwCursorPosition);
    return false;
}

// Alone on its console, and that console a window on the screen: started by itself (from
// Explorer, or `start`), so the window closes when the program ends. A console shared with a
// shell, or one without a visible window (a pseudo console over ssh, whose window is a hidden
// stand-in, microsoft/terminal issue 12570; wine 8.0's in a Unix terminal, which the terminal
// outlives), is not.
bool HasAWindowOfItsOwn() {
    DWORD processes[2];
    const HWND window = GetConsoleWindow();
    return GetConsoleProcessList(processes, 2) == 1 && window != nullptr && IsWindowVisible(window);
}

}  // namespace

bool WindowsConsole::Open(const char*& error, bool allow_virtual_terminal) {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleMode(input_, &saved_input_mode_) || !GetConsoleMode(output_, &saved_output_mode_) ||
        !GetConsoleScreenBufferInfo(output_, &info)) {
        error = "standard input and output must be a console";
        return false;
    }
    saved_attributes_ = info.wAttributes;
    // Before anything is written: the probe for sequences below may write over that cell.
    const TextAttribute current_colours = StartingColours(output_, info);
    own_window_ = HasAWindowOfItsOwn();
    saved_input_code_page_ = GetConsoleCP();
    saved_output_code_page_ = GetConsoleOutputCP();
    GetConsoleCursorInfo(output_, &saved_cursor_);
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    left_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_event == nullptr || left_event == nullptr || !SetConsoleCtrlHandler(OnControlEvent, TRUE)) {
        error = "the console cannot be set up";
        return false;
    }
    // Keys one by one, Ctrl-C among them, and the resizes; quick edit as the user has it.
    const DWORD input_mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (saved_input_mode_ & ENABLE_QUICK_EDIT_MODE);
    if (!SetConsoleMode(input_, input_mode)) {
        error = "the console cannot be set up";
        return false;
    }
    const DWORD vt_mode = saved_output_mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    path_ = ConsoleOutputPath::kCellWrites;
    if (allow_virtual_terminal && SetConsoleMode(output_, vt_mode)) {
        if (InterpretsSequences(output_)) {
            path_ = ConsoleOutputPath::kVirtualTerminal;
        } else {
            SetConsoleMode(output_, saved_output_mode_);
        }
    }
    presentation_.SetCaps(VirtualTerminalCaps(kScreenColumns, kScreenRows));
    UpdateSize();
    ConsoleResetModel(current_colours);
    ConsoleAttachDevice(this);
    return true;
}

bool WindowsConsole::ReadWaitingInput() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
        input_lost_ = true;
        return false;
    }
    if (waiting == 0) return false;
    INPUT_RECORD records[128];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, waiting < 128 ? waiting : 128, &got)) {
        input_lost_ = true;
        return false;
    }
    for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
            UpdateSize();
        } else if (records[i].EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
            const KeyEventFields fields{event.bKeyDown != FALSE, event.wRepeatCount, event.wVirtualKeyCode,
                                        static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState};
            ConsoleKey keys[kMaxKeysPerEvent];
            const int count = KeysOfEvent(decoder_, fields, keys);
            for (int k = 0; k < count; ++k) {
                if (keys_.Push(keys[k])) Bell();  // once for each run of dropped keys
            }
        }
    }
    return got > 0;
}

ConsoleKey WindowsConsole::WaitForKey(const ConsoleView& view) {
    view_ = view;
    for (;;) {
        if (BreakPending()) return {ConsoleKeyKind::kBreak, 0};
        // Too small to show the form: keys wait for it, but Esc and the break still end the run.
        // Ctrl-Z is an ordinary key here (26), with no job control to hand it to.
        const std::optional<ConsoleKey> key = presentation_.Fits(view_) ? keys_.TakeNext() : keys_.TakeActingAtOnce();
        if (key) {
            key_awaited_ = std::exchange(presented_, false);
            return *key;
        }
        // Whatever is already waiting first, so that a burst costs one update.
        if (ReadWaitingInput()) continue;
        if (QueueTypedCtrlC()) continue;
        if (input_lost_) continue;
        Present();
        presented_ = true;
        // A console may resize its window without a size event (only the window's rectangle
        // changes; WINDOW_BUFFER_SIZE_RECORD is the buffer's): it is looked at again now and then
        // while no key comes.
        const HANDLE handles[2] = {wake_event, input_};
        for (;;) {
            const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, kSizeCheckMs);
            if (woken == WAIT_FAILED) input_lost_ = true;
            if (woken != WAIT_TIMEOUT || UpdateSize()) break;
        }
    }
}

bool WindowsConsole::QueueTypedCtrlC() {
    const int typed = ctrl_c_typed.exchange(0);
    for (int i = 0; i < typed; ++i) {
        if (keys_.Push({ConsoleKeyKind::kOrdinary, kCtrlCCode})) Bell();
    }
    return typed > 0;
}

bool WindowsConsole::BreakPending() { return break_requested || input_lost_; }

void WindowsConsole::DiscardWaitingKeys() {
    keys_.Clear();
    decoder_ = {};
    FlushConsoleInputBuffer(input_);
}

bool WindowsConsole::UpdateSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
    const COORD origin{info.srWindow.Left, info.srWindow.Top};
    const bool moved = origin.X != window_origin_.X || origin.Y != window_origin_.Y;
    window_origin_ = origin;
    const bool resized =
        presentation_.Resize({columns > 0 ? columns : kScreenColumns, lines > 0 ? lines : kScreenRows});
    if (!resized && !moved) return false;
    // A resized window may have reflowed or scrolled what it showed: repaint it all.
    presentation_.Invalidate();
    legacy_shown_.valid = false;
    request_shown_ = false;
    return true;
}

void WindowsConsole::Bell() {
    if (path_ == ConsoleOutputPath::kVirtualTerminal) {
        // The console sounds it, or passes it on to the terminal it runs in (an ssh client's).
        presentation_.RingBell();
    } else {
        // An older console's text path is no sure way: wine 8.0's drops the BEL. Beep sounds on
        // Windows and reaches the Unix terminal under wine.
        ++beeps_due_;
    }
}

void WindowsConsole::Present() {
    if (path_ == ConsoleOutputPath::kVirtualTerminal) {
        presentation_.Update(view_);
        Flush();
        return;
    }
    if (!presentation_.Fits(view_)) {
        if (!request_shown_) PresentSizeRequest();
        request_shown_ = true;
    } else {
        if (request_shown_) legacy_shown_.valid = false;
        request_shown_ = false;
        PresentCells();
    }
    for (; beeps_due_ > 0; --beeps_due_) Beep(kBellFrequencyHz, kBellMs);
}

void WindowsConsole::PresentCells() {
    static LegacyCell cells[kScreenCellCount];
    const WindowSize window = presentation_.Window();
    const LegacyWrite write = PlanLegacyWrite(view_.cells, window.columns, window.lines, legacy_shown_, cells);
    if (write.Rows() > 0) {
        SMALL_RECT area{window_origin_.X, static_cast<SHORT>(window_origin_.Y + write.first_row - 1),
                        static_cast<SHORT>(window_origin_.X + write.columns - 1),
                        static_cast<SHORT>(window_origin_.Y + write.last_row - 1)};
        static_assert(sizeof(LegacyCell) == sizeof(CHAR_INFO));
        WriteConsoleOutputW(output_, reinterpret_cast<const CHAR_INFO*>(cells),
                            COORD{static_cast<SHORT>(write.columns), static_cast<SHORT>(write.Rows())}, COORD{0, 0},
                            &area);
    }
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(window_origin_.X + view_.column - 1),
                                            static_cast<SHORT>(window_origin_.Y + view_.row - 1)});
}

void WindowsConsole::PresentSizeRequest() {
    // The whole window blank in the console's own colours, the request from its top left, laid
    // out as on every device.
    const WindowSize window = presentation_.Window();
    const SizeRequest request = FittingSizeRequest(view_, window, window.columns);
    BlankWindow();
    MessageRowsText rows{};
    LayOutMessage(request.text, window.columns, PutMessageCharacterInto, &rows);
    for (int row = 0; row < window.lines && row < kMessageRowsShown; ++row) {
        if (rows.lengths[row] == 0) continue;
        DWORD done = 0;
        WriteConsoleOutputCharacterW(output_, rows.text[row], static_cast<DWORD>(rows.lengths[row]),
                                     COORD{window_origin_.X, static_cast<SHORT>(window_origin_.Y + row)}, &done);
    }
    legacy_shown_.valid = false;
}

void WindowsConsole::BlankWindow() {
    const WindowSize window = presentation_.Window();
    const DWORD cells = static_cast<DWORD>(window.columns) * static_cast<DWORD>(window.lines);
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', cells, window_origin_, &done);
    FillConsoleOutputAttribute(output_, saved_attributes_, cells, window_origin_, &done);
}

void WindowsConsole::Flush() {
    OutputBuffer& out = presentation_.Output();
    if (out.length == 0) return;
    const int wide = MultiByteToWideChar(CP_UTF8, 0, out.bytes, static_cast<int>(out.length), wide_output,
                                         static_cast<int>(sizeof wide_output / sizeof wide_output[0]));
    for (int sent = 0; sent < wide;) {
        DWORD written = 0;
        if (!WriteConsoleW(output_, wide_output + sent, static_cast<DWORD>(wide - sent), &written, nullptr) ||
            written == 0) {
            presentation_.Invalidate();
            break;
        }
        sent += static_cast<int>(written);
    }
    out.length = 0;
}

void WindowsConsole::Restore() {
    if (restored_) return;
    restored_ = true;
    SetConsoleMode(input_, saved_input_mode_);
    SetConsoleMode(output_, saved_output_mode_);
    SetConsoleCP(saved_input_code_page_);
    SetConsoleOutputCP(saved_output_code_page_);
    SetConsoleTextAttribute(output_, saved_attributes_);
    SetConsoleCursorInfo(output_, &saved_cursor_);
}

void WindowsConsole::Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) {
    view_ = view;
    if (path_ == ConsoleOutputPath::kVirtualTerminal) {
        presentation_.Leave(view_, status);
        Flush();
    } else {
        const bool fits = presentation_.Fits(view_);
        const char* ending = SmallWindowEnding(status);
        const int row = fits ? ParkingRow(view_.cells) : *ending == '\0' ? 1 : 2;
        const int lines = presentation_.Window().lines;
        if (fits) {
            PresentCells();
        } else {
            BlankWindow();  // the request goes, so the shell starts on a clean window
            wchar_t wide_ending[8];
            DWORD length = 0;
            for (; ending[length] != '\0' && length < 8; ++length)
                wide_ending[length] = static_cast<unsigned char>(ending[length]);
            DWORD done = 0;
            WriteConsoleOutputCharacterW(output_, wide_ending, length, window_origin_, &done);
        }
        SetConsoleCursorPosition(
            output_, COORD{window_origin_.X, static_cast<SHORT>(window_origin_.Y + (row <= lines ? row : lines) - 1)});
        // With no row left below the form, the console scrolls one up to make one.
        if (row > lines) WriteConsoleW(output_, L"\r\n", 2, nullptr, nullptr);
    }
    Restore();
    SetEvent(left_event);
    const bool waits_for_a_key = own_window_ && !closing && !input_lost_;
    // Before the error line of a failed save, so that its plain sentence comes first.
    if (waits_for_a_key) ShowOutcome();
    if (!line_after.empty()) std::fwrite(line_after.data(), 1, line_after.size(), stdout);
    std::fflush(stdout);
    if (waits_for_a_key) WaitForAKeyToClose();
}

void WindowsConsole::Announce(std::string_view sentence, const ConsoleView& /*view*/) {
    announced_length_ = sentence.size() < sizeof announced_ ? sentence.size() : sizeof announced_;
    std::memcpy(announced_, sentence.data(), announced_length_);
}

void WindowsConsole::ShowOutcome() {
    if (announced_length_ == 0) {
        std::fputs("Nothing was saved.\r\n", stdout);
    } else {
        std::fwrite(announced_, 1, announced_length_, stdout);
        std::fputs("\r\n", stdout);
    }
}

void WindowsConsole::WaitForAKeyToClose() {
    std::fputs("Press a key to close this window.", stdout);
    std::fflush(stdout);
    FlushConsoleInputBuffer(input_);
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, &record, 1, &got) || got == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
}
