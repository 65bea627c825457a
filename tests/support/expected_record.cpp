/*
 * Builds a record as text from the caption table and the answers, with CR LF after each line.
 */
#include "tests/support/expected_record.h"

#include "app/record_captions.h"

// Clears the old answer first; `text` must fit the buffer and the one-byte length, as nothing is
// cut here.
void SetAnswerText(FieldText& answer, std::string_view text) {
    answer = {};
    answer.length = static_cast<std::uint8_t>(text.size());
    text.copy(answer.text, text.size());
}

std::string ExpectedRecord(const AnswerSet& answers) {
    std::string record;
    const int line_count = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 0; line < line_count; ++line) {
        for (int piece = 0; piece < kRecordLines[line].piece_count; ++piece) {
            const RecordPiece& part = kRecordLines[line].pieces[piece];
            record += part.text;
            record += (answers.*part.answer).View();
        }
        record += "\r\n";
    }
    return record;
}
