/*
 * Runs the form from a cleared screen to a saved record. Each field's editor fills one member of a
 * shared answer set, the board answer decides whether the last four fields are asked, and the
 * record is written before the program exits.
 */
#include "app/application_form.h"

#include "app/answer_set.h"
#include "app/form_fields.h"
#include "app/form_image.h"
#include "app/form_prompts.h"
#include "app/record_writer.h"
#include "console/console.h"
#include "screen/field_editor.h"
#include "screen/screen_image.h"

namespace {

// Lives for the whole run; the record writer reads it after the last field.
AnswerSet answers;

void AskField(const FormField& field) {
    ConsoleMoveTo(field.column, field.row);
    EditField(field.width, answers.*field.answer, ' ');
}

}  // namespace

void RunApplicationForm() {
    answers = AnswerSet{};
    ConsoleClear();
    ExpandScreenImage(FormImage, &ScreenCells[0], kFormImageLength);
    for (int i = 0; i < kAlwaysAskedFieldCount; ++i) AskField(FormFields[i]);
    // Has to follow the first loop, which fills runs_bbs; on a no, the board answers stay as the
    // reset above left them.
    if (RunsBoard(answers)) {
        for (int i = kAlwaysAskedFieldCount; i < kFormFieldCount; ++i) AskField(FormFields[i]);
    } else {
        ConsoleAnnounce(kBoardQuestionsSkipped);
    }
    WriteApplicationRecord(answers);
    ProgramExit(0);
}
