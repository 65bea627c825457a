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

// Step 1 installs the package from where `make deb` puts it: the build directory, named as the
// page names the directory the command runs in (the top of the source tree).
TEST(SshBoardPage, InstallsThePackageFromWhereMakeDebPutsIt) {
    const std::string page = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md");
    const std::string makefile = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/Makefile");
    std::smatch build_directory;
    ASSERT_TRUE(std::regex_search(makefile, build_directory, std::regex("\nBUILD_DIR \\?= (\\S+)\n")));
    ASSERT_TRUE(std::regex_search(
        makefile, std::regex("\ndeb:[^\n]*\n(\t[^\n]*\n)*\t[^\n]*debian_package\\.sh \\. \\$\\(BUILD_DIR\\)\n")))
        << "make deb no longer makes the package in the build directory";
    std::smatch step;
    ASSERT_TRUE(std::regex_search(
        page, step, std::regex("\n1\\. Install zarnapp:([^`]*)`make deb`([^\n]*\n)+?\n +apt install ([^\n]+)\n")))
        << page;
    EXPECT_EQ(std::string(step[3]), "./" + std::string(build_directory[1]) + "/zarnapp_*.deb");
    EXPECT_NE(page.find("from the top of the source tree"), std::string::npos);
}

}  // namespace
