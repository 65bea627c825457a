#include "app/form_prompts.h"

#include "app/form_fields.h"

namespace {

// Each field's label as the form shows it; the phone number's three parts each named.
constexpr const char* kFieldLabels[kFormFieldCount] = {
    "Handle",
    "Current Affils",
    "Previous Affils",
    "2-3letter",
    "positions are you applying for",
    "Real name",
    "Phone number, area code",
    "Phone number, first three digits",
    "Phone number, last four digits",
    "Address line1",
    "Address line2",
    "City",
    "State",
    "Zip",
    "Country",
    "Internet e-mail",
    "Web Page",
    "What is the best way to contact you",
    "Do you run a bbs? y for yes",
    "Name",
    "Number",
    "Affils",
    "Sysops",
};

constexpr int kBoardFieldCount = kFormFieldCount - kAlwaysAskedFieldCount;

constexpr const char kOpening[] =
    "zarn application generator, one question a line: 19 questions, and 4 more if you run a board.\n"
    "Type each answer and press Enter. Esc or Ctrl-D quits without saving.\n";
constexpr const char kBoardQuestions[] = "You run a board: 4 questions about it follow.";
constexpr const char kNothingSaved[] = "Nothing was saved.";

struct Prompts {
    FieldPrompt fields[kFormFieldCount];

    Prompts() : fields{} {
        for (int i = 0; i < kFormFieldCount; ++i) {
            const FormField& field = FormFields[i];
            const bool board = i >= kAlwaysAskedFieldCount;
            fields[i] = {field.column,
                         field.row,
                         field.width,
                         kFieldLabels[i],
                         board ? i - kAlwaysAskedFieldCount + 1 : i + 1,
                         board ? kBoardFieldCount : kAlwaysAskedFieldCount,
                         i == kAlwaysAskedFieldCount ? kBoardQuestions : nullptr};
        }
    }
};

}  // namespace

const LineModeTexts& ApplicationLineModeTexts() {
    static const Prompts kPrompts;
    static const LineModeTexts kTexts{kOpening, kPrompts.fields, kFormFieldCount, kNothingSaved};
    return kTexts;
}
