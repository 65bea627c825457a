#include "app/record_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/answer_set.h"
#include "console/memory/memory_console.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_record.h"
#include "tests/support/process_table.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

// Every answer filled, the board ones too, so that a skipped line shows; spaces inside and at
// the ends are kept as typed.
AnswerSet ApplicantAnswers(std::string_view runs_bbs) {
    AnswerSet answers;
    SetAnswerText(answers.handle, "Night Owl");
    SetAnswerText(answers.current_affils, "Static Noise, Dead Air");
    SetAnswerText(answers.previous_affils, "Byte Club");
    SetAnswerText(answers.letter_code, "NOW");
    SetAnswerText(answers.positions, " courier, coder ");
    SetAnswerText(answers.real_name, "Jo Smith ");
    SetAnswerText(answers.phone_area, "555");
    SetAnswerText(answers.phone_exchange, "010");
    SetAnswerText(answers.phone_line, "4242");
    SetAnswerText(answers.address_line1, "12 Elm Road");
    SetAnswerText(answers.address_line2, "Flat 3");
    SetAnswerText(answers.city, "Springfield");
    SetAnswerText(answers.state, "IL");
    SetAnswerText(answers.zip, "62701");
    SetAnswerText(answers.country, "USA");
    SetAnswerText(answers.email, "owl@example.net");
    SetAnswerText(answers.web_page, "http://example.net/~owl");
    SetAnswerText(answers.best_contact, "e-mail, evenings");
    SetAnswerText(answers.runs_bbs, runs_bbs);
    SetAnswerText(answers.bbs_name, "The Owl's Nest");
    SetAnswerText(answers.bbs_number, "+1 555 010 9999");
    SetAnswerText(answers.bbs_affils, "Static Noise");
    SetAnswerText(answers.bbs_sysops, "Night Owl, Lark");
    return answers;
}

constexpr std::string_view kApplicantLines1To14 =
    "Ripped handle:  Night Owl\r\n"
    "Lame ass affils:  Static Noise, Dead Air\r\n"
    "Lame ass previous affils:  Byte Club\r\n"
    "Position applyin for:   courier, coder \r\n"
    "Gay real name:  Jo Smith \r\n"
    "Fake phone number:  (555)010-4242\r\n"
    "Fake address line 1:  12 Elm Road\r\n"
    "Fake address line 2:  Flat 3\r\n"
    "Hicktown name:  Springfield\r\n"
    "Lame state:  IL\r\n"
    "Third-world country:  USA\r\n"
    "E-mail address:  owl@example.net\r\n"
    "Shitty web page:  http://example.net/~owl\r\n"
    "Best way to contact this fuck:  e-mail, evenings\r\n";

constexpr std::string_view kApplicantBoardLines =
    "Ripped board name:  The Owl's Nest\r\n"
    "Number:  +1 555 010 9999\r\n"
    "Lame affils:  Static Noise\r\n"
    "Lame ops:  Night Owl, Lark\r\n";

constexpr std::string_view kEmptyRecord =
    "Ripped handle:  \r\n"
    "Lame ass affils:  \r\n"
    "Lame ass previous affils:  \r\n"
    "Position applyin for:  \r\n"
    "Gay real name:  \r\n"
    "Fake phone number:  ()-\r\n"
    "Fake address line 1:  \r\n"
    "Fake address line 2:  \r\n"
    "Hicktown name:  \r\n"
    "Lame state:  \r\n"
    "Third-world country:  \r\n"
    "E-mail address:  \r\n"
    "Shitty web page:  \r\n"
    "Best way to contact this fuck:  \r\n"
    "Does this fuck run a board?  \r\n";

std::string ApplicantRecord(std::string_view runs_bbs, bool with_board) {
    std::string record(kApplicantLines1To14);
    record += "Does this fuck run a board?  ";
    record += runs_bbs;
    record += "\r\n";
    if (with_board) record += kApplicantBoardLines;
    return record;
}

void WriteWholeFile(const fs::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

constexpr std::string_view kPreviousRecord = "an earlier application\r\n";

bool PathExists(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

// Each test runs in base/work, a fresh directory, so that "../" lands in base where it can be seen.
class RecordWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        original_directory_ = fs::current_path();
        fs::create_directory(work_);
        fs::current_path(work_);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::current_path(original_directory_, ignored);
    }

    // Writes the record in a child process whose console really ends the process, after
    // `prepare` has set the child up for the failure.
    ChildOutcome WriteInChild(
        const AnswerSet& answers, const std::function<void()>& prepare = [] {}) {
        return RunInChild([&] {
            console_.ThrowOnLeave(false);
            prepare();
            WriteApplicationRecord(answers);
        });
    }

    MemoryConsole console_;
    fs::path original_directory_;
    TempDirectory base_directory_;
    fs::path base_{base_directory_.Path()};
    fs::path work_{base_ / "work"};
};

