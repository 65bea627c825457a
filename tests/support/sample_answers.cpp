#include "tests/support/sample_answers.h"

// clang-format off
const std::vector<std::string> kSampleAnswers = {
    "Zed", "Group One", "Old Crew", "ABC", "coder", "Ann Example", "555", "123", "4567", "1 Main St", "Apt 2",
    "Springfield", "IL", "62704", "USA", "ann@example.org", "http://example.org/~ann", "e-mail", "y",
    "The Board", "555-0100", "Board Affils", "Sys Op"};
// clang-format on
