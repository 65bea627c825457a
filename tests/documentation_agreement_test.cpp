// The documents give the program's real figures and point to the one home of its reference facts:
// the window it asks for, in the README, the terminal page, the manual page and --help; the
// manual page named by --help and the README; a sample record that is the program's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
    TmuxSession tmux(ShellQuote(ZARNAPP_BINARY), directory.Path(), "tmux-256color", 80, 10);
    ASSERT_TRUE(tmux.WaitForText("at least 80 x ")) << tmux.Capture();
    std::smatch match;
    const std::string screen = tmux.Capture();
    ASSERT_TRUE(std::regex_search(screen, match, std::regex("at least 80 x ([0-9]+)"))) << screen;
    tmux.Press("Escape");
    const int rows = std::stoi(match[1]);
    // The form takes every row but the last, which the shell gets at the end.
    const std::string form = "form of 80 \u00D7 " + std::to_string(rows - 1) + " characters";
    const std::string window = "at least 80 columns wide and " + std::to_string(rows) + " rows high";

    // The README gives the form's size; the terminal page the smallest window and what it costs.
    std::string readme = ReadFileBytes(kSource + "/README.md");
    std::replace(readme.begin(), readme.end(), '\n', ' ');
    EXPECT_NE(readme.find(form), std::string::npos) << form;
    std::string terminal = ReadFileBytes(kSource + "/docs/terminal.md");
    std::replace(terminal.begin(), terminal.end(), '\n', ' ');
    EXPECT_NE(terminal.find(window), std::string::npos) << window;
    const std::string smallest = "At 80 \u00D7 " + std::to_string(rows) + " an error line";
    EXPECT_NE(terminal.find(smallest), std::string::npos) << smallest;
    const std::string page = RunCommand("MANWIDTH=200 man -E UTF-8 -l " + ShellQuote(kSource + "/docs/zarnapp.1"));
    EXPECT_NE(page.find(form), std::string::npos) << form;
    EXPECT_NE(page.find(window), std::string::npos) << window;
    EXPECT_NE(Help().find("(80 x " + std::to_string(rows) + " at least)"), std::string::npos) << Help();
}