struct BoardCase {
    const char* runs_bbs;
    bool with_board;
};

TEST_F(RecordWriterTest, WritesFifteenOrNineteenLinesByTheBoardAnswer) {
    const BoardCase cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"", false}};
    for (const BoardCase& board : cases) {
        SCOPED_TRACE(std::string("board answer \"") + board.runs_bbs + "\"");
        WriteApplicationRecord(ApplicantAnswers(board.runs_bbs));
        EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord(board.runs_bbs, board.with_board));
        EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
    }
}

TEST_F(RecordWriterTest, EveryAcceptedLetterCodeIsUsedAsItStands) {
    const char* codes[] = {"", ".", "..", "-", " ", "A.b", "*?", "\\", "~"};
    for (const char* code : codes) {
        SCOPED_TRACE(std::string("letter code \"") + code + "\"");
        const std::string name = std::string(code) + "-zarn.app";
        AnswerSet answers;
        SetAnswerText(answers.letter_code, code);
        WriteApplicationRecord(answers);
        EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{name});
        EXPECT_EQ(ReadFileBytes(name), kEmptyRecord);
        EXPECT_EQ(DirectoryEntries(base_), std::vector<std::string>{"work"});
        fs::remove(name);
    }
}

TEST_F(RecordWriterTest, ReplacesAnExistingLongerRecord) {
    WriteWholeFile("NOW-zarn.app", std::string(3000, 'x'));
    WriteApplicationRecord(ApplicantAnswers("n"));
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("n", false));
    EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
}

TEST_F(RecordWriterTest, ReplacesASymbolicLinkAndLeavesItsTargetAlone) {
    WriteWholeFile(base_ / "target", "keep\n");
    fs::create_symlink("../target", "NOW-zarn.app");
    WriteApplicationRecord(ApplicantAnswers("y"));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status("NOW-zarn.app")));
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("y", true));
    EXPECT_EQ(ReadFileBytes((base_ / "target").string()), "keep\n");
}

TEST_F(RecordWriterTest, NewRecordGetsTheModeTheUmaskAllows) {
    const mode_t masks[] = {022, 027, 002, 077};
    for (mode_t mask : masks) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const mode_t previous_mask = umask(mask);
        WriteApplicationRecord(ApplicantAnswers("n"));
        umask(previous_mask);
        struct stat info;
        ASSERT_EQ(stat("NOW-zarn.app", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
        fs::remove("NOW-zarn.app");
    }
}

TEST_F(RecordWriterTest, AsRootAReplacedRecordKeepsItsOwnerGroupAndBits) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // Under umask 022 a new file would be root's and 0644; 0444 shows that root replaces a record
    // it may write whatever its bits.
    const passwd* user = getpwnam("nobody");
    ASSERT_NE(user, nullptr);
    for (mode_t mode : {0640u, 0444u}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        WriteWholeFile("NOW-zarn.app", kPreviousRecord);
        ASSERT_EQ(chown("NOW-zarn.app", user->pw_uid, user->pw_gid), 0);
        ASSERT_EQ(chmod("NOW-zarn.app", mode), 0);
        const mode_t previous_mask = umask(022);
        WriteApplicationRecord(ApplicantAnswers("n"));
        umask(previous_mask);
        EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("n", false));
        struct stat info;
        ASSERT_EQ(stat("NOW-zarn.app", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(info.st_uid, user->pw_uid);
        EXPECT_EQ(info.st_gid, user->pw_gid);
        EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
    }
}

TEST_F(RecordWriterTest, AHardLinkToTheOldRecordKeepsTheOldText) {
    WriteWholeFile("NOW-zarn.app", kPreviousRecord);
    fs::create_hard_link("NOW-zarn.app", base_ / "linked");
    WriteApplicationRecord(ApplicantAnswers("n"));
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("n", false));
    EXPECT_EQ(ReadFileBytes((base_ / "linked").string()), kPreviousRecord);
}

TEST_F(RecordWriterTest, StepsAroundAStaleTemporaryFileOfTheSameName) {
    // A file left under the first name this process would try, as after a crash with a reused id.
    const std::string stale = ".NOW-zarn.app." + std::to_string(getpid()) + ".0.tmp";
    WriteWholeFile(stale, "stale");
    WriteApplicationRecord(ApplicantAnswers("n"));
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("n", false));
    EXPECT_EQ(ReadFileBytes(stale), "stale");
    EXPECT_EQ(DirectoryEntries("."), (std::vector<std::string>{stale, "NOW-zarn.app"}));
}

