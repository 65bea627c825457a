// The manual page: it renders without a single warning, states what the program really writes,
// and `cmake --install` puts it where man finds it, under DESTDIR when one is given.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/record_captions.h"
#include "app/record_failure.h"
#include "records/records_export.h"
#include "records/records_usage.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

// Runs man, groff, gzip and cmake as shell commands and checks the resulting text, much of it
// against constants taken from the program's own headers, so a change in the code that the pages
// miss fails here. RunShell captures a command's status and both streams, Rendered uses it to turn
// a page into plain text, and Section cuts out the part a test searches. The last two tests
// instead install the build tree into a temporary root and read the pages back from there, so
// ZARN_BINARY_DIR must already be built. The tests share nothing but constants and helpers, and
// run in any order.
const std::string kManualPage = std::string(ZARN_SOURCE_DIR) + "/docs/zarnapp.1";
const std::string kRecordsManualPage = std::string(ZARN_SOURCE_DIR) + "/docs/zarnapp-records.1";

struct CommandRun {
    // The exit status as the digits the shell echoed, so callers compare it with "0" and not with
    // a number.
    std::string status;
    std::string out;
    std::string err;
};

// The parentheses make the redirections cover a whole pipeline or list, not just its last command.
// Only `echo $?` then writes to what RunCommand returns, which keeps the status apart from the
// command's own output.
CommandRun RunShell(const std::string& command) {
    TempDirectory directory;
    const std::string status = RunCommand("(" + command + ") > " + ShellQuote(directory.File("out")) + " 2> " +
                                          ShellQuote(directory.File("err")) + "; echo $?");
    // Both files are read while the return value is built, before `directory` goes out of scope.
    // The cut at the newline turns "0\n" into "0".
    return {status.substr(0, status.find('\n')), ReadFileBytes(directory.File("out")),
            ReadFileBytes(directory.File("err"))};
}

// The page as man shows it, `width` columns wide, without bold or underlining.
std::string Rendered(const std::string& page, int width) {
    // Only standard output is kept: a page man cannot show comes back without its sections, and
    // the callers' searches then fail.
    return RunShell("MANWIDTH=" + std::to_string(width) + " man -E UTF-8 -l " + ShellQuote(page)).out;
}

// The lines from a section's heading to the next heading (a line that starts with a capital).
std::string Section(const std::string& rendered, const std::string& heading) {
    // The newlines on both sides make the heading a whole line, so a mention of it within the text
    // does not match. A heading on the very first line would not be found; man puts the title
    // there.
    const std::size_t start = rendered.find("\n" + heading + "\n");
    // A section that is found includes its heading and so is never empty, which lets callers take
    // "" to mean that it is missing.
    if (start == std::string::npos) return "";
    // This is the newline that ends the heading line. With "T\nNAME\n  a\nKEYS\n" and NAME, start
    // is 1 and end is 6; the search goes on from 7, stops at the newline at 10 before the K, and
    // the result is the 8 characters "NAME\n  a".
    std::size_t end = start + 1 + heading.size();
    while ((end = rendered.find('\n', end + 1)) != std::string::npos) {
        // Body text is indented, so a capital in the first column marks the next heading. The cast
        // is needed because isupper is undefined for the negative values that UTF-8 bytes have
        // where char is signed.
        if (end + 1 < rendered.size() && std::isupper(static_cast<unsigned char>(rendered[end + 1]))) break;
    }
    // With no later heading the section runs to the end of the text, page footer included.
    return rendered.substr(start + 1, (end == std::string::npos ? rendered.size() : end) - start - 1);
}

// Declared ahead of its definition because the next test already calls it.
void ExpectRendersCleanIn80Columns(const std::string& manual_page, const std::vector<const char*>& headings);

TEST(ManualPage, RendersWithoutWarnings) {
    struct Page {
        std::string path;
        std::vector<const char*> headings;
    };
    for (const Page& manual : {Page{kManualPage,
                                    {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "EXIT STATUS",
                                     "ENVIRONMENT", "EXAMPLES", "SEE ALSO"}},
                               Page{kRecordsManualPage,
                                    {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "FIELDS", "EXIT STATUS",
                                     "EXAMPLES", "SEE ALSO"}}}) {
        // The helper's failures carry its own line numbers, so the trace tells which page they
        // belong to.
        SCOPED_TRACE(manual.path);
        ExpectRendersCleanIn80Columns(manual.path, manual.headings);
    }
}

