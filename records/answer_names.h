#pragma once

#include <string_view>

#include "app/answer_set.h"
#include "app/form_fields.h"

// Each answer's own name, as the export and its documents give it (`handle`, `bbs_sysops`).
struct AnswerName {
    FieldText AnswerSet::*answer;
    std::string_view name;
};

extern const AnswerName kAnswerNames[kFormFieldCount];

// The name of `answer`; empty for a pointer that names no answer.
std::string_view NameOfAnswer(FieldText AnswerSet::*answer);
