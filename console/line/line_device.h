#pragma once

// What every line-mode device does alike around its transcript: the wait for a key, naming the
// field the cursor has entered, the keys waiting, the bell, the status lines, the break and the
// last lines. Each device brings its own input, output and giving back.

#include <cstdint>
#include <string_view>

#include "console/console_device.h"
#include "console/line/answer_lines.h"
#include "console/line/key_outcome.h"
#include "console/line/line_transcript.h"
#include "console/line/pending_keys.h"
#include "console/line_mode_texts.h"

class LineDevice : public ConsoleDevice {
public:
    explicit LineDevice(const LineModeTexts& texts) : transcript_(texts) {}

    // Takes the keys already waiting, then the input already read, then what more is waiting to be
    // read; with none of them left, shows the answer line as it stands and waits for input.
    ConsoleKey WaitForKey(const ConsoleView& view) final;
    bool BreakPending() final;
    void Bell() final;
    void Announce(std::string_view sentence, const ConsoleView& view) final;
    void Leave(std::uint8_t status, const ConsoleView& view, std::string_view line_after) final;

protected:
    // Sends what the transcript has appended, in one write.
    virtual void Flush() = 0;
    // A break signal or event has come, or the output has gone.
    virtual bool BreakArrived() = 0;
    // Keys come from a terminal or a console, not one answer a line.
    virtual bool Typed() const = 0;
    // The answers come a line at a time from a person at a terminal that shows them (an Emacs
    // buffer), whose end of input is the quit key.
    virtual bool QuitsAtEndOfInput() const { return false; }
    // The terminal or console as it was, with the keys typed past the end dropped.
    virtual void GiveBack() = 0;

    // The device's input, as the wait takes it. First at each turn, what signals asked for (a
    // stop, a resize).
    virtual void TakeSignals(const ConsoleView& /*view*/) {}
    // A job-control stop, where there is job control.
    virtual void Suspend(const ConsoleView& /*view*/) {}
    // Turns the next byte or event already read into keys; false when none is left.
    virtual bool DecodeNext() = 0;
    // Reads what is waiting to be read, without waiting for more (but for the rest of a sequence
    // begun); false when nothing changed.
    virtual bool ReadWaiting() = 0;
    // Waits until there is input, a signal, or the end of the input.
    virtual void WaitForInput() = 0;

    // Once the device is set up: the console attached to it, and the opening said.
    void Start();
    // At each wait, first: the field the cursor has just entered is named, keys waiting or not.
    void NameField(const ConsoleView& view);
    // The next key waiting, if any, for the form that shows `view` (a typed Ctrl-D as Del, or on
    // an empty answer as Esc); a break key is noted.
    bool TakeKey(ConsoleKey& key, const ConsoleView& view);
    // A whole key came that stands for nothing here (Up, Down, a function key): it is refused.
    void KeyIgnored();
    // At the end of the input: true once, with the last line's Enter waiting if it lacked its line
    // end (or the quit key, see QuitsAtEndOfInput); after that false, and the end of the answers is
    // noted. The end of a terminal's input is noted as a break.
    bool TakeEndOfInput();

    LineTranscript transcript_;
    LineOutput out_{};
    PendingKeys pending_{};
    AnswerLines lines_{};  // for answers a line
    bool end_of_input_ = false;

private:
    KeyOutcome outcome_{};
    bool input_ended_ = false;
};
