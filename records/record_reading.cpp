/*
 * Turns a record's file name and bytes into answers, or into a reason why they are not a record.
 * ReadRecord runs ReadLines first, which splits the bytes at CR LF and hands each line to ReadLine
 * and MatchPieces, then ReadName for the letter code. An empty string from these steps means
 * success, and the first reason found stops the work. Answers are filled in as lines match, so
 * ReadRecord clears them all after a failure.
 */
#include "records/record_reading.h"

#include <string>

#include "app/form_fields.h"
#include "app/record_captions.h"

namespace {

bool IsPrintableAscii(char c) { return c >= ' ' && c <= '~'; }

// Zero for an answer that no form field holds, which then matches just empty text.
int WidthOfAnswer(FieldText AnswerSet::*answer) {
    for (const FormField& field : FormFields) {
        if (field.answer == answer) return field.width;
    }
    return 0;
}

void SetAnswer(FieldText& answer, std::string_view text) {
    // copy returns how many bytes it took, so the length stays within the buffer; no terminator is
    // written. Callers check the field's width first.
    answer.length = static_cast<std::uint8_t>(text.copy(answer.text, sizeof answer.text));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The pieces of `line` from piece `first` on, each answer taken as short as lets the rest match.
bool MatchPieces(const RecordLine& line, int first, std::string_view text, AnswerSet& answers) {
    const RecordPiece& piece = line.pieces[first];
    if (text.substr(0, piece.text.size()) != piece.text) return false;
    text.remove_prefix(piece.text.size());
    const std::size_t width = static_cast<std::size_t>(WidthOfAnswer(piece.answer));
    if (first + 1 == line.piece_count) {
        if (text.size() > width) return false;
        SetAnswer(answers.*piece.answer, text);
        return true;
    }
    // With texts "(", ")" and "-" and widths 3, 3 and 4, "(12)345-6789" fails at lengths 0 and 1,
    // since the rest must start with ")", and gives 12, 345 and 6789. Answers are set on the way
    // back from the last piece, so a failed try writes none.
    for (std::size_t length = 0; length <= width && length <= text.size(); ++length) {
        if (MatchPieces(line, first + 1, text.substr(length), answers)) {
            SetAnswer(answers.*piece.answer, text.substr(0, length));
            return true;
        }
    }
    return false;
}

// The line's shape, as "(AAA)BBB-CCCC", for the reason a line of several answers is refused.
std::string LineShape(const RecordLine& line) {
    std::string shape;
    std::string widths;
    for (int i = 0; i < line.piece_count; ++i) {
        shape += line.pieces[i].text;
        const int width = WidthOfAnswer(line.pieces[i].answer);
        shape += std::string(static_cast<std::size_t>(width), static_cast<char>('A' + i));
        // Widths 3, 3 and 4 become "3, 3 and 4".
        widths += (i == 0 ? "" : i + 1 == line.piece_count ? " and " : ", ") + std::to_string(width);
    }
    return Quoted(shape) + " (answers of at most " + widths + " characters)";
}

std::string ReadLine(const RecordLine& line, int number, std::string_view text, AnswerSet& answers) {
    const std::string at = "line " + std::to_string(number);
    const RecordPiece& caption = line.pieces[0];
    if (text.substr(0, caption.text.size()) != caption.text) {
        return at + " does not start with its caption " + Quoted(caption.text);
    }
    if (MatchPieces(line, 0, text, answers)) return {};
    if (line.piece_count > 1) return at + " is not in the form " + LineShape(line);
    // With a single piece and its caption matched, length is all that can fail, so the count
    // leaves the caption out.
    return at + "'s answer has " + std::to_string(text.size() - caption.text.size()) + " characters; its field takes " +
           std::to_string(WidthOfAnswer(caption.answer));
}

std::string ReadName(std::string_view file_name, AnswerSet& answers) {
    if (file_name.size() < kRecordNameSuffix.size() ||
        file_name.substr(file_name.size() - kRecordNameSuffix.size()) != kRecordNameSuffix) {
        return "its name does not end in " + Quoted(kRecordNameSuffix);
    }
    // A name that is the suffix alone passes, with an empty letter code.
    const std::string_view code = file_name.substr(0, file_name.size() - kRecordNameSuffix.size());
    const std::size_t width = static_cast<std::size_t>(WidthOfAnswer(&AnswerSet::letter_code));
    if (code.size() > width) {
        return "the letter code in its name has " + std::to_string(code.size()) + " characters; the field takes " +
               std::to_string(width);
    }
    for (char c : code) {
        if (!IsPrintableAscii(c)) return "the letter code in its name is not printable ASCII";
    }
    SetAnswer(answers.letter_code, code);
    return {};
}

std::string ReadLines(std::string_view bytes, AnswerSet& answers) {
    if (bytes.empty()) return "it is empty";
    int line_count = 0;
    for (std::size_t at = 0, line_start = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        const std::string line = "line " + std::to_string(line_count + 1);
        // The LF of a good pair is skipped below, so an LF met here has no CR before it; a CR
        // fails at the end or before another byte.
        if (c == '\n' || (c == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'))) {
            return line + " does not end in CR LF";
        }
        if (c == '\r') {
            ++line_count;
            // Extra lines are counted for the reason given after the loop but not matched, which
            // keeps the index below kRecordLineCount.
            if (line_count <= kRecordLineCount) {
                const std::string_view text = bytes.substr(line_start, at - line_start);
                if (std::string problem = ReadLine(kRecordLines[line_count - 1], line_count, text, answers);
                    !problem.empty()) {
                    return problem;
                }
            }
            // Steps onto the LF, and the loop's own step passes it: with the CR at 2, `at` becomes
            // 3 and the next line starts at 4.
            line_start = ++at + 1;
        } else if (!IsPrintableAscii(c)) {
            return line + " holds a byte that is not printable ASCII";
        } else if (at + 1 == bytes.size()) {
            return line + " does not end in CR LF";
        }
    }
    if (line_count != kRecordLinesWithoutBoard && line_count != kRecordLineCount) {
        return "it has " + std::to_string(line_count) + " lines; a record has " +
               std::to_string(kRecordLinesWithoutBoard) + " or " + std::to_string(kRecordLineCount);
    }
    const bool board_lines = line_count == kRecordLineCount;
    // Has to follow the loop, since the board answer comes from the lines themselves; the count
    // must then agree with it.
    if (board_lines != RunsBoard(answers)) {
        return board_lines ? "it has the board's lines, but its board answer is not y or Y"
                           : "its board answer is y or Y, but it has no board lines";
    }
    return {};
}

}  // namespace

RecordReading ReadRecord(std::string_view file_name, std::string_view bytes) {
    RecordReading reading;
    reading.problem = ReadLines(bytes, reading.answers);
    if (reading.problem.empty()) reading.problem = ReadName(file_name, reading.answers);
    if (!reading.problem.empty()) reading.answers = AnswerSet{};
    return reading;
}

std::string Printable(std::string_view text) {
    std::string shown(text);
    // Works byte by byte, so an "é" in UTF-8 shows as two question marks, and a line break in a
    // file name cannot split a line of output.
    for (char& c : shown) {
        if (!IsPrintableAscii(c)) c = '?';
    }
    return shown;
}
