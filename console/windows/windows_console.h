#pragma once

// The console device on a Windows console: key events from ReadConsoleInputW, output through
// the terminal presenter where the console takes virtual-terminal sequences and straight into
// its cells where it does not; the console given back on every way out.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/console_device.h"
#include "console/key_queue.h"
#include "console/vt/presentation.h"
#include "console/windows/key_events.h"
#include "console/windows/legacy_cells.h"

enum class ConsoleOutputPath : std::uint8_t {
    kVirtualTerminal,  // sequences through the presenter
    kCellWrites,       // WriteConsoleOutputW and SetConsoleCursorPosition
};

class WindowsConsole final : public ConsoleDevice {
public:
    // Takes over the console of standard input and output. `allow_virtual_terminal` false keeps
    // to the cell writes even where sequences would be taken. On failure returns false with a
    // one-line reason in `error`.
    bool Open(const char*& error, bool allow_virtual_terminal = true);
    ConsoleOutputPath OutputPath() const { return path_; }
    ConsoleKey WaitForKey(const ConsoleView& view) override;
    bool BreakPending() override;
    bool KeyWasAwaited() const override { return key_awaited_; }
    void DiscardWaitingKeys() override;
    void Bell() override;
    // Where the console is a window of the program's own (started by itself, as from Explorer),
    // the run ends with the sentence announced last, which says what became of the application
    // ("Nothing was saved." when none was), and the window waits for a key before it closes.
    void Announce(std::string_view sentence, const ConsoleView& view) override;
    void Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) override;

private:
    // Takes every input event already waiting; false when there was none.
    bool ReadWaitingInput();
    // Queues the Ctrl-C keys the control handler has seen; false when there were none.
    bool QueueTypedCtrlC();
    // Reads the window's size and place; true when they changed, which repaints everything.
    bool UpdateSize();
    void Present();
    // Without sequences: the form written into the window's cells, or the size request.
    void PresentCells();
    void PresentSizeRequest();
    // Every cell of the window a space in the console's own colours.
    void BlankWindow();
    // Sends the presentation's bytes, UTF-8, to the console as UTF-16.
    void Flush();
    void Restore();
    void ShowOutcome();
    void WaitForAKeyToClose();

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    DWORD saved_input_mode_ = 0;
    DWORD saved_output_mode_ = 0;
    UINT saved_input_code_page_ = 0;
    UINT saved_output_code_page_ = 0;
    WORD saved_attributes_ = 0x07;
    CONSOLE_CURSOR_INFO saved_cursor_{};
    bool restored_ = false;
    bool own_window_ = false;
    char announced_[320] = {};  // the last sentence announced, for a window of the program's own
    std::size_t announced_length_ = 0;

    ConsoleOutputPath path_ = ConsoleOutputPath::kVirtualTerminal;
    ConsoleView view_{ScreenCells, 1, 1, 0x07};
    COORD window_origin_{0, 0};
    Presentation presentation_{};  // the size of the window, and the sequences where they are taken
    LegacyScreen legacy_shown_{};  // the cell writes'
    bool request_shown_ = false;
    // The window has been shown since the last key was handed over, and the key after it awaited.
    bool presented_ = false;
    bool key_awaited_ = false;
    int beeps_due_ = 0;  // the cell writes' bells, sounded after the next output
    KeyEventDecoder decoder_{};
    KeyQueue keys_{};
    bool input_lost_ = false;
};
