// The README's first steps as a newcomer takes them, on a copy of the repository: `make run`
// builds the program alone, shows the form, and leaves the work tree clean; and every `make`
// target the README names exists.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>

#include "tests/support/shell_command.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

const std::string kSource = ZARN_SOURCE_DIR;
// `make` as a newcomer's shell runs it, with nothing of the make that runs the tests: neither its
// flags nor a setting of the Makefile's own (`make test BUILD_DIR=...` puts BUILD_DIR in the
// environment too). JOBS, when the tests were started with it, still holds.
std::string NewcomersMake() {
    std::string make = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS";
    const std::string makefile = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/Makefile");
    const std::regex setting(R"((?:^|\n)([A-Z_]+) \?=)");
    for (auto found = std::sregex_iterator(makefile.begin(), makefile.end(), setting); found != std::sregex_iterator();
         ++found) {
        if ((*found)[1] != "JOBS") make += " -u " + (*found)[1].str();
    }
    return make + " make";
}
const std::string kMake = NewcomersMake();
// The README's first command, from a directory beside the copy (the pane's own files go there).
const std::string kRun = "cd zarnapp && " + kMake + " run; echo make run ended: $?";
// Git with the repository's own ignore rules only, none of the developer's.
const std::string kGit = "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 git";

bool Exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The work tree's files as they are now, committed or not, less what git ignores, in a fresh
// repository of their own.
struct RepositoryCopy {
    TempDirectory directory;
    const std::string root = directory.File("zarnapp");

    RepositoryCopy() {
        const std::string copy = ShellQuote(root);
        RunCommand("mkdir " + copy + " && cd " + ShellQuote(kSource) + " && " + kGit +
                   " ls-files -z --cached --others --exclude-standard"
                   " | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C " +
                   copy);
        Git("init -q && " + kGit + " add -A && " + kGit +
            " -c user.name=zarn -c user.email=zarn@example.invalid commit -qm copy");
    }
    std::string Git(const std::string& arguments) {
        return RunCommand("cd " + ShellQuote(root) + " && " + kGit + " " + arguments + " 2>&1");
    }
};

bool SourceIsAWorkTree() {
    return RunCommand("cd " + ShellQuote(kSource) + " && " + kGit + " rev-parse --is-inside-work-tree 2>/dev/null") ==
           "true\n";
}

TEST(NewcomerPath, MakeRunOnAFreshCopyShowsTheFormAndLeavesTheWorkTreeClean) {
    if (!SourceIsAWorkTree()) GTEST_SKIP() << kSource << " is not a git work tree";
    RepositoryCopy copy;
    ASSERT_TRUE(Exists(copy.root + "/Makefile"));
    ASSERT_EQ(copy.Git("status --porcelain"), "");
    ASSERT_FALSE(Exists(copy.root + "/build"));

    {
        // Configured and built from nothing: the program alone is quick to build.
        TmuxSession tmux(kRun, copy.directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator", 100s)) << tmux.Capture();
        tmux.Press("Escape");
        ASSERT_TRUE(tmux.WaitForText("make run ended: 0")) << tmux.Capture();
    }
    EXPECT_FALSE(Exists(copy.root + "/build/zarn_tests")) << "make run built the tests";
    EXPECT_EQ(copy.Git("status --porcelain"), "");

    {
        // A whole application, saved under the letter code NEW; the other answers empty.
        TmuxSession tmux(kRun, copy.directory.Path());
        ASSERT_TRUE(tmux.WaitForText("zarn application generator", 60s)) << tmux.Capture();
        for (int field = 0; field < 19; ++field) {
            if (field == 3) tmux.Type("NEW");
            if (field == 18) tmux.Type("n");
            tmux.Press("Enter");
        }
        ASSERT_TRUE(tmux.WaitForText("make run ended: 0")) << tmux.Capture();
    }
    EXPECT_NE(ReadFileBytes(copy.root + "/build/run/NEW-zarn.app"), "<missing>");
    EXPECT_EQ(copy.Git("status --porcelain"), "");
    // One saved by running the program in the work tree itself is no work to commit either.
    RunCommand("cp " + ShellQuote(copy.root + "/build/run/NEW-zarn.app") + " " + ShellQuote(copy.root));
    EXPECT_EQ(copy.Git("status --porcelain"), "");
}

// Whether `make -n TARGET` in the source tree knows the target.
bool MakeKnows(const std::string& target) {
    return RunCommand("cd " + ShellQuote(kSource) + " && " + kMake + " -n " + target + " > /dev/null 2>&1; echo $?") ==
           "0\n";
}

TEST(NewcomerPath, EveryMakeTargetTheReadmeNamesExists) {
    const std::string readme = ReadFileBytes(kSource + "/README.md");
    // `make`, `make TARGET`, and the commands of an indented block.
    const std::regex command("(?:`|\n    )make((?: [a-z][-a-z]*)?)(?=[` \n])");
    std::set<std::string> targets;
    for (auto match = std::sregex_iterator(readme.begin(), readme.end(), command); match != std::sregex_iterator();
         ++match) {
        targets.insert((*match)[1]);
    }
    for (const char* expected : {"", " run", " test", " bench", " deb"}) {
        EXPECT_EQ(targets.count(expected), 1u) << "the README no longer names make" << expected;
    }
    for (const std::string& target : targets) EXPECT_TRUE(MakeKnows(target)) << "make" << target;
    EXPECT_FALSE(MakeKnows("zarn-no-such-target"));
}

}  // namespace
