#include "console/line/answer_lines.h"

void AnswerLinesInit(AnswerLines& lines, bool utf8) {
    lines.decoder.Reset(utf8);
    lines.line_open = false;
}

int AnswerLinesFeed(AnswerLines& lines, std::uint8_t byte, ConsoleKey keys[kAnswerLineMaxKeys]) {
    if (byte == '\n') {
        // The line's end is its Enter, after a character it may have cut off.
        int count = lines.decoder.Timeout(keys);
        keys[count++] = Ordinary(kKeyEnter);
        lines.line_open = false;
        return count;
    }
    lines.line_open = true;
    if (byte < 32 || byte == 127) return 0;
    return lines.decoder.Feed(byte, keys);
}

int AnswerLinesEnd(AnswerLines& lines, ConsoleKey keys[kAnswerLineMaxKeys]) {
    return lines.line_open ? AnswerLinesFeed(lines, '\n', keys) : 0;
}
