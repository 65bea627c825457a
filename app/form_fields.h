#pragma once

#include <cstdint>

#include "app/answer_set.h"

// Where on the form an answer is typed: its first cell and the most characters it takes.
struct FormField {
    FieldText AnswerSet::*answer;
    std::uint8_t column;
    std::uint8_t row;
    std::uint8_t width;
};

inline constexpr int kFormFieldCount = 23;
// Fields 1-19 are always asked; the last four only for a board runner.
inline constexpr int kAlwaysAskedFieldCount = 19;

extern const FormField FormFields[kFormFieldCount];