// The board's tool: every field of the export by its name, in order, and every exit status.
TEST(ManualPage, TheRecordsToolsPageNamesEveryExportFieldAndExitStatus) {
    const std::string page = Rendered(kRecordsManualPage, 200);
    const std::string fields = Section(page, "FIELDS");
    std::size_t previous = 0;
    for (const std::string_view name : ExportFieldNames()) {
        // Newline, indent and trailing space make the name match as a whole entry label, not as a
        // word in a description or the start of a longer name.
        const std::size_t at = fields.find("\n       " + std::string(name) + " ");
        EXPECT_NE(at, std::string::npos) << name << " is not in FIELDS:\n" << fields;
        // A missing name leaves `previous` alone, so the names after it are still checked against
        // the last one found.
        if (at == std::string::npos) continue;
        // The text starts with the heading, so even the first field is found beyond 0. A name
        // exported twice fails here too, since the search finds the same place again.
        EXPECT_GT(at, previous) << name << " out of order";
        previous = at;
    }
    const std::string exit_status = Section(page, "EXIT STATUS");
    for (const int status : {kRecordsDone, kRecordsNotARecord, kRecordsRefused, kRecordsFailed}) {
        // The trailing space keeps a status from matching the first digits of a longer number.
        EXPECT_TRUE(std::regex_search(exit_status, std::regex("\n +" + std::to_string(status) + " ")))
            << status << " is not in EXIT STATUS:\n"
            << exit_status;
    }
}

void ExpectRendersCleanIn80Columns(const std::string& manual_page, const std::vector<const char*>& headings) {
    // The page goes through groff directly, with its output suppressed so that only diagnostics
    // remain, and through man as a reader would open it. A warning need not change the exit
    // status, so standard error must be empty as well.
    for (const std::string& command : {"groff -ww -z -t -man -Tutf8 " + ShellQuote(manual_page),
                                       "MANWIDTH=80 man --warnings=all -E UTF-8 -l " + ShellQuote(manual_page)}) {
        const CommandRun run = RunShell(command);
        EXPECT_EQ(run.status, "0") << command;
        EXPECT_EQ(run.err, "") << command;
    }
    const std::string page = Rendered(manual_page, 80);
    for (const char* heading : headings) {
        EXPECT_NE(Section(page, heading), "") << heading;
    }
    // No line runs past the terminal's width.
    std::size_t line_start = 0;
    // A final newline leaves line_start at page.size(), which ends the loop without an extra empty
    // line.
    while (line_start < page.size()) {
        std::size_t line_end = page.find('\n', line_start);
        if (line_end == std::string::npos) line_end = page.size();
        const std::string line = page.substr(line_start, line_end - line_start);
        std::size_t columns = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). A curly
        // quote is the three bytes E2 80 9C and adds 1, where the line's size would add 3.
        for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
        line_start = line_end + 1;
    }
}

TEST(ManualPage, GivesEveryRecordCaptionExactlyAndInOrder) {
    // At 200 columns a caption is far less likely to be wrapped; one broken over two lines would
    // not be found.
    const std::string files = Section(Rendered(kManualPage, 200), "FILES");
    std::size_t previous = 0;
    for (int line = 0; line < kRecordLineCount; ++line) {
        // The curly quotes are part of the search, so a caption that is merely the beginning of a
        // longer one does not pass for it. Only the text of the line's first piece is looked for.
        const std::string quoted = "\u201C" + std::string(kRecordLines[line].pieces[0].text) + "\u201D";
        const std::size_t at = files.find(quoted);
        EXPECT_NE(at, std::string::npos) << "line " << line + 1 << ": " << quoted;
        if (at == std::string::npos) continue;
        EXPECT_GT(at, previous) << "line " << line + 1 << " out of order";
        previous = at;
    }
}

// The manual page is the one home of the exit statuses and the failing steps: every status the
// program ends with and every step of a save.
TEST(ManualPage, ListsEveryExitStatusAndFailingStep) {
    const std::string exit_status = Section(Rendered(kManualPage, 200), "EXIT STATUS");
    std::vector<std::string> values = {"0", "1", std::to_string(kBreakCode), "128+n", "other"};
    // Walks the enumeration by number, so a step added between these two is demanded of the page
    // without a change here. One added after kSyncDirectory needs the upper bound moved.
    for (int step = static_cast<int>(RecordStep::kRefuseName); step <= static_cast<int>(RecordStep::kSyncDirectory);
         ++step) {
        char code[8];
        // The page gives steps as four digits: a step numbered 7 would be looked for as 0007.
        std::snprintf(code, sizeof code, "%04d", step);
        values.push_back(code);
    }
    for (const std::string& value : values) {
        // The plus in "128+n" is escaped, or the pattern would mean one or more 8s. The space
        // after the value keeps "1" from being satisfied by the "128+n" entry.
        EXPECT_TRUE(std::regex_search(
            exit_status, std::regex("(^|\n) +" + std::regex_replace(value, std::regex("\\+"), "\\+") + " ")))
            << value << " is not in EXIT STATUS:\n"
            << exit_status;
    }
    // The disk-full code is searched for with the words that follow it, so the number alone
    // elsewhere in the section is not enough.
    EXPECT_NE(exit_status.find(std::to_string(kDiskFullCode) + " when the disk"), std::string::npos) << exit_status;
}

