#pragma once

// The record the program must save for a set of answers, put together here independently of the
// record writer, so that a run's file can be checked byte for byte.

#include <string>

#include "app/answer_set.h"

void SetAnswerText(FieldText& answer, const std::string& text);
std::string ExpectedRecord(const AnswerSet& answers);