// The keys, the record and the exit statuses are the manual page's alone: --help and the README
// name it rather than repeat them.
TEST(DocumentationAgreement, HelpAndReadmePointToTheManualPage) {
    const std::string help = Help();
    EXPECT_NE(help.find("man zarnapp\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("Exit status"), std::string::npos) << "--help repeats the manual page's statuses";
    const std::string readme = ReadFileBytes(kSource + "/README.md");
    EXPECT_NE(readme.find("`man zarnapp`"), std::string::npos);
    EXPECT_NE(readme.find("(docs/zarnapp.1)"), std::string::npos);
    EXPECT_EQ(readme.find("## Exit statuses"), std::string::npos) << "the README repeats the manual page's statuses";
    EXPECT_EQ(readme.find("## Keys"), std::string::npos) << "the README repeats the manual page's keys";
}

// The README's sample record is one the program saves: its lines, less their ends, are those of a
// run in the line mode given the README's own answers.
TEST(DocumentationAgreement, TheReadmesSampleRecordIsTheProgramsOwn) {
    const std::string readme = ReadFileBytes(kSource + "/README.md");
    std::smatch block;
    ASSERT_TRUE(std::regex_search(readme, block, std::regex("\nA record, as saved by [^]*?\n\n((    [^\n]*\n)+)")))
        << "no sample record after \"A record, as saved by\"";
    const std::string sample = std::regex_replace(std::string(block[1]), std::regex("(^|\n)    "), "$1");
    // Each line is a caption and its answer; the answers, the phone number's three parts and the
    // letter code and zip (which no line holds) in the form's order, make the answer file.
    std::vector<std::string> answers;
    std::istringstream lines(sample);
    for (std::string line; std::getline(lines, line);) answers.push_back(line.substr(line.find("  ") + 2));
    ASSERT_EQ(answers.size(), 15u) << sample;
    std::smatch phone;
    ASSERT_TRUE(std::regex_match(answers[5], phone, std::regex("\\(([0-9]{3})\\)([0-9]{3})-([0-9]{4})")));
    std::vector<std::string> typed(answers.begin(), answers.begin() + 3);
    typed.insert(typed.end(), {"ZED", answers[3], answers[4], phone[1], phone[2], phone[3]});
    typed.insert(typed.end(), answers.begin() + 6, answers.begin() + 10);
    typed.push_back("62701");
    typed.insert(typed.end(), answers.begin() + 10, answers.end());

    TempDirectory directory;
    std::string answer_file;
    for (const std::string& answer : typed) answer_file += answer + "\n";
    std::ofstream(directory.File("answers.txt"), std::ios::binary) << answer_file;
    RunCommand("cd " + ShellQuote(directory.Path()) + " && " + ShellQuote(ZARNAPP_BINARY) +
               " --accessible < answers.txt > /dev/null");
    std::string record = ReadFileBytes(directory.File("ZED-zarn.app"));
    EXPECT_EQ(std::regex_replace(record, std::regex("\r\n"), "\n"), sample);
}

// The record's name keeps the letter code's case, as the manual and the record page say: here,
// on a file system that tells case, abc and ABC are two records.
TEST(DocumentationAgreement, TheLetterCodesCaseMakesTheRecordsTheDocumentsSay) {
    TempDirectory directory;
    for (const char* code : {"abc", "ABC"}) {
        std::string answers = "Zed\n\n\n" + std::string(code) + "\n";
        for (int field = 5; field <= 19; ++field) answers += "\n";
        std::ofstream(directory.File("answers.txt"), std::ios::binary) << answers;
        RunCommand("cd " + ShellQuote(directory.Path()) + " && " + ShellQuote(ZARNAPP_BINARY) +
                   " --accessible < answers.txt > /dev/null");
    }
    EXPECT_EQ(ReadFileBytes(directory.File("abc-zarn.app")).rfind("Ripped handle:  Zed\r\n", 0), 0u);
    EXPECT_EQ(ReadFileBytes(directory.File("ABC-zarn.app")).rfind("Ripped handle:  Zed\r\n", 0), 0u);
    // Both pages as running text: their words with one space between.
    const std::string page = std::regex_replace(
        RunCommand("MANWIDTH=200 man -E UTF-8 -l " + ShellQuote(kSource + "/docs/zarnapp.1")), std::regex("\\s+"), " ");
    EXPECT_NE(page.find("The name keeps the code's case: on Linux abc and ABC make two records, abc-zarn.app and "
                        "ABC-zarn.app; on Windows, and on any file system that ignores case, they are one"),
              std::string::npos)
        << page;
    const std::string record_page =
        std::regex_replace(ReadFileBytes(kSource + "/docs/record.md"), std::regex("\\s+"), " ");
    EXPECT_NE(record_page.find("The name keeps the code's case: on Linux `abc` and `ABC` make two records, "
                               "`abc-zarn.app` and `ABC-zarn.app`; on Windows, and on any file system that ignores "
                               "case, they are one record"),
              std::string::npos);
}

// Columns as a terminal counts them: one for each character, not for each UTF-8 byte.
std::size_t Columns(const std::string& line) {
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The README reads in an 80-column pager and in Notepad without a wrapped word, tables and code
// included; so does every page's prose under docs/, where only a table row or a command may be wider.
TEST(DocumentationAgreement, EveryPageFitsEightyColumns) {
    std::vector<std::string> pages = {kSource + "/README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/docs")) {
        if (entry.path().extension() == ".md") pages.push_back(entry.path().string());
    }
    EXPECT_GE(pages.size(), 7u);
    for (const std::string& page : pages) {
        const bool readme = page == pages.front();
        std::istringstream lines(ReadFileBytes(page));
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            const bool table_or_code = line.rfind("|", 0) == 0 || line.rfind("    ", 0) == 0;
            if (readme || !table_or_code) {
                EXPECT_LE(Columns(line), 80u) << page << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
