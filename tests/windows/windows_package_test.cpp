// The zip's texts, as a Windows user opens them in Notepad: plain ASCII with CR LF line ends; the
// manual's tables laid out, left-aligned and unhyphenated.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = text.find(end, start);
        if (stop == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

struct WindowsPackage : ::testing::Test {
    std::string manual;
    void SetUp() override {
        if (access(ZARN_WINDOWS_ZIP, R_OK) != 0) GTEST_SKIP() << "no Windows package at " << ZARN_WINDOWS_ZIP;
        manual = RunCommand("unzip -p " + ShellQuote(ZARN_WINDOWS_ZIP) + " '*/zarnapp.txt'");
        ASSERT_GT(manual.size(), 1000u);
    }
};

// Every text in the zip, the manual and the pages alike.
TEST_F(WindowsPackage, TheTextsAreAsciiWithCrLfLineEnds) {
    for (const char* name : {"zarnapp.txt", "README.txt", "windows.txt"}) {
        SCOPED_TRACE(name);
        const std::string text =
            RunCommand("unzip -p " + ShellQuote(ZARN_WINDOWS_ZIP) + " '*/" + std::string(name) + "'");
        ASSERT_GT(text.size(), 1000u);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            ASSERT_TRUE((byte >= 32 && byte < 127) || byte == '\r' || byte == '\n')
                << "byte " << int{byte} << " at " << i;
            if (byte == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at " << i;
            }
            if (byte == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at " << i;
            }
        }
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_EQ(RunCommand("unzip -Z1 " + ShellQuote(ZARN_WINDOWS_ZIP) + " | grep -c '\\.md$'"), "0\n");
}

// Each table of the page comes out as columns under a rule; tbl's format lines never show.
TEST_F(WindowsPackage, TheTextManualsTablesAreLaidOut) {
    std::ifstream page(ZARN_MANUAL_PAGE);
    std::stringstream source;
    source << page.rdbuf();
    const std::vector<std::string> page_lines = Lines(source.str(), "\n");
    int tables = 0;
    for (std::size_t i = 0; i + 2 < page_lines.size(); ++i) {
        if (page_lines[i] != ".TS") continue;
        ++tables;
        const std::string& format = page_lines[i + 1];  // "r l l."
        EXPECT_EQ(manual.find(format), std::string::npos) << format;
        // The heading row, its cells apart by spaces alone.
        std::string heading = page_lines[i + 2];
        const std::regex cells("([^\t]+)\t+");
        heading = std::regex_replace(heading, cells, "$1 +");
        EXPECT_TRUE(std::regex_search(manual, std::regex("\r\n *" + heading + " *\r\n *-{40,} *\r\n"))) << heading;
    }
    EXPECT_EQ(tables, 2);
}

// No word is split across lines, and no line is stretched with extra spaces between its words.
TEST_F(WindowsPackage, TheTextManualIsLeftAlignedAndUnhyphenated) {
    const std::regex split_word("[A-Za-z]-$");
    const std::regex stretched("[a-z,;]  +[a-z]");
    for (const std::string& line : Lines(manual, "\r\n")) {
        EXPECT_FALSE(std::regex_search(line, split_word)) << line;
        // Past the tags of the option and key lists, which are set in a column of their own.
        if (line.size() > 24) {
            EXPECT_FALSE(std::regex_search(line.substr(24), stretched)) << line;
        }
    }
}

}  // namespace
