#pragma once

// The console device of the line mode on Unix: the form asked one field a line, as plain text
// (line_transcript.h). Keys come from a terminal in raw mode, through the terminal's key decoder;
// or, from a file, a pipe or an Emacs buffer (which shows each answer as typed and sends it whole),
// one answer a line, each put through the field editor as typed keys.

#include <cstdint>
#include <string_view>

#include "console/keys/key_decoder.h"
#include "console/line/line_device.h"
#include "console/line_mode_texts.h"

class LineConsole final : public LineDevice {
public:
    explicit LineConsole(const LineModeTexts& texts) : LineDevice(texts) {}

    // Takes over standard input and output. Standard input must be a terminal unless
    // `answers_from_any_input`. On failure returns false with a one-line reason in `error`.
    bool Open(bool answers_from_any_input, const char*& error);

    void DiscardWaitingKeys() override;

private:
    void Flush() override;
    bool BreakArrived() override;
    bool Typed() const override { return from_terminal_; }
    bool QuitsAtEndOfInput() const override { return lines_shown_; }
    void GiveBack() override;
    void TakeSignals(const ConsoleView& view) override;
    void Suspend(const ConsoleView& view) override;
    // The next byte read, as typed on a terminal or as a character of a line.
    bool DecodeNext() override;
    bool ReadWaiting() override;
    void WaitForInput() override;
    // Reads more input, waiting at most `timeout_ms` (-1: until something comes or a signal).
    // False when nothing came.
    bool ReadMore(int timeout_ms);
    void UpdateColumns();

    int input_fd_ = 0;
    int output_fd_ = 1;
    bool from_terminal_ = false;  // keys from a terminal in raw mode; otherwise answers a line
    bool lines_shown_ = false;    // answers a line from a terminal that shows them as typed
    KeyDecoder decoder_{};        // for a terminal
    std::uint8_t input_[256] = {};
    int input_length_ = 0;
    int input_next_ = 0;
    bool output_lost_ = false;
};
