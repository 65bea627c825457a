/*
 * Runs the whole application form on an in-memory console and checks what an applicant would see
 * and what is left on disk. Each test scripts the keys, lets the form run in a fresh temporary
 * directory, and then compares the exit status, the screen, the cursor and the file names. The end
 * of the program arrives as a ProgramEnded exception, so a run can be examined after it is over.
 */
#include "app/application_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/form_fields.h"
#include "console/console.h"
#include "console/memory/memory_console.h"
#include "tests/support/key_script.h"
#include "tests/support/sample_answers.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_directory.h"

namespace {

struct FlowResult {
    int status;
    std::vector<std::string> files;
};

// Runs the whole form in a fresh directory on the memory console with the given key script.
FlowResult RunForm(MemoryConsole& console, const std::string& keys, const TempDirectory& directory) {
    TypeScript(console, keys);
    ScopedChdir inside(directory.Path());
    // The status stays -1 if the form returns without ending the program, so a test that expects 0
    // also proves that the end came through ProgramEnded.
    FlowResult result{-1, {}};
    try {
        RunApplicationForm();
    } catch (const ProgramEnded& ended) {
        result.status = ended.status;
    }
    // Lists everything in the directory, so a leftover file fails a test as surely as a missing
    // record. The iterator's order is unspecified, which does no harm while the tests expect one
    // file at most.
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        result.files.push_back(entry.path().filename().string());
    }
    return result;
}

std::string TypedAnswers(int count, const char* board_answer) {
    std::string keys;
    // Index 18 is the question whether the applicant runs a board. A count of 19 therefore stops
    // right after that answer, and 23 adds the four board fields.
    for (int i = 0; i < count; ++i)
        keys += (i == 18 ? std::string(board_answer) : kSampleAnswers[static_cast<std::size_t>(i)]) + "\r";
    return keys;
}

TEST(ApplicationForm, TakesEveryFieldAtItsPlaceWhenTheApplicantRunsABoard) {
    for (const char* yes : {"y", "Y"}) {
        TempDirectory directory;
        MemoryConsole console;
        const FlowResult result = RunForm(console, TypedAnswers(23, yes), directory);
        EXPECT_EQ(result.status, 0);
        // No key left over means that the form asked for every scripted answer and did not end
        // early.
        EXPECT_EQ(console.KeysLeft(), 0u);
        for (int i = 0; i < kFormFieldCount; ++i) {
            const FormField& field = FormFields[i];
            const std::string expected = i == 18 ? std::string(yes) : kSampleAnswers[static_cast<std::size_t>(i)];
            EXPECT_EQ(ScreenText(field.column, field.row, static_cast<int>(expected.size())), expected)
                << "field " << i + 1;
        }
        // Left at column 1 below the sysops field.
        EXPECT_EQ(ConsoleColumn(), 1);
        EXPECT_EQ(ConsoleRow(), 15);
        EXPECT_EQ(result.files, std::vector<std::string>{"ABC-zarn.app"});
    }
}

// Only "y" and "Y" are yes: every other answer the field takes, each printable character and none,
// skips the board fields.
TEST(ApplicationForm, SkipsTheBoardFieldsUnlessTheAnswerIsYes) {
    std::vector<std::string> answers{""};
    // With the empty answer this makes 96 runs: one for each code from 32 to 126, and one for
    // none.
    for (char c = ' '; c <= '~'; ++c) answers.emplace_back(1, c);
    for (const std::string& answer : answers) {
        SCOPED_TRACE("board answer '" + answer + "'");
        const bool yes = answer == "y" || answer == "Y";
        TempDirectory directory;
        MemoryConsole console;
        // '<' opens a key name in a key script: written as its code.
        const std::string typed = answer == "<" ? "<60>" : answer;
        // A script with only 19 answers runs dry if a board field is asked, which ends the run with 255.
        const FlowResult result = RunForm(console, TypedAnswers(yes ? 23 : 19, typed.c_str()), directory);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(console.KeysLeft(), 0u);
        EXPECT_EQ(ConsoleColumn(), 1);
        // The final row shows which way the form went: 15 below the last board field, 10 when
        // those fields are skipped.
        EXPECT_EQ(ConsoleRow(), yes ? 15 : 10);
        if (!yes) {
            EXPECT_EQ(ScreenText(41, 11, 39), std::string(39, ' ')) << "board name field was drawn";
        }
        // Stops the test here if the record is missing, since the lines below read it.
        ASSERT_EQ(result.files, std::vector<std::string>{"ABC-zarn.app"});
        const std::string record = ReadFileBytes(directory.File("ABC-zarn.app"));
        std::size_t lines = 0;
        // Each search resumes two characters on, past the CR LF just counted. The four board
        // fields account for the difference between 15 and 19 lines.
        for (std::size_t at = record.find("\r\n"); at != std::string::npos; at = record.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, yes ? 19u : 15u);
    }
}

TEST(ApplicationForm, AnAllEmptyApplicationIsStillSaved) {
    TempDirectory directory;
    MemoryConsole console;
    // Nineteen Enters are enough: the empty board answer is not a yes, so no further field is
    // asked. The empty letter code leaves nothing before the hyphen in the record's name.
    const FlowResult result = RunForm(console, std::string(19, '\r'), directory);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.files, std::vector<std::string>{"-zarn.app"});
}

TEST(ApplicationForm, AsksTheFieldsInFormOrder) {
    TempDirectory directory;
    MemoryConsole console;
    RunForm(console, std::string(19, '\r'), directory);
    std::vector<std::pair<int, int>> field_starts;
    for (int i = 0; i < kAlwaysAskedFieldCount; ++i) field_starts.emplace_back(FormFields[i].column, FormFields[i].row);
    // With only Enter typed, the cursor never leaves a field's first cell, so the places where the
    // console waited for a key are the field starts, in the order asked.
    EXPECT_EQ(console.CursorAtWaits(), field_starts);
}

TEST(ApplicationForm, EscAndBreakEndTheRunWithoutARecord) {
    struct Ending {
        const char* keys;
        bool then_break;
        int status;
    };
    // Esc in the second field ends with 0, a break at the same point with 255. The third script
    // runs dry after the letter code, so even a run that already knows its record's name must
    // leave no file.
    for (const Ending& ending : {Ending{"Zed\rGroup\x1b", false, 0}, Ending{"Zed\rGroup", true, 255},
                                 Ending{"Zed\r\r\rABC\r", false, 255} /* input ends */}) {
        TempDirectory directory;
        MemoryConsole console;
        // The keys are queued here rather than by RunForm, because the break has to be placed
        // behind them before the form starts; RunForm then gets an empty script.
        TypeScript(console, ending.keys);
        if (ending.then_break) console.BreakAfterQueuedKeys();
        const FlowResult result = RunForm(console, "", directory);
        EXPECT_EQ(result.status, ending.status) << ending.keys;
        EXPECT_TRUE(result.files.empty()) << ending.keys;
        EXPECT_EQ(ScreenText(8, 2, 3), "Zed");
    }
}

}  // namespace
