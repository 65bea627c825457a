#include "console/line/answer_lines.h"

void AnswerLines::Reset(bool utf8) {
    decoder_.Reset(utf8);
    line_open_ = false;
}

int AnswerLines::Feed(std::uint8_t byte, ConsoleKey keys[kAnswerLineMaxKeys]) {
    if (byte == '\n') {
        // The line's end is its Enter, after a character it may have cut off.
        int count = decoder_.Timeout(keys);
        keys[count++] = Ordinary(kKeyEnter);
        line_open_ = false;
        return count;
    }
    line_open_ = true;
    if (byte < 32 || byte == 127) return 0;
    return decoder_.Feed(byte, keys);
}

int AnswerLines::End(ConsoleKey keys[kAnswerLineMaxKeys]) { return line_open_ ? Feed('\n', keys) : 0; }
