#pragma once

#include <string>
#include <vector>

// Field by field, in form order, the answers of a whole application with a board ("y" is the
// board answer, the 19th); each fits its field.
extern const std::vector<std::string> kSampleAnswers;
