#pragma once

// A whole application as a user types it, key by key, with typing mistakes put right; each key
// is labelled with what it does in its field, so what the program sends back can be counted by
// kind.

#include <string>
#include <vector>

enum class KeyKind {
    kCharacterAtEnd,          // typed after the last character of the field's text
    kCharacterMidField,       // inserted or overwritten before the end of the text
    kCharacterIntoFullField,  // ignored: the field is full
    kLeftRight,
    kHomeEnd,
    kBackspace,
    kDelete,
    kInsert,
    kEnterToNextField,
    kLastEnter,                 // ends the application: the record is saved and the program ends
    kPasteIntoEmptyField,       // 200 characters in one write into an empty 43-wide field
    kPasteIntoHalfFilledField,  // the same into the middle of a half-filled 43-wide field
};
inline constexpr int kKeyKindCount = static_cast<int>(KeyKind::kPasteIntoHalfFilledField) + 1;

const char* KeyKindName(KeyKind kind);
bool IsPaste(KeyKind kind);

struct ScriptedKey {
    KeyKind kind;
    std::string bytes;  // as xterm sends it
};

struct ApplicationScript {
    std::vector<ScriptedKey> keys;
    std::string record_name;
    std::string expected_record;
};

ApplicationScript MakeApplicationScript();
