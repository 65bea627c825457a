#pragma once

#include <string>
#include <string_view>

#include "app/answer_set.h"
#include "app/record_captions.h"

// What a file named like a record holds: the answers of a well-formed record, read with the
// writer's own table of captions and the form's field widths, or why it is not one.
struct RecordReading {
    AnswerSet answers{};  // the letter code from the file's name, the rest from its lines
    std::string problem;  // empty for a well-formed record
};

// `file_name` is the name alone, without a directory. A record is named "<letter code>-zarn.app",
// holds 15 lines or, for a board runner, 19, each its caption and the answer, at most the field's
// width and printable ASCII, ending in CR LF.
RecordReading ReadRecord(std::string_view file_name, std::string_view bytes);

// Bytes that are not printable ASCII shown as "?", so that a name or an answer printed to a
// terminal never carries a control sequence.
std::string Printable(std::string_view text);
