#pragma once

// The record the program must save for a set of answers, put together here independently of the
// record writer, so that a run's file can be checked byte for byte.

#include <string>
#include <string_view>

#include "app/answer_set.h"

void SetAnswerText(FieldText& answer, std::string_view text);
std::string ExpectedRecord(const AnswerSet& answers);
