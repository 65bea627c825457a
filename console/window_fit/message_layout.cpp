/*
 * Lays a message out word by word: WordWidth measures the next word, the main loop decides whether
 * it joins the current row, and `show` places each character, breaking a word too wide for a row.
 * Without a callback the same walk only counts rows.
 */
#include "console/window_fit/message_layout.h"

namespace {

// The bytes of one character of a UTF-8 message: 1 for ASCII, and never past the end.
int CharacterLength(const char* text) {
    int length = 1;
    while (text[length] != '\0' && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return length;
}

bool IsNoBreakSpace(const char* text) {
    return static_cast<unsigned char>(text[0]) == 0xC2 && static_cast<unsigned char>(text[1]) == 0xA0;
}

// Characters up to the next plain space or the end.
int WordWidth(const char* word) {
    int width = 0;
    for (; *word != '\0' && *word != ' '; word += CharacterLength(word)) ++width;
    return width;
}

}  // namespace

int LayOutMessage(const char* message, int width, PutMessageCharacter put, void* context) {
    if (width < 1) width = 1;
    int row = 0;
    int column = 0;
    auto show = [&](const char* character, int length) {
        // The row breaks only when another character comes, so a word that exactly fills it leaves
        // no empty row behind.
        if (column == width) {
            ++row;
            column = 0;
        }
        if (put != nullptr) {
            if (IsNoBreakSpace(character)) {
                put(context, row, column, " ", 1);
            } else {
                put(context, row, column, character, length);
            }
        }
        ++column;
    };
    const char* at = message;
    while (*at == ' ') ++at;
    if (*at == '\0') return 0;
    while (*at != '\0') {
        const int word = WordWidth(at);
        // The 1 is the joining space: at width 10 with 4 columns used, a word of 5 still fits, and
        // one of 6 starts a new row.
        if (column > 0 && column + 1 + word <= width) {
            show(" ", 1);
        } else if (column > 0) {
            ++row;
            column = 0;
        }
        for (; *at != '\0' && *at != ' '; at += CharacterLength(at)) show(at, CharacterLength(at));
        while (*at == ' ') ++at;
    }
    return row + 1;
}
