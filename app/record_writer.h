#pragma once

#include "app/answer_set.h"
#include "app/record_failure.h"

// Saves the answers as the record file "<letter code>-zarn.app" in the current directory.
// Returns once the record and its name are on disk; on a failure the program ends with the
// run-time error line and the failure's code as exit status, and any earlier record of that name
// is untouched (unless it was being written in place, see record_file_posix.cpp), except after
// the directory's sync (step 0007), when the new record has already replaced it.
void WriteApplicationRecord(const AnswerSet& answers);

// The save itself: what failed, or no failure once the record is on disk. Nothing is left of a
// failed save but what a save in place has written.
RecordFailure SaveApplicationRecord(const AnswerSet& answers);
