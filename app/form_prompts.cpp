/*
 * Joins the line mode's wording to the form's field table. For each field, the constructor of
 * Prompts pairs the place and width from FormFields with the label and note at the same index
 * here, and numbers the question within its group. ApplicationLineModeTexts builds the result on
 * its first call and hands out the same object from then on.
 */
#include "app/form_prompts.h"

#include "app/form_fields.h"

namespace {

// The line mode's own name for each field, short enough to stand beside its answer on a 40-cell
// line, and what else a question must say.
struct FieldWords {
    const char* label;
    const char* note;
};

// Matched to FormFields by index alone, so both tables must keep the same order. A missing row
// would still compile and leave a null label at the end.
constexpr FieldWords kFieldWords[kFormFieldCount] = {
    {"Handle", nullptr},
    {"Current affiliations", nullptr},
    {"Previous affiliations", nullptr},
    {"Letter code", "2 or 3 letters, which name the record"},
    {"Positions applied for", nullptr},
    {"Real name", nullptr},
    {"Phone area code", nullptr},
    {"Phone, first 3 digits", nullptr},
    {"Phone, last 4 digits", nullptr},
    {"Address line 1", nullptr},
    {"Address line 2", nullptr},
    {"City", nullptr},
    {"State", nullptr},
    {"Zip (not saved)", nullptr},
    {"Country", nullptr},
    {"Internet e-mail", nullptr},
    {"Web page", nullptr},
    {"Best way to contact you", nullptr},
    {"Do you run a bbs? y for yes", nullptr},
    {"Board's name", nullptr},
    {"Board's number", nullptr},
    {"Board's affiliations", nullptr},
    {"Board's sysops", nullptr},
};

constexpr int kBoardFieldCount = kFormFieldCount - kAlwaysAskedFieldCount;

// The counts 19 and 4 are written out by hand here and in the two board messages, so they must be
// changed together with the field constants.
constexpr const char kOpening[] =
    "zarn application generator, one question a line: 19 questions, and 4 more if you run a board.\n"
    "Type each answer and press Enter. Esc, or Ctrl-D on an empty answer, quits without saving.\n";
constexpr const char kBoardQuestions[] = "You run a board: 4 questions about it follow.";
constexpr const char kNothingSaved[] = "Nothing was saved.";

struct Prompts {
    FieldPrompt fields[kFormFieldCount];

    Prompts() : fields{} {
        for (int i = 0; i < kFormFieldCount; ++i) {
            const FormField& field = FormFields[i];
            // Numbering restarts for the board group: i = 18 becomes question 19 of 19, while i =
            // 19 becomes 1 of 4 and alone carries the announcement.
            const bool board = i >= kAlwaysAskedFieldCount;
            fields[i] = {field.column,
                         field.row,
                         field.width,
                         kFieldWords[i].label,
                         board ? i - kAlwaysAskedFieldCount + 1 : i + 1,
                         board ? kBoardFieldCount : kAlwaysAskedFieldCount,
                         i == kAlwaysAskedFieldCount ? kBoardQuestions : nullptr,
                         kFieldWords[i].note};
        }
    }
};

}  // namespace

const char kBoardQuestionsSkipped[] = "The 4 questions about a board are asked only after y, so they are skipped.";

const LineModeTexts& ApplicationLineModeTexts() {
    // Static because the caller gets a reference; kPrompts comes first, since kTexts is made from
    // its fields.
    static const Prompts kPrompts;
    static const LineModeTexts kTexts{kOpening, kPrompts.fields, kFormFieldCount, kNothingSaved};
    return kTexts;
}
