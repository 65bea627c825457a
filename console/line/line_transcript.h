#pragma once

// The line mode's output, worked out from what the console shows: the form asked one field a
// line, each named as it is entered, and its answer line kept up to date with CR, BS and spaces
// alone, so that it reads the same on a terminal, a braille display, a dumb terminal and in a
// file. No terminal and no clock: the device sends what this appends.

#include <cstddef>
#include <string_view>

#include "console/console_device.h"
#include "console/line_mode_texts.h"

// What goes out with the next write.
struct LineOutput {
    char bytes[16384];
    std::size_t length = 0;
};

void AppendText(LineOutput& out, std::string_view text);

class LineTranscript {
public:
    explicit LineTranscript(const LineModeTexts& texts) : texts_(texts) {}

    // The window's width, for the prompts and answers that follow: each answer stands beside its
    // label, scrolled sideways where it is wider than the room left, and on a line of its own
    // below it only where the window is too narrow for both.
    void SetColumns(int columns);
    // The terminal shows each answer as it is typed and ends its line itself (an Emacs buffer): the
    // answer is written again only where the field took less than was typed, and each line ends
    // in LF alone, which the terminal turns into its own line end.
    void SetAnswersShown(bool shown) {
        answers_shown_ = shown;
        line_end_ = shown ? "\n" : "\r\n";
    }
    void Open(LineOutput& out);
    // Follows `view`: the prompt of a field the cursor has just entered (after the last field's
    // answer, whole); with `redraw`, the answer line as the field now shows it.
    void Show(const ConsoleView& view, bool redraw, LineOutput& out);
    // Whether the answer of the field the cursor is in is empty.
    bool AnswerEmpty(const ConsoleView& view) const;
    // A key was refused or did nothing: the bell where it is heard (`audible`), and the answer
    // line says so beside the answer until a key is taken, since a bell alone is not heard
    // everywhere.
    void Refused(bool audible, LineOutput& out);
    // A key was taken: the notice of a refusal goes.
    void Taken() { refused_ = false; }
    // A status line: ends the field being asked with its answer whole, then says `sentence`.
    void Announce(std::string_view sentence, const ConsoleView& view, LineOutput& out);
    // The run is ending by the break key, a break signal or the end of input.
    void NoteBreak() { broke_ = true; }
    // The run is ending because the answers from a file or a pipe ended: the last lines say so.
    void NoteEndOfAnswers();
    bool Broke() const { return broke_; }
    // The last lines: after a break "^C" behind the answer and the closing line; after the end of
    // the answers, before which question they ended and the closing line; without a record
    // and without a status line, the answer as it stands and the closing line; then `line_after`.
    void Close(const ConsoleView& view, std::string_view line_after, LineOutput& out);
    // After the terminal was used by others (a stop): the prompt and the answer again, afresh.
    void Repeat(const ConsoleView& view, LineOutput& out);

private:
    static constexpr int kLineCapacity = 256;

    const FieldPrompt* FieldAt(const ConsoleView& view) const;
    void Begin(LineOutput& out);
    // Shows the answer with the cursor after character `cursor`, or, `final`, after the answer and
    // any notice beside it.
    void Redraw(const ConsoleView& view, int cursor, bool final, LineOutput& out);
    void MoveTo(const char* line, int column, LineOutput& out);
    void Finish(const ConsoleView& view, LineOutput& out);
    void AppendWrapped(std::string_view text, LineOutput& out) const;

    const LineModeTexts& texts_;
    int columns_ = 80;
    const FieldPrompt* field_ = nullptr;
    int start_ = 0;                   // the column where the answer starts on its line (0: a line of its own)
    int offset_ = 0;                  // the first character shown, when the answer is wider than its line
    char shown_[kLineCapacity] = {};  // what the answer line shows, from `start_` on
    int shown_length_ = 0;
    int shown_cursor_ = 0;
    bool refused_ = false;
    bool announced_ = false;
    bool broke_ = false;
    bool answers_ended_ = false;
    bool answers_shown_ = false;
    std::string_view line_end_ = "\r\n";
};
