/*
 * Ties each answer's member pointer to its exported name in one table, which NameOfAnswer searches
 * from the top.
 */
#include "records/answer_names.h"

// Needs a row for each form field: a row left out would still build, but leave a null pointer and
// an empty name at the end.
const AnswerName kAnswerNames[kFormFieldCount] = {
    {&AnswerSet::handle, "handle"},
    {&AnswerSet::current_affils, "current_affils"},
    {&AnswerSet::previous_affils, "previous_affils"},
    {&AnswerSet::letter_code, "letter_code"},
    {&AnswerSet::positions, "positions"},
    {&AnswerSet::real_name, "real_name"},
    {&AnswerSet::phone_area, "phone_area"},
    {&AnswerSet::phone_exchange, "phone_exchange"},
    {&AnswerSet::phone_line, "phone_line"},
    {&AnswerSet::address_line1, "address_line1"},
    {&AnswerSet::address_line2, "address_line2"},
    {&AnswerSet::city, "city"},
    {&AnswerSet::state, "state"},
    {&AnswerSet::zip, "zip"},
    {&AnswerSet::country, "country"},
    {&AnswerSet::email, "email"},
    {&AnswerSet::web_page, "web_page"},
    {&AnswerSet::best_contact, "best_contact"},
    {&AnswerSet::runs_bbs, "runs_bbs"},
    {&AnswerSet::bbs_name, "bbs_name"},
    {&AnswerSet::bbs_number, "bbs_number"},
    {&AnswerSet::bbs_affils, "bbs_affils"},
    {&AnswerSet::bbs_sysops, "bbs_sysops"},
};

std::string_view NameOfAnswer(FieldText AnswerSet::*answer) {
    // Compares pointers to members, not contents, so no AnswerSet is needed: &AnswerSet::zip gives
    // "zip".
    for (const AnswerName& named : kAnswerNames) {
        if (named.answer == answer) return named.name;
    }
    return {};
}
