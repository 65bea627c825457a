/*
 * Turns a table of keystrokes, one entry for each form field, into the bytes a terminal sends and
 * the record that typing them must leave behind. MakeApplicationScript takes the fields in form
 * order; for each, ScriptField decodes the entry, appends labelled keys to the script and plays
 * the same keys into a FieldModel. The model serves two ends: its state before a key decides the
 * key's label, and its text after the last key is the field's answer. The answers then give the
 * record's name and expected bytes, so the table is the one place where the typed input is
 * changed.
 */
#include "bench/application_script.h"

#include <stdexcept>
#include <string_view>

#include "app/answer_set.h"
#include "app/form_fields.h"
#include "tests/support/expected_record.h"

namespace {

constexpr int kPasteLength = 200;

// One field's keys: characters stand for themselves; <L> <R> <H> <E> <B> <D> <I> are Left,
// Right, Home, End, Backspace, Del and Ins; <P> is the 200-character paste. Enter follows.
// A user with a board: every field is asked, and every kind of key is pressed somewhere.
constexpr const char* kFieldKeys[kFormFieldCount] = {
    "Zex<B>d<H>Mr <E>",
    "Group One<L><L><L><D>o<E>",
    "Old Crew",
    "ABC",
    "<P>",
    "Ann Exmple<L><L><L><L>a<E>",
    "555",
    "123",
    "4567",
    "1 Main St",
    "Apt 2",
    "Springfeild<L><L><L><B><R>e<E>",
    "IL",
    "62704",
    "USA",
    "ann@example.org",
    "http://example.org/~ann<H><D><D><D><D>ftp<E>",
    "e-mail or phone, at 6<H><R><R><R><R><R><R><R><R><R><R><P>",
    "y",
    "The Board",
    "555-0100",
    "Board Affils<H><I>b<I><E>",
    "Sys Op",
};

struct KeyName {
    char name;
    KeyKind kind;
    const char* bytes;
};

// P is not listed: a paste is no fixed sequence, and ScriptField deals with it before it looks
// here.
constexpr KeyName kNamedKeys[] = {
    {'L', KeyKind::kLeftRight, "\x1b[D"}, {'R', KeyKind::kLeftRight, "\x1b[C"}, {'H', KeyKind::kHomeEnd, "\x1b[H"},
    {'E', KeyKind::kHomeEnd, "\x1b[F"},   {'B', KeyKind::kBackspace, "\x7f"},   {'D', KeyKind::kDelete, "\x1b[3~"},
    {'I', KeyKind::kInsert, "\x1b[2~"},
};

// What the field holds as the keys go in, so each key's kind and the saved answer are known.
struct FieldModel {
    std::string text;
    // Stays between 0 and text.size(); at text.size() the next character is appended.
    std::size_t cursor = 0;
    std::size_t width;
    bool insert_mode = true;
};

// A full field refuses the character in overwrite mode too, because the width is checked before
// the mode.
KeyKind TypeCharacter(FieldModel& field, char character) {
    if (field.text.size() >= field.width) return KeyKind::kCharacterIntoFullField;
    // Must be read before the edit, which changes both the cursor and the length.
    const bool at_end = field.cursor == field.text.size();
    // At the end of the text there is nothing to overwrite, so the character is inserted in either
    // mode.
    if (field.insert_mode || at_end) {
        field.text.insert(field.cursor, 1, character);
    } else {
        field.text[field.cursor] = character;
    }
    ++field.cursor;
    return at_end ? KeyKind::kCharacterAtEnd : KeyKind::kCharacterMidField;
}

void PressNamedKey(FieldModel& field, char name) {
    switch (name) {
        case 'L':
            if (field.cursor > 0) --field.cursor;
            break;
        case 'R':
            if (field.cursor < field.text.size()) ++field.cursor;
            break;
        case 'H': field.cursor = 0; break;
        case 'E': field.cursor = field.text.size(); break;
        case 'B':
            // The cursor steps back first, so the character before it goes: "Zex" with the cursor
            // at 3 loses the x, and d then makes "Zed".
            if (field.cursor > 0) field.text.erase(--field.cursor, 1);
            break;
        case 'D':
            if (field.cursor < field.text.size()) field.text.erase(field.cursor, 1);
            break;
        case 'I': field.insert_mode = !field.insert_mode; break;
        // Stops a mistyped name in the key table, for which the lookup in ScriptField finds no
        // bytes and adds no key.
        default: throw std::invalid_argument(std::string("no key <") + name + ">");
    }
}

std::string PasteText() {
    std::string text;
    for (int i = 0; i < kPasteLength; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// Adds one field's keys to the script and returns the answer they leave.
std::string ScriptField(std::string_view keys, std::size_t width, bool last, std::vector<ScriptedKey>& script) {
    // Insert mode is on at the start of each field. In "Board Affils<H><I>b<I><E>" the first <I>
    // turns it off, so b replaces B and the answer is "board Affils".
    FieldModel field{"", 0, width};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A '<' opens a named key, so it cannot itself be typed; the table must follow it with one
        // letter and '>'.
        if (keys[i] != '<') {
            script.push_back({TypeCharacter(field, keys[i]), std::string(1, keys[i])});
            continue;
        }
        const char name = keys[i + 1];
        // Leaves i on the '>', which the loop's own step then passes.
        i += 2;
        if (name == 'P') {
            // The label depends on the text before the paste, so it is chosen before the model
            // takes the characters in.
            const KeyKind kind =
                field.text.empty() ? KeyKind::kPasteIntoEmptyField : KeyKind::kPasteIntoHalfFilledField;
            const std::string paste = PasteText();
            // The model takes what fits and ignores the rest, while the script sends all 200
            // characters as one key. With 21 characters in a 43-wide field and the cursor at 10,
            // the letters a to v go in at 10 and the old tail stays behind them.
            for (char character : paste) TypeCharacter(field, character);
            script.push_back({kind, paste});
            continue;
        }
        for (const KeyName& named : kNamedKeys) {
            if (named.name == name) script.push_back({named.kind, named.bytes});
        }
        PressNamedKey(field, name);
    }
    script.push_back({last ? KeyKind::kLastEnter : KeyKind::kEnterToNextField, "\r"});
    return field.text;
}

}  // namespace

// The texts label the trace and the report's rows. The 200 and 43 in them are plain text and must
// be changed by hand along with the paste length or the field width.
const char* KeyKindName(KeyKind kind) {
    switch (kind) {
        case KeyKind::kCharacterAtEnd: return "character at the end of a field";
        case KeyKind::kCharacterMidField: return "character inserted mid-field";
        case KeyKind::kCharacterIntoFullField: return "character into a full field (ignored)";
        case KeyKind::kLeftRight: return "Left / Right";
        case KeyKind::kHomeEnd: return "Home / End";
        case KeyKind::kBackspace: return "Backspace";
        case KeyKind::kDelete: return "Del";
        case KeyKind::kInsert: return "Ins";
        case KeyKind::kEnterToNextField: return "Enter to the next field";
        case KeyKind::kLastEnter: return "Enter on the last field (save and exit)";
        case KeyKind::kPasteIntoEmptyField: return "paste of 200 into an empty 43-wide field";
        case KeyKind::kPasteIntoHalfFilledField: return "paste of 200 mid-way into a half-filled 43-wide field";
    }
    return "?";
}

bool IsPaste(KeyKind kind) {
    return kind == KeyKind::kPasteIntoEmptyField || kind == KeyKind::kPasteIntoHalfFilledField;
}

ApplicationScript MakeApplicationScript() {
    ApplicationScript script;
    AnswerSet answers;
    for (int field = 0; field < kFormFieldCount; ++field) {
        const std::string answer =
            ScriptField(kFieldKeys[field], FormFields[field].width, field == kFormFieldCount - 1, script.keys);
        SetAnswerText(answers.*FormFields[field].answer, answer);
    }
    // Needs the loop to be over, since the letter code is itself one of the typed answers.
    script.record_name = std::string(answers.letter_code.View()) + "-zarn.app";
    script.expected_record = ExpectedRecord(answers);
    return script;
}
