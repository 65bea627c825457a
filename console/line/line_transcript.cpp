#include "console/line/line_transcript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/screen_cell.h"

namespace {

// Each line keeps clear of the window's last column, where a terminal would wrap or pend a wrap.
constexpr int kNarrowest = 8;

// Where the answer starts beside its label, it keeps at least this many cells, or all it takes.
constexpr int kLeastAnswerRoom = 8;

struct PromptText {
    char text[256];
    int length;
};

PromptText Formatted(int n, const PromptText& prompt) {
    PromptText formatted = prompt;
    formatted.length = std::clamp(n, 0, static_cast<int>(sizeof prompt.text) - 1);
    return formatted;
}

// The line before the answer: where the question stands, how many characters it takes, and
// anything else it must say.
PromptText FormatQuestion(const FieldPrompt& field) {
    PromptText question{};
    const int n =
        std::snprintf(question.text, sizeof question.text, "Question %d of %d, %s%d character%s%s%s.", field.number,
                      field.count, field.width == 1 ? "" : "up to ", field.width, field.width == 1 ? "" : "s",
                      field.note != nullptr ? ": " : "", field.note != nullptr ? field.note : "");
    return Formatted(n, question);
}

// The field's name right before its answer, where a braille display that follows the cursor
// shows it.
PromptText FormatLabel(const FieldPrompt& field) {
    PromptText label{};
    return Formatted(std::snprintf(label.text, sizeof label.text, "%s: ", field.label), label);
}

// The answer as the field's cells hold it: the text, and the fill up to the cursor.
int AnswerLength(const ConsoleView& view, const FieldPrompt& field, int cursor) {
    int length = 0;
    for (int i = 0; i < field.width; ++i) {
        if (view.cells[ScreenCellIndex(field.column + i, field.row)].character != ' ') length = i + 1;
    }
    return std::max(length, cursor);
}

}  // namespace

void AppendText(LineOutput& out, std::string_view text) {
    const std::size_t count = std::min(text.size(), sizeof out.bytes - out.length);
    // An empty view may hold no pointer at all, which memcpy must not be given.
    if (count == 0) return;
    std::memcpy(out.bytes + out.length, text.data(), count);
    out.length += count;
}

void LineTranscript::SetColumns(int columns) { columns_ = std::max(columns, kNarrowest); }

void LineTranscript::AppendWrapped(std::string_view text, LineOutput& out) const {
    const std::size_t room = static_cast<std::size_t>(columns_ - 1);
    while (text.size() > room) {
        std::size_t cut = text.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) cut = room;
        AppendText(out, text.substr(0, cut));
        AppendText(out, line_end_);
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    AppendText(out, text);
}

void LineTranscript::Open(LineOutput& out) {
    std::string_view opening = texts_.opening;
    while (!opening.empty()) {
        const std::size_t end = std::min(opening.find('\n'), opening.size());
        AppendWrapped(opening.substr(0, end), out);
        AppendText(out, line_end_);
        opening.remove_prefix(std::min(end + 1, opening.size()));
    }
}

const FieldPrompt* LineTranscript::FieldAt(const ConsoleView& view) const {
    for (int i = 0; i < texts_.prompt_count; ++i) {
        const FieldPrompt& field = texts_.prompts[i];
        // The cursor stands on one of the field's cells, or just right of a full field.
        if (view.row == field.row && view.column >= field.column && view.column <= field.column + field.width) {
            return &field;
        }
    }
    return nullptr;
}

void LineTranscript::Begin(LineOutput& out) {
    if (field_->before != nullptr) {
        AppendWrapped(field_->before, out);
        AppendText(out, line_end_);
    }
    const PromptText question = FormatQuestion(*field_);
    AppendWrapped(std::string_view(question.text, static_cast<std::size_t>(question.length)), out);
    AppendText(out, line_end_);
    const PromptText label = FormatLabel(*field_);
    const std::string_view text(label.text, static_cast<std::size_t>(label.length));
    if (label.length + std::min<int>(field_->width, kLeastAnswerRoom) <= columns_ - 1) {
        AppendText(out, text);
        start_ = label.length;
    } else {
        // Too narrow for both: the answer goes on a line of its own.
        AppendWrapped(text.substr(0, text.size() - 1), out);
        AppendText(out, line_end_);
        start_ = 0;
    }
    offset_ = 0;
    shown_length_ = 0;
    shown_cursor_ = 0;
    refused_ = false;
}

void LineTranscript::MoveTo(const char* line, int column, LineOutput& out) {
    for (; shown_cursor_ > column; --shown_cursor_) AppendText(out, "\b");
    // Forward by writing again what the line should show there.
    if (shown_cursor_ < column) {
        AppendText(out, std::string_view(line + shown_cursor_, static_cast<std::size_t>(column - shown_cursor_)));
        shown_cursor_ = column;
    }
}