// The topics --help leaves to the manual page are there: every key, the line mode's own quit key
// and what chooses the line mode.
TEST(ManualPage, NamesEveryKeyAndWhatChoosesTheLineMode) {
    const std::string page = Rendered(kManualPage, 200);
    const std::string keys = Section(page, "KEYS");
    for (const char* key : {"Enter", "Left, Right, Home, End", "Backspace, Del", "Ins", "Esc", "Ctrl-\\", "Ctrl-Z",
                            "Ctrl-C", "Alt key"}) {
        EXPECT_NE(keys.find(key), std::string::npos) << key << " is not in KEYS:\n" << keys;
    }
    // LINE MODE is not among the headings the rendering test asks for; if it were gone, each topic
    // below would fail.
    const std::string line_mode = Section(page, "LINE MODE");
    for (const char* topic : {"--accessible", "ACCESSIBLE", "TERM", "dumb", "Ctrl-D", "status 255"}) {
        EXPECT_NE(line_mode.find(topic), std::string::npos) << topic << " is not in LINE MODE:\n" << line_mode;
    }
}

// The board's set-up has one home, docs/ssh-board.md, which EXAMPLES names: each command there,
// continued lines joined, is a command of the page's, and none of the set-up is repeated.
TEST(ManualPage, TheSshExamplesAreThePagesOwnAndLeaveTheSetUpToIt) {
    std::set<std::string> page_lines;
    std::istringstream page(ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md"));
    for (std::string line; std::getline(page, line);) {
        // Indentation is dropped so that commands in indented blocks compare equal to those cut
        // from the rendered page. Blank lines are left out.
        if (const std::size_t start = line.find_first_not_of(' '); start != std::string::npos)
            page_lines.insert(line.substr(start));
    }

    const std::string examples = Section(Rendered(kManualPage, 200), "EXAMPLES");
    // Turns a space, a backslash, the line break and the next line's indent into one space: "ssh
    // host \" followed by "    list" becomes "ssh host list".
    const std::string joined = std::regex_replace(examples, std::regex(" \\\\\n +"), " ");
    // A line counts as a command when its first word is one of these programs, so prose in
    // EXAMPLES that wraps to begin with "find" or "install" would be taken for one. A new program
    // used in the examples must be added here to be checked.
    const std::regex command("\n +((groupadd|useradd|install|passwd|sshd|systemctl|ssh|find|zarnapp-records) [^\n]*)");
    int commands = 0;
    for (auto match = std::sregex_iterator(joined.begin(), joined.end(), command); match != std::sregex_iterator();
         ++match, ++commands) {
        EXPECT_EQ(page_lines.count((*match)[1]), 1u) << (*match)[1] << " is not a command of docs/ssh-board.md";
        // The set-up programs are in the pattern above just so that they are caught here: such a
        // command fails even when docs/ssh-board.md has the same line.
        EXPECT_FALSE(std::regex_search(std::string((*match)[1]),
                                       std::regex("^(groupadd|useradd|install|passwd|sshd|systemctl) ")))
            << (*match)[1] << ": the set-up is the page's to give";
    }
    // Without this, a pattern that matched nothing would let the loop pass unnoticed.
    EXPECT_GE(commands, 2) << examples;
    EXPECT_NE(examples.find("ssh-board.md"), std::string::npos) << examples;
}

TEST(ManualPage, IsInstalledWhereManFindsItUnderDestdir) {
    TempDirectory root;
    // DESTDIR goes in front of the prefix only when files are placed, so they land under
    // root/opt/zarn while paths written into them stay /opt/zarn.
    const CommandRun install = RunShell("DESTDIR=" + ShellQuote(root.Path()) + " cmake --install " +
                                        ShellQuote(ZARN_BINARY_DIR) + " --prefix /opt/zarn");
    ASSERT_EQ(install.status, "0") << install.out << install.err;
    const std::string prefix = root.Path() + "/opt/zarn";
    for (const char* page : {"zarnapp.1", "zarnapp-records.1"}) {
        // The installed page is compared with the one in the build directory, not with its source
        // under docs/.
        EXPECT_EQ(RunShell("gzip -dc " + ShellQuote(prefix + "/share/man/man1/" + page + ".gz")).out,
                  ReadFileBytes(std::string(ZARN_BINARY_DIR) + "/" + page));
    }
    // ReadFileBytes gives "<missing>" for a file that is not there, so this checks that the
    // program was installed.
    EXPECT_NE(ReadFileBytes(prefix + "/bin/zarnapp"), "<missing>");
    EXPECT_NE(ReadFileBytes(prefix + "/bin/zarnapp-records"), "<missing>");
    EXPECT_EQ(ReadFileBytes(prefix + "/share/doc/zarnapp/README.md"),
              ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/README.md"));
    EXPECT_EQ(ReadFileBytes(prefix + "/share/doc/zarnapp/copyright"),
              ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/debian/copyright"));
    EXPECT_EQ(ReadFileBytes(prefix + "/share/doc/zarnapp/docs/ssh-board.md"),
              ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md"));
    // The session script and the drop-in name the paths of this installation, without DESTDIR.
    EXPECT_NE(ReadFileBytes(prefix + "/sbin/zarnapp-session").find("\"/opt/zarn/bin/zarnapp\""), std::string::npos);
    EXPECT_NE(ReadFileBytes(prefix + "/share/doc/zarnapp/examples/sshd_config")
                  .find("\n    ForceCommand /opt/zarn/sbin/zarnapp-session\n"),
              std::string::npos);

    // -M limits the search to the installed tree, so a page already on the system cannot answer
    // instead.
    const CommandRun man = RunShell("MANWIDTH=80 man -M " + ShellQuote(prefix + "/share/man") + " zarnapp");
    EXPECT_EQ(man.status, "0") << man.err;
    // rfind from position 0 can match only at the start, so this tests that the output begins with
    // the title.
    EXPECT_EQ(man.out.rfind("ZARNAPP(1)", 0), 0u) << man.out.substr(0, 200);
    EXPECT_NE(man.out.find("zarnapp - fill in the zarn application form in a terminal"), std::string::npos);
    const CommandRun records_man =
        RunShell("MANWIDTH=80 man -M " + ShellQuote(prefix + "/share/man") + " zarnapp-records");
    EXPECT_EQ(records_man.status, "0") << records_man.err;
    EXPECT_EQ(records_man.out.rfind("ZARNAPP-RECORDS(1)", 0), 0u) << records_man.out.substr(0, 200);
}

// `cmake --install` gives every program it installs a page of its own, in section 1 for bin/ and
// 8 for sbin/, that man finds by the program's name and groff renders without a warning.
TEST(ManualPage, EveryInstalledProgramHasAPage) {
    TempDirectory root;
    const CommandRun install = RunShell("DESTDIR=" + ShellQuote(root.Path()) + " cmake --install " +
                                        ShellQuote(ZARN_BINARY_DIR) + " --prefix /usr");
    ASSERT_EQ(install.status, "0") << install.out << install.err;
    const std::string prefix = root.Path() + "/usr";
    int programs = 0;
    for (const auto& [folder, section] : {std::pair<std::string, std::string>{"bin", "1"}, {"sbin", "8"}}) {
        // ls writes one name per line when its output is not a terminal. A folder that does not
        // exist gives no names, which the count at the end guards against.
        std::istringstream names(RunShell("ls " + ShellQuote(prefix + "/" + folder)).out);
        for (std::string name; std::getline(names, name); ++programs) {
            SCOPED_TRACE(folder + "/" + name);
            // For zarnapp-session in sbin this is share/man/man8/zarnapp-session.8.gz.
            const std::string page = prefix + "/share/man/man" + section + "/" + name + "." + section + ".gz";
            ASSERT_NE(ReadFileBytes(page), "<missing>") << page;
            const CommandRun warnings = RunShell("gzip -dc " + ShellQuote(page) + " | groff -ww -z -t -man -Tutf8");
            // The joined text equals "0" only when groff succeeded and neither it nor gzip wrote
            // to standard error.
            EXPECT_EQ(warnings.status + warnings.err, "0");
            const CommandRun man =
                RunShell("MANWIDTH=80 man -M " + ShellQuote(prefix + "/share/man") + " " + section + " " + name);
            EXPECT_EQ(man.status, "0") << man.err;
            std::string title = name + "(" + section + ")";
            // The title is expected in capitals, as in ZARNAPP-SESSION(8); digits, hyphens and
            // parentheses pass through unchanged.
            for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(man.out.rfind(title, 0), 0u) << man.out.substr(0, 200);
            // NAME gives the program's name and what it does (man may justify the line).
            EXPECT_TRUE(std::regex_search(man.out, std::regex("\nNAME\n +" + name + " +- "))) << man.out.substr(0, 400);
        }
    }
    EXPECT_GE(programs, 2);
}

}  // namespace
