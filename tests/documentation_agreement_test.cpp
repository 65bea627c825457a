// The README, the manual page and --help give the program's real figures: the window it asks
// for and the exit statuses it has.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kSource = ZARN_SOURCE_DIR;

std::string Help() { return RunCommand(ShellQuote(ZARNAPP_BINARY) + " --help"); }

TEST(DocumentationAgreement, TheWindowSizeIsTheOneTheProgramAsksFor) {
    TempDirectory directory;
    TmuxSession tmux(ShellQuote(ZARNAPP_BINARY), directory.path(), "tmux-256color", 80, 10);
    ASSERT_TRUE(tmux.WaitForText("at least 80 x ")) << tmux.Capture();
    std::smatch match;
    const std::string screen = tmux.Capture();
    ASSERT_TRUE(std::regex_search(screen, match, std::regex("at least 80 x ([0-9]+)"))) << screen;
    tmux.Press("Escape");
    const int rows = std::stoi(match[1]);
    // The form takes every row but the last, which the shell gets at the end.
    const std::string form = "form of 80 \u00D7 " + std::to_string(rows - 1) + " characters";
    const std::string window = "at least 80 columns wide and " + std::to_string(rows) + " rows high";

    std::string readme = ReadFileBytes(kSource + "/README.md");
    std::replace(readme.begin(), readme.end(), '\n', ' ');
    EXPECT_NE(readme.find(form), std::string::npos) << form;
    EXPECT_NE(readme.find(window), std::string::npos) << window;
    const std::string page = RunCommand("MANWIDTH=200 man -E UTF-8 -l " + ShellQuote(kSource + "/docs/zarnapp.1"));
    EXPECT_NE(page.find(form), std::string::npos) << form;
    EXPECT_NE(page.find(window), std::string::npos) << window;
    EXPECT_NE(Help().find("(80 x " + std::to_string(rows) + " at least)"), std::string::npos) << Help();
}

TEST(DocumentationAgreement, HelpGivesEveryExitStatusOfTheReadme) {
    const std::string readme = ReadFileBytes(kSource + "/README.md");
    const std::size_t table = readme.find("## Exit statuses");
    ASSERT_NE(table, std::string::npos);
    // "| 0 | ...", "| 128 + n (as the shell shows it) | ...", "| other | ...", up to the table's end.
    std::vector<std::string> statuses;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line) && (line.empty() || line[0] == '|')) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^\\| ([0-9]+)( \\+ n)?[ |]"))) {
            statuses.push_back(match[2].matched ? std::string(match[1]) + "+n" : std::string(match[1]));
        } else if (line.rfind("| other |", 0) == 0) {
            statuses.push_back("other");
        }
    }
    EXPECT_GE(statuses.size(), 5u) << readme.substr(table, 600);

    const std::string help = Help();
    const std::size_t section = help.find("Exit status:\n");
    ASSERT_NE(section, std::string::npos) << help;
    for (const std::string& status : statuses) {
        EXPECT_NE(help.find("\n  " + status + " ", section), std::string::npos) << "--help lacks status " << status;
    }
}

}  // namespace
