#pragma once

#include <cstdint>
#include <string_view>

#include "app/answer_set.h"

// A stretch of a record line: fixed text, then the answer written right behind it.
struct RecordPiece {
    std::string_view text;
    FieldText AnswerSet::*answer;
};

// One line of the record file, without its line end. Only the phone line has several pieces.
struct RecordLine {
    RecordPiece pieces[3];
    std::uint8_t piece_count;
};

// A record's name is its letter code followed by this.
inline constexpr std::string_view kRecordNameSuffix = "-zarn.app";

inline constexpr int kRecordLineCount = 19;
// The lines after this one describe the applicant's board and are written only for a board runner.
inline constexpr int kRecordLinesWithoutBoard = 15;

extern const RecordLine kRecordLines[kRecordLineCount];
