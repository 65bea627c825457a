/*
 * Compares the whole answer, so an empty field counts as no.
 */
#include "app/answer_set.h"

bool RunsBoard(const AnswerSet& answers) {
    const std::string_view answer = answers.runs_bbs.View();
    return answer == "y" || answer == "Y";
}
