// The zip as a Windows user gets it: its texts, as Notepad opens them (plain ASCII with CR LF line
// ends; the manual's tables laid out, left-aligned and unhyphenated), a README of its own, the
// licence texts, and a stripped program with its version information that runs alone.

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

std::string Unzipped(const std::string& name) {
    return RunCommand("unzip -p " + ShellQuote(ZARN_WINDOWS_ZIP) + " '*/" + name + "'");
}

// The text with LF line ends, as the tree holds it.
std::string WithLf(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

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
    for (const char* name : {"zarnapp.txt", "README.txt", "windows.txt", "LICENSE.txt"}) {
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

// Written for someone who unpacked the zip: how to run the program, where the record goes, the keys,
// the line mode and the error line, and nothing of building it or of Unix packaging.
TEST_F(WindowsPackage, TheReadmeIsForWindowsUsers) {
    const std::string readme = WithLf(Unzipped("README.txt"));
    EXPECT_EQ(readme, ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/windows-readme.txt"));
    for (const char* told : {"zarnapp.exe", "double-click", "zarnapp.txt", "ABC-zarn.app", "Esc", "Ctrl-Break",
                             "--accessible", "Runtime error NNN at SSSS:LLLL.", "nothing is saved"}) {
        EXPECT_NE(readme.find(told), std::string::npos) << told;
    }
    const std::regex unix_words("\\b(make|apt|apt-get|dpkg|debian|sudo|man|build|cmake|wine)\\b|\\.md\\b",
                                std::regex::icase);
    std::smatch word;
    EXPECT_FALSE(std::regex_search(readme, word, unix_words)) << word.str();
    // Every file it names is in the zip.
    const std::string names = RunCommand("unzip -Z1 " + ShellQuote(ZARN_WINDOWS_ZIP));
    const std::regex file("\\b[A-Za-z]+\\.(txt|exe)\\b");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), file); it != std::sregex_iterator(); ++it) {
        if (it->str() == "answers.txt") continue;  // the user's own
        EXPECT_NE(names.find("/" + it->str() + "\n"), std::string::npos) << it->str();
    }
}

// The program's MIT licence word for word, and the notices of the MinGW-w64 runtime parts linked
// into the exe, as Debian's copyright file of them words them.
TEST_F(WindowsPackage, TheLicenceHoldsTheProgramsAndTheRuntimesNotices) {
    const std::string licence = WithLf(Unzipped("LICENSE.txt"));
    const std::string mit = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/LICENSE");
    EXPECT_EQ(licence.rfind(mit, 0), 0u) << licence.substr(0, 300);
    for (const char* notice :
         {"Copyright (c) 2011-2016 mingw-w64 project", "Copyright (c) 2010 Lockless Inc.",
          "Copyright (c) 2009-2016 the mingw-w64 project", "Copyright (c) 1997-2001 Lucent Technologies"}) {
        EXPECT_NE(licence.find(notice), std::string::npos) << notice;
    }
    const std::string debian = ReadFileBytes("/usr/share/doc/mingw-w64-x86-64-dev/copyright");
    if (debian == "<missing>") return;
    // Each paragraph of the notices' licence texts as that file has it: its lines indented by a
    // space, with " ." between paragraphs.
    int paragraphs = 0;
    for (const std::string& paragraph : Lines(licence.substr(mit.size()), "\n\n")) {
        if (paragraph.size() < 100 || paragraph.find("zarnapp") != std::string::npos) continue;
        std::string indented;
        for (const std::string& line : Lines(paragraph, "\n")) indented += " " + line + "\n";
        EXPECT_NE(debian.find(indented), std::string::npos) << indented;
        ++paragraphs;
    }
    EXPECT_GE(paragraphs, 10);
}

// Stripped, its debug data beside the zip under the name its debug link gives, with the version
// information Explorer shows, and needing only Windows' own DLLs: the unpacked exe runs alone.
TEST_F(WindowsPackage, TheProgramIsStrippedVersionedAndRunsAlone) {
    TempDirectory unpacked;
    ASSERT_EQ(
        RunCommand("cd " + ShellQuote(unpacked.Path()) + " && unzip -q " + ShellQuote(ZARN_WINDOWS_ZIP) + "; echo $?"),
        "0\n");
    const std::string exe = RunCommand("ls " + ShellQuote(unpacked.Path()) + "/*/zarnapp.exe | tr -d '\\n'");
    const std::string sections = RunCommand("x86_64-w64-mingw32-objdump -h " + ShellQuote(exe));
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << sections;
    EXPECT_NE(sections.find(".gnu_debuglink"), std::string::npos) << sections;
    EXPECT_EQ(RunCommand("x86_64-w64-mingw32-objdump -t " + ShellQuote(exe) + " | grep -c '^\\['"), "0\n");
    const std::string debug =
        std::string(ZARN_WINDOWS_ZIP).substr(0, std::string(ZARN_WINDOWS_ZIP).rfind('/')) + "/zarnapp.exe.debug";
    EXPECT_NE(RunCommand("x86_64-w64-mingw32-objdump -h " + ShellQuote(debug)).find(".debug_info"), std::string::npos);
    EXPECT_EQ(RunCommand("x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink=/dev/stdout " + ShellQuote(exe) +
                         " /dev/null | head -c 17"),
              "zarnapp.exe.debug");
    EXPECT_EQ(RunCommand("unzip -Z1 " + ShellQuote(ZARN_WINDOWS_ZIP) + " | grep -c debug"), "0\n");

    if (RunCommand("command -v wrestool") == "") {
        ADD_FAILURE() << "needs wrestool (Debian: icoutils) to read the version information";
    } else {
        const std::string strings = RunCommand("wrestool -x --raw -t16 " + ShellQuote(exe) + " | strings -el");
        const std::string version = ZARNAPP_VERSION;
        for (const std::string& pair : {"FileVersion\n" + version + "\n", "ProductVersion\n" + version + "\n",
                                        std::string("ProductName\nzarnapp\n"),
                                        std::string("LegalCopyright\nCopyright (c) 2026 The zarnapp developers\n")}) {
            EXPECT_NE(strings.find(pair), std::string::npos) << pair << "\n" << strings;
        }
    }

    const std::string imports = RunCommand("x86_64-w64-mingw32-objdump -p " + ShellQuote(exe) + " | grep 'DLL Name'");
    std::istringstream dlls(imports);
    for (std::string line; std::getline(dlls, line);) {
        EXPECT_TRUE(std::regex_search(
            line, std::regex("DLL Name: (KERNEL32|ADVAPI32|USER32|msvcrt)\\.dll$", std::regex::icase)))
            << line;
    }
    EXPECT_EQ(RunCommand("cd " + ShellQuote(exe.substr(0, exe.rfind('/'))) + " && ls | grep -ci '\\.dll$'"), "0\n");
    EXPECT_EQ(RunCommand("ZARN_WINE64=" + ShellQuote(ZARN_WINE64) + " " + ShellQuote(ZARN_WINE_RUN) + " " +
                         ShellQuote(ZARN_WINE_PREFIX) + " " + ShellQuote(exe) + " --version 2>/dev/null | tr -d '\\r'"),
              "zarnapp " + std::string(ZARNAPP_VERSION) + "\n");
}

}  // namespace