using RecordWriterFailureTest = RecordWriterTest;

void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(RecordWriterFailureTest, FileSizeLimitEndsTheRunAsDiskFull) {
    // The record is 625 bytes and goes out in 128-byte blocks, filled during lines 4, 8, 13 and
    // 16, the rest at the end: no room refuses the first block, a 200-byte limit cuts the second
    // short, a 512-byte limit refuses only the rest.
    ASSERT_EQ(ApplicantRecord("y", true).size(), 625u);
    struct LimitCase {
        rlim_t limit;
        const char* line;
    };
    const LimitCase cases[] = {
        {0, "Runtime error 101 at 0003:0004.\r\n"},
        {200, "Runtime error 101 at 0003:0008.\r\n"},
        {512, "Runtime error 101 at 0003:0000.\r\n"},
    };
    for (const LimitCase& size : cases) {
        SCOPED_TRACE("limit " + std::to_string(size.limit));
        WriteWholeFile("NOW-zarn.app", kPreviousRecord);
        const ChildOutcome outcome = WriteInChild(ApplicantAnswers("y"), [&] { LimitFileSize(size.limit); });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 101);
        EXPECT_EQ(outcome.output, size.line);
        EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), kPreviousRecord);
        EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
    }
}

// Whether process `pid` has a regular file of at least `size` bytes open: the record, named or not.
bool HoldsFileOfSize(pid_t pid, off_t size) {
    for (const std::string& descriptor : DescriptorPaths(pid)) {
        struct stat info {};
        if (stat(descriptor.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= size) return true;
    }
    return false;
}

bool IsTraced(pid_t pid) {
    const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
    const std::size_t tracer = status.find("TracerPid:");
    return tracer != std::string::npos && std::atoi(status.c_str() + tracer + 10) != 0;
}

// A write may store less than it was handed, as a FUSE file system may take a few bytes a call;
// the rest must follow, and the save go through. Here the system itself cuts a write short at the
// file-size limit, and the limit is lifted while strace holds that write's return, so that the
// write of the rest is one the system takes.
TEST_F(RecordWriterTest, AShortWriteIsFollowedByTheRest) {
    constexpr const char* kStrace = "/usr/bin/strace";
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    // The record goes out in 128-byte blocks: a 200-byte limit cuts the second write to 72 bytes.
    constexpr rlim_t kLimit = 200;
    int go[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    std::future<ChildOutcome> save = std::async(std::launch::async, [&] {
        return WriteInChild(ApplicantAnswers("y"), [&] {
            prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
            LimitFileSize(kLimit);
            char byte;
            [[maybe_unused]] const ssize_t ignored = read(go[0], &byte, 1);
        });
    });
    std::optional<pid_t> child;
    ASSERT_TRUE(WaitUntil(
        "the writing child", [&] { return (child = ChildOf(getpid())).has_value(); }, std::chrono::milliseconds(5000)));
    const pid_t writer = *child;
    const std::string pid_text = std::to_string(writer);
    const pid_t tracer = fork();
    if (tracer == 0) {
        execl(kStrace, kStrace, "-o", "/dev/null", "-e", "trace=write", "-e", "inject=write:delay_exit=1000000:when=2",
              "-p", pid_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(tracer, 0);
    ASSERT_TRUE(WaitUntil(
        "strace to take the writer on", [&] { return IsTraced(writer); }, std::chrono::milliseconds(5000)));
    const char byte = 1;
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    // The short write has stored up to the limit, and its return is held for a second.
    EXPECT_TRUE(WaitUntil(
        "the short write up to the limit", [&] { return HoldsFileOfSize(writer, kLimit); },
        std::chrono::milliseconds(5000)));
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    rlimit lifted;
    ASSERT_EQ(prlimit(writer, RLIMIT_FSIZE, nullptr, &lifted), 0);
    lifted.rlim_cur = lifted.rlim_max;
    EXPECT_EQ(prlimit(writer, RLIMIT_FSIZE, lifted.rlim_max == RLIM_INFINITY ? &unlimited : &lifted, nullptr), 0);
    const ChildOutcome outcome = save.get();
    waitpid(tracer, nullptr, 0);
    close(go[0]);
    close(go[1]);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), ApplicantRecord("y", true));
    EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
}

// Out of inodes on a file system of its own: no new file can be made, with an old record or
// without, and that is a full disk (101), as no room for the bytes is.
TEST_F(RecordWriterFailureTest, NoInodeLeftEndsTheRunAsDiskFull) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs in a mount namespace of its own";
    for (const bool old_record : {false, true}) {
        SCOPED_TRACE(old_record ? "an old record" : "no old record");
        // The child mounts the file system where only it sees it, fills it, saves in a child of
        // its own, and reports what it saw: the status, the error line, the old record, the names.
        const ChildOutcome report = RunInChild([&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("zarn-full", work_.c_str(), "tmpfs", 0, "nr_inodes=8,size=1m") != 0 ||
                chdir(work_.c_str()) != 0) {
                std::printf("no mount: %s", std::strerror(errno));
                return;
            }
            if (old_record) WriteWholeFile("NOW-zarn.app", kPreviousRecord);
            for (int filler = 0; std::ofstream(std::to_string(filler)).good(); ++filler) {
            }
            const std::vector<std::string> before = DirectoryEntries(".");
            const ChildOutcome outcome = WriteInChild(ApplicantAnswers("y"));
            std::printf("%d|%s|%s|%s", outcome.exit_status, outcome.output.c_str(),
                        ReadFileBytes("NOW-zarn.app").c_str(), DirectoryEntries(".") == before ? "same names" : "");
        });
        if (report.output.rfind("no mount", 0) == 0) GTEST_SKIP() << report.output;
        EXPECT_EQ(report.output, "101|Runtime error 101 at 0002:0000.\r\n|" +
                                     std::string(old_record ? kPreviousRecord : "<missing>") + "|same names");
    }
}

