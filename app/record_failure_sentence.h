#pragma once

#include "app/fixed_text.h"
#include "app/record_failure.h"

// The failure in a plain sentence, said before the run-time error line where the program asks
// in lines: what failed and, where the system names it, why.
FixedText<160> RecordFailureSentence(const RecordFailure& failure);
