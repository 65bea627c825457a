// The figures of the board's page of steps are the program's own.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/form_fields.h"
#include "tests/support/expected_record.h"
#include "tests/support/temp_directory.h"

namespace {

// The room the page gives an application is that of the longest record: every field full, and
// the board's four fields asked.
TEST(SshBoardPage, GivesTheSizeOfTheLongestRecord) {
    AnswerSet answers{};
    for (const FormField& field : FormFields) SetAnswerText(answers.*field.answer, std::string(field.width, 'y'));
    const std::string page = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md");
    std::smatch figure;
    ASSERT_TRUE(std::regex_search(page, figure, std::regex("a record of at most\\s+([0-9,]+)\\s+bytes"))) << page;
    EXPECT_EQ(std::regex_replace(std::string(figure[1]), std::regex(","), ""),
              std::to_string(ExpectedRecord(answers).size()));
}

}  // namespace
