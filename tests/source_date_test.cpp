// The time every date in the packages comes from (cmake/write_source_date.cmake, run at each
// build): SOURCE_DATE_EPOCH, else debian/changelog's newest date, whatever git says; and the
// manual pages the build installs, the project's pages with that day as their date.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

const std::string kSource = ZARN_SOURCE_DIR;

// A page of a tree's docs/ and its debian/changelog, with dates of their own.
const std::string kPage = "'\\\" t\n.TH ZARNAPP 1 2000-01-01 zarnapp \"User Commands\"\n.SH NAME\nzarnapp\n";
const std::string kChangelog =
    "zarnapp (1.0.1) unstable; urgency=medium\n\n  * A fix.\n\n"
    " -- A Maintainer <a@example.org>  Tue, 14 Nov 2023 22:13:20 +0000\n\n"
    "zarnapp (1.0.0) unstable; urgency=medium\n\n  * First.\n\n"
    " -- A Maintainer <a@example.org>  Mon, 01 Jan 2001 00:00:00 +0000\n";
constexpr long kChangelogTime = 1700000000;  // Tue, 14 Nov 2023 22:13:20 UTC

std::string PageDated(const std::string& day) {
    return "'\\\" t\n.TH ZARNAPP 1 " + day + " zarnapp \"User Commands\"\n.SH NAME\nzarnapp\n";
}

void MakeTree(const std::string& root) {
    RunCommand("mkdir -p " + ShellQuote(root + "/docs") + " " + ShellQuote(root + "/debian") + " && printf %s " +
               ShellQuote(kPage) + " > " + ShellQuote(root + "/docs/zarnapp.1") + " && printf %s " +
               ShellQuote(kChangelog) + " > " + ShellQuote(root + "/debian/changelog"));
}

// Commits everything in `root`, a new repository, at `time`.
void Commit(const std::string& root, long time) {
    const std::string date = "@" + std::to_string(time) + " +0000";
    RunCommand("cd " + ShellQuote(root) + " && git init -q . && git add -A && GIT_AUTHOR_DATE=" + ShellQuote(date) +
               " GIT_COMMITTER_DATE=" + ShellQuote(date) +
               " git -c user.name=t -c user.email=t@example.org commit -q -m t");
}

struct Written {
    int status;
    std::string epoch;
    std::string page;
};

// The script run on the tree at `root`, with `environment` (assignments for env) added.
Written WriteSourceDate(const TempDirectory& out, const std::string& root, const std::string& environment) {
    const std::string status =
        RunCommand("env -u SOURCE_DATE_EPOCH " + environment + " cmake -DROOT=" + ShellQuote(root) +
                   " -DEPOCH_FILE=" + ShellQuote(out.File("epoch")) + " -DMANUAL_PAGE_DIR=" + ShellQuote(out.Path()) +
                   " -P " + ShellQuote(kSource + "/cmake/write_source_date.cmake") + " >/dev/null 2>&1; echo $?");
    return {std::stoi(status), ReadFileBytes(out.File("epoch")), ReadFileBytes(out.File("zarnapp.1"))};
}

std::string Day(long epoch) {
    const std::time_t time = epoch;
    std::tm utc{};
    gmtime_r(&time, &utc);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    return day;
}

TEST(SourceDate, ComesFromTheEnvironmentOrTheChangelog) {
    struct Case {
        const char* name;
        bool checkout;  // the tree is a git checkout, its files committed at 1600000000
        const char* environment;
        long expected;
    };
    for (const Case& c : {
             Case{"environment", true, "SOURCE_DATE_EPOCH=86400", 86400},
             Case{"the changelog's newest entry, not the last commit", true, "", kChangelogTime},
             Case{"the changelog's newest entry outside a checkout", false, "", kChangelogTime},
             Case{"environment outside a checkout", false, "SOURCE_DATE_EPOCH=1234567890", 1234567890},
         }) {
        SCOPED_TRACE(c.name);
        TempDirectory scratch;
        TempDirectory out;
        const std::string root = scratch.File("tree");
        MakeTree(root);
        if (c.checkout) Commit(root, 1600000000);
        const Written written = WriteSourceDate(out, root, c.environment);
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.epoch, std::to_string(c.expected) + "\n");
        EXPECT_EQ(written.page, PageDated(Day(c.expected)));
    }
}

TEST(SourceDate, RefusesAnEnvironmentValueThatIsNoNumberOfSeconds) {
    TempDirectory scratch;
    TempDirectory out;
    MakeTree(scratch.Path());
    for (const char* value : {"yesterday", "-5", "1.5"}) {
        EXPECT_NE(WriteSourceDate(out, scratch.Path(), std::string("SOURCE_DATE_EPOCH=") + value).status, 0) << value;
        EXPECT_EQ(ReadFileBytes(out.File("epoch")), "<missing>") << value;
    }
}

// A file already holding the same text is not written again, so the build makes nothing anew.
TEST(SourceDate, LeavesFilesThatHoldTheSameTextAlone) {
    TempDirectory scratch;
    TempDirectory out;
    MakeTree(scratch.Path());
    ASSERT_EQ(WriteSourceDate(out, scratch.Path(), "SOURCE_DATE_EPOCH=86400").status, 0);
    RunCommand("touch -d @1000 " + ShellQuote(out.File("epoch")) + " " + ShellQuote(out.File("zarnapp.1")));
    ASSERT_EQ(WriteSourceDate(out, scratch.Path(), "SOURCE_DATE_EPOCH=86400").status, 0);
    for (const char* name : {"epoch", "zarnapp.1"}) {
        struct stat status {};
        ASSERT_EQ(stat(out.File(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mtime, 1000) << name;
    }
    ASSERT_EQ(WriteSourceDate(out, scratch.Path(), "SOURCE_DATE_EPOCH=172800").status, 0);
    EXPECT_EQ(ReadFileBytes(out.File("epoch")), "172800\n");
    EXPECT_EQ(ReadFileBytes(out.File("zarnapp.1")), PageDated("1970-01-03"));
}

// What this build installs: the project's pages, their date the day of the build's time.
TEST(SourceDate, TheBuildsManualPagesAreTheProjectsWithTheBuildsDay) {
    const std::string epoch = ReadFileBytes(std::string(ZARN_BINARY_DIR) + "/source_date_epoch");
    ASSERT_NE(epoch, "<missing>");
    for (const char* name : {"zarnapp.1", "zarnapp-records.1", "zarnapp-session.8"}) {
        SCOPED_TRACE(name);
        std::string expected = "\n" + ReadFileBytes(kSource + "/docs/" + name);
        const std::size_t heading = expected.find("\n.TH ");
        ASSERT_NE(heading, std::string::npos);
        // .TH TITLE section <date> ...
        std::size_t date = heading + 1;
        for (int word = 0; word < 3; ++word) date = expected.find(' ', date) + 1;
        expected.replace(date, expected.find(' ', date) - date, Day(std::stol(epoch)));
        EXPECT_EQ(ReadFileBytes(std::string(ZARN_BINARY_DIR) + "/" + name), expected.substr(1));
    }
}

}  // namespace
