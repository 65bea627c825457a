#pragma once

// The console device on a real Unix terminal: raw keyboard input through the key decoder,
// output through the presenter, and the terminal given back on every way out.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/console_device.h"
#include "console/key_queue.h"
#include "console/keys/key_decoder.h"
#include "console/terminal/keyboard_protocol.h"
#include "console/vt/presentation.h"

class TerminalConsole final : public ConsoleDevice {
public:
    // Takes over standard input and output, which must be a terminal whose description can
    // address the cursor. On failure returns false with a one-line reason in `error`.
    bool Open(const char*& error);
    // After a failed Open: whether it was the terminal's type (unset, dumb, unknown, or one that
    // cannot place the cursor) that ruled the form out, where a terminal was there.
    bool RefusedTerminalType() const { return type_refused_; }

    ConsoleKey WaitForKey(const ConsoleView& view) override;
    bool BreakPending() override;
    bool KeyWasAwaited() const override { return key_awaited_; }
    void DiscardWaitingKeys() override;
    void Bell() override { presentation_.RingBell(); }
    void Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) override;

private:
    // One read of the input brings at most this many keys, all of which fit in the queue's reserve.
    static constexpr int kReadChunk = 256;
    static_assert(kReadChunk * kKeyDecoderMaxOutput <= kKeyQueueReserve);

    void Enqueue(const ConsoleKey* keys, int count);
    // Reads what the terminal has sent, waiting at most `timeout_ms` (-1: until something comes
    // or a signal wakes the wait). Returns the bytes read, or -1 at the end of input.
    int ReadInput(int timeout_ms);
    // Waits for more of an unfinished escape sequence; false when none came in time.
    bool AwaitRestOfSequence();
    // The unfinished sequence may be the start of the answer to the keyboard query, still awaited.
    bool MayBeKeyboardAnswer() const;
    void HandleSignals();
    void Suspend();
    // After a stop: waits for the foreground, then raw again and a full repaint; or, with a break
    // while still in the background, lets go of the terminal.
    void Resume();
    void UpdateSize();
    void Present();
    void Flush();
    // Keyboard protocol bytes, sent with the next Flush; the crash restore and the decoder's
    // reading of Esc follow the flag.
    void QueueKeyboardText(const char* text);
    // The last frame of a run ending with `status`, the cursor parked below it, and the keyboard
    // given back.
    void ShowFinalScreen(std::uint8_t status);
    // At the end, waits a while for an answer still on its way, which the shell would get.
    void AwaitKeyboardAnswer();

    int input_fd_ = 0;   // standard input
    int output_fd_ = 1;  // standard output
    // What the console last handed over to show.
    ConsoleView view_{ScreenCells, 1, 1, 0x07};
    Presentation presentation_{};
    KeyDecoder decoder_{};
    KeyQueue queue_{};
    bool bell_pending_ = false;
    // The screen has been shown since the last key was handed over, and the key after it awaited.
    bool presented_ = false;
    bool key_awaited_ = false;
    bool end_of_input_ = false;
    bool output_lost_ = false;  // a write failed: the terminal has gone
    bool detached_ = false;     // ended in the background: the terminal is not touched again
    bool type_refused_ = false;
    KeyboardProtocol keyboard_{};
    std::chrono::steady_clock::time_point keyboard_asked_at_{};
};
