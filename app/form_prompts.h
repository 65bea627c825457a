#pragma once

#include "console/line_mode_texts.h"

// What the line mode says for this form: the opening, each field's prompt at the field's place,
// the line before the board questions and the closing line of a run without a record.
const LineModeTexts& ApplicationLineModeTexts();

// Said where the applicant runs no board, before the record is saved; the form's screen shows
// nothing of it.
extern const char kBoardQuestionsSkipped[];
