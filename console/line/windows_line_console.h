#pragma once

// The console device of the line mode on Windows: the form asked one field a line, as plain text
// (line_transcript.h), in a console window, which screen readers such as NVDA read as it comes,
// or into a file or a pipe. Keys come from the console's key events, or one answer a line from a
// file or a pipe (answer_lines.h).

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "console/line/line_device.h"
#include "console/line_mode_texts.h"
#include "console/windows/key_events.h"

class WindowsLineConsole final : public LineDevice {
public:
    explicit WindowsLineConsole(const LineModeTexts& texts) : LineDevice(texts) {}

    // Takes over standard input and output, each a console, a file or a pipe. On failure returns
    // false with a one-line reason in `error`.
    bool Open(const char*& error);

    void DiscardWaitingKeys() override;

private:
    void Flush() override;
    bool BreakArrived() override;
    bool Typed() const override { return from_console_; }
    void GiveBack() override;
    // No job control here: a suspend key does nothing, as the default Suspend does.
    bool DecodeNext() override;
    bool ReadWaiting() override;
    void WaitForInput() override;
    // Takes the console's waiting key events; false when there were none.
    bool ReadConsoleKeys();
    // Reads more of a file or a pipe; false at its end.
    bool ReadAnswerBytes();
    void UpdateColumns();

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    bool from_console_ = false;  // key events; otherwise answers a line
    bool output_console_ = false;
    DWORD saved_input_mode_ = 0;
    KeyEventDecoder events_{};
    std::uint8_t bytes_[256] = {};  // read from a file or a pipe, not yet taken
    DWORD bytes_length_ = 0;
    DWORD bytes_next_ = 0;
    bool output_lost_ = false;
};
