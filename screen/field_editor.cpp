#include "screen/field_editor.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/console_key.h"

namespace {

struct EditState {
    std::uint8_t width;
    FieldText& text;
    char fill;
    std::uint8_t origin_column;
    std::uint8_t origin_row;
    std::uint8_t cursor;  // characters before the cursor
    bool insert_mode;
    // The bell has sounded for the key just refused: the keys refused right after it that were
    // already waiting, as the rest of a paste into a full field, pass in silence; one typed on its
    // own rings again.
    bool refusal_rung;
};

void Draw(const EditState& edit) {
    ConsoleMoveTo(edit.origin_column, edit.origin_row);
    ConsoleWrite(edit.text.View());
    for (int i = edit.text.length; i < edit.width; ++i) ConsoleWrite(edit.fill);
    ConsoleMoveTo(static_cast<std::uint8_t>(edit.origin_column + edit.cursor), edit.origin_row);
}

// Removes the character at index `at` (from 0) and closes up the rest.
void RemoveAt(FieldText& text, int at) {
    std::memmove(text.text + at, text.text + at + 1, static_cast<std::size_t>(text.length - at - 1));
    --text.length;
}

void ApplyExtendedKey(EditState& edit, std::uint8_t second_code) {
    FieldText& text = edit.text;
    switch (second_code) {
        case kKeyHome: edit.cursor = 0; break;
        case kKeyLeft:
            if (edit.cursor > 0) --edit.cursor;
            break;
        case kKeyRight:
            if (edit.cursor < text.length) ++edit.cursor;
            break;
        case kKeyEnd: edit.cursor = text.length; break;
        case kKeyInsert: edit.insert_mode = !edit.insert_mode; break;
        case kKeyDelete:
            if (edit.cursor < text.length) RemoveAt(text, edit.cursor);
            break;
        default: break;
    }
}

// Whether `count` characters typed at the cursor find room: a full field takes none, in either
// mode; otherwise insertion needs a free cell for each, overwriting one for each past the end.
bool Fits(const EditState& edit, int count) {
    const int length = edit.text.length;
    if (length >= edit.width) return false;
    const int new_cells = edit.insert_mode ? count : std::max(0, edit.cursor + count - length);
    return new_cells <= edit.width - length;
}

void ApplyCharacter(EditState& edit, char character) {
    FieldText& text = edit.text;
    if (text.length >= edit.width) return;
    if (edit.insert_mode) {
        std::memmove(text.text + edit.cursor + 1, text.text + edit.cursor,
                     static_cast<std::size_t>(text.length - edit.cursor));
        ++text.length;
    } else if (edit.cursor == text.length) {
        ++text.length;
    }
    text.text[edit.cursor] = character;
    ++edit.cursor;
}

}  // namespace

void EditField(std::uint8_t width, FieldText& answer, char fill) {
    EditState edit{width, answer, fill, ConsoleColumn(), ConsoleRow(), 0, true, false};
    answer.length = 0;
    std::uint8_t key;
    do {
        Draw(edit);
        key = ConsoleReadKey();
        const bool follows_refusal = edit.refusal_rung && !ConsoleKeyAwaited();
        edit.refusal_rung = false;
        if (key == 0) {
            key = ConsoleReadKey();
            ApplyExtendedKey(edit, key);
        } else if (key == kKeyBackspace) {
            if (edit.cursor > 0) {
                RemoveAt(answer, edit.cursor - 1);
                --edit.cursor;
            }
        } else if (key >= 32 && key <= 126) {
            // A key that types several characters (Æ as AE) goes in whole or not at all.
            if (Fits(edit, 1 + ConsoleKeyTextLeft())) {
                ApplyCharacter(edit, static_cast<char>(key));
            } else {
                ConsoleDropKeyText();
                if (!follows_refusal) ConsoleBell();
                edit.refusal_rung = true;
            }
        }
    } while (key != kKeyEnter && key != kKeyEscape);
    if (key == kKeyEscape) ProgramExit(0);
    ConsoleNewLine();
}