void LineTranscript::Redraw(const ConsoleView& view, int cursor, bool final, LineOutput& out) {
    const FieldPrompt& field = *field_;
    const int length = AnswerLength(view, field, final ? 0 : cursor);
    if (final) cursor = length;
    // Scrolled sideways only when the answer is wider than the room its line leaves.
    const int room = std::clamp(columns_ - 1 - start_, 1, kLineCapacity - 1);
    if (field.width <= room) offset_ = 0;
    if (cursor < offset_) offset_ = cursor;
    if (cursor > offset_ + room) offset_ = cursor - room;

    char line[kLineCapacity];
    int visible = std::min(length - offset_, room);
    for (int i = 0; i < kLineCapacity; ++i) {
        line[i] = i < visible
                      ? static_cast<char>(view.cells[ScreenCellIndex(field.column + offset_ + i, field.row)].character)
                      : ' ';
    }
    if (refused_) {
        // Where it fits beside the answer: a full field, or a character it has no room or code for.
        const std::string_view notice = length == field.width ? " (full)" : " (not taken)";
        if (visible + static_cast<int>(notice.size()) <= room) {
            notice.copy(line + visible, notice.size());
            visible += static_cast<int>(notice.size());
        }
    }
    if (final) cursor = offset_ + visible;
    // Only what has changed is written again; blanks beyond both ends match.
    const int end = std::max(visible, shown_length_);
    int first = 0;
    while (first < end && (first < shown_length_ ? shown_[first] : ' ') == line[first]) ++first;
    if (first < end) {
        int last = end - 1;
        while (last > first && (last < shown_length_ ? shown_[last] : ' ') == line[last]) --last;
        MoveTo(line, first, out);
        AppendText(out, std::string_view(line + first, static_cast<std::size_t>(last + 1 - first)));
        shown_cursor_ = last + 1;
    }
    std::memcpy(shown_, line, static_cast<std::size_t>(visible));
    shown_length_ = visible;
    // At the end the cursor may stay past the answer, where a cleared notice has left it.
    if (!final || shown_cursor_ < cursor - offset_) MoveTo(line, cursor - offset_, out);
}

void LineTranscript::Finish(const ConsoleView& view, LineOutput& out) {
    if (!answers_shown_) {
        Redraw(view, 0, true, out);
        AppendText(out, line_end_);
    } else if (refused_) {
        // The terminal has shown the answer as typed: what the field took, where it differs.
        start_ = 0;
        Redraw(view, 0, true, out);
        AppendText(out, line_end_);
    }
    field_ = nullptr;
}

void LineTranscript::Show(const ConsoleView& view, bool redraw, LineOutput& out) {
    const FieldPrompt* field = FieldAt(view);
    if (field != field_) {
        if (field_ != nullptr) Finish(view, out);
        field_ = field;
        if (field_ != nullptr) Begin(out);
    }
    if (field_ != nullptr && redraw) Redraw(view, view.column - field_->column, false, out);
}

bool LineTranscript::AnswerEmpty(const ConsoleView& view) const {
    const FieldPrompt* field = FieldAt(view);
    return field == nullptr || AnswerLength(view, *field, view.column - field->column) == 0;
}

void LineTranscript::Refused(bool audible, LineOutput& out) {
    if (audible) AppendText(out, "\a");
    refused_ = true;
}

void LineTranscript::Announce(std::string_view sentence, const ConsoleView& view, LineOutput& out) {
    if (field_ != nullptr) Finish(view, out);
    AppendWrapped(sentence, out);
    AppendText(out, line_end_);
    announced_ = true;
}

void LineTranscript::NoteEndOfAnswers() {
    broke_ = true;
    answers_ended_ = true;
}

void LineTranscript::Close(const ConsoleView& view, std::string_view line_after, LineOutput& out) {
    if (answers_ended_) {
        if (field_ != nullptr) {
            AppendText(out, line_end_);
            PromptText ended{};
            const int n =
                std::snprintf(ended.text, sizeof ended.text, "The answers ended before question %d of %d, %s.",
                              field_->number, field_->count, field_->label);
            ended = Formatted(n, ended);
            AppendWrapped(std::string_view(ended.text, static_cast<std::size_t>(ended.length)), out);
        } else {
            AppendText(out, "The answers ended.");
        }
        field_ = nullptr;
        AppendText(out, line_end_);
    } else if (broke_) {
        if (field_ != nullptr) {
            MoveTo(shown_, shown_length_, out);
            // Where the answer fills its line, on the next one.
            if (start_ + shown_length_ + 2 > columns_ - 1) AppendText(out, line_end_);
        }
        field_ = nullptr;
        AppendText(out, "^C");
        AppendText(out, line_end_);
    } else if (field_ != nullptr) {
        // Quit in the middle of an answer: where the terminal shows what was typed, only the line's end.
        if (answers_shown_) {
            AppendText(out, line_end_);
            field_ = nullptr;
        } else {
            Finish(view, out);
        }
    }
    if (broke_ || !announced_) {
        AppendWrapped(texts_.nothing_saved, out);
        AppendText(out, line_end_);
    }
    AppendText(out, line_after);
}

void LineTranscript::Repeat(const ConsoleView& view, LineOutput& out) {
    AppendText(out, line_end_);
    if (field_ == nullptr) return;
    Begin(out);
    if (!answers_shown_) Redraw(view, view.column - field_->column, false, out);
}