TEST_F(RecordWriterFailureTest, NoDescriptorLeftFailsTheCreate) {
#ifdef ZARN_SANITIZED
    GTEST_SKIP() << "UBSan's type check needs a pipe of its own, and this run leaves no descriptor free";
#endif
    WriteWholeFile("NOW-zarn.app", kPreviousRecord);
    const ChildOutcome outcome = WriteInChild(ApplicantAnswers("y"), [] {
        // The lowest free descriptor becomes the limit, so the next open has none to take.
        const int probe = open("/dev/null", O_RDONLY);
        close(probe);
        rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(probe);
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, EMFILE);
    EXPECT_EQ(outcome.output, "Runtime error 024 at 0002:0000.\r\n");
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app"), kPreviousRecord);
    EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
}

TEST_F(RecordWriterFailureTest, RemovedCurrentDirectoryFailsTheCreate) {
    const ChildOutcome outcome = WriteInChild(ApplicantAnswers("n"), [] {
        mkdir("gone", 0777);
        if (chdir("gone") != 0) std::abort();  // the child ends by a signal, which the test reports
        rmdir("../gone");
    });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, ENOENT);
    // Where the file system refuses the file at once (ext4) the create fails; where it makes the
    // unnamed file in the removed directory (tmpfs), linking it in does.
    EXPECT_TRUE(outcome.output == "Runtime error 002 at 0002:0000.\r\n" ||
                outcome.output == "Runtime error 002 at 0006:0000.\r\n")
        << outcome.output;
    EXPECT_TRUE(DirectoryEntries(".").empty());
}

TEST_F(RecordWriterFailureTest, DirectoryInTheRecordsPlaceFailsTheRename) {
    fs::create_directory("NOW-zarn.app");
    WriteWholeFile("NOW-zarn.app/inside", "kept");
    const ChildOutcome outcome = WriteInChild(ApplicantAnswers("y"));
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, EISDIR);
    EXPECT_EQ(outcome.output, "Runtime error 021 at 0006:0000.\r\n");
    EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"NOW-zarn.app"});
    EXPECT_EQ(ReadFileBytes("NOW-zarn.app/inside"), "kept");
}

TEST_F(RecordWriterFailureTest, LetterCodeNamingAnotherDirectoryIsRefused) {
    fs::create_directory("a");
    const char* codes[] = {"a/b", "../", "/x", "/"};
    for (const char* code : codes) {
        SCOPED_TRACE(std::string("letter code \"") + code + "\"");
        const std::string outside = std::string(code) + "-zarn.app";
        const bool existed_before = PathExists(outside.c_str());
        AnswerSet answers = ApplicantAnswers("y");
        SetAnswerText(answers.letter_code, code);
        const ChildOutcome outcome = WriteInChild(answers);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, EINVAL);
        EXPECT_EQ(outcome.output, "Runtime error 022 at 0001:0000.\r\n");
        EXPECT_EQ(DirectoryEntries("."), std::vector<std::string>{"a"});
        EXPECT_TRUE(DirectoryEntries("a").empty());
        EXPECT_EQ(DirectoryEntries(base_), std::vector<std::string>{"work"});
        if (!existed_before) {
            EXPECT_FALSE(PathExists(outside.c_str()));
            // Clears away what a faulty writer left, e.g. at the root.
            unlink(outside.c_str());
        }
    }
}

}  // namespace
