#pragma once

#include "screen/field_text.h"

// The 23 answers of one application, in form order.
struct AnswerSet {
    FieldText handle;
    FieldText current_affils;
    FieldText previous_affils;
    FieldText letter_code;
    FieldText positions;
    FieldText real_name;
    FieldText phone_area;
    FieldText phone_exchange;
    FieldText phone_line;
    FieldText address_line1;
    FieldText address_line2;
    FieldText city;
    FieldText state;
    FieldText zip;
    FieldText country;
    FieldText email;
    FieldText web_page;
    FieldText best_contact;
    FieldText runs_bbs;
    FieldText bbs_name;
    FieldText bbs_number;
    FieldText bbs_affils;
    FieldText bbs_sysops;
};

// True when the board question was answered exactly "y" or "Y".
bool RunsBoard(const AnswerSet& answers);
