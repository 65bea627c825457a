// Replacing a record as an ordinary user: the old record's protection holds. The writer runs in a
// child that has become "nobody", on real files in a real directory.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/answer_set.h"
#include "app/record_writer.h"
#include "console/memory/memory_console.h"
#include "console/terminal/terminal_signals.h"
#include "tests/support/account_reach.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_record.h"
#include "tests/support/process_signal.h"
#include "tests/support/process_table.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOldRecord = "an earlier application, longer than the new one will be\r\n";

AnswerSet LarkAnswers() {
    AnswerSet answers;
    SetAnswerText(answers.handle, "Lark");
    SetAnswerText(answers.letter_code, "LRK");
    return answers;
}

std::string NewRecord() { return ExpectedRecord(LarkAnswers()); }

struct stat StatusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Lowers the descriptor limit so that exactly one more descriptor can be opened.
void LeaveOneDescriptor() {
    const int probe = open("/dev/null", O_RDONLY);
    close(probe);
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(probe + 1);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// A directory the test sets up and an ordinary user then saves into: run as root, the test gives
// the files to "nobody" and the save runs as that user; run as an ordinary user, both are that user.
class RecordReplaceAsUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        as_root_ = geteuid() == 0;
        if (as_root_) {
            const passwd* user = getpwnam("nobody");
            if (user == nullptr) GTEST_SKIP() << "run as root, this needs the user \"nobody\" to save as";
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
        } else {
            uid_ = geteuid();
            gid_ = getegid();
        }
        // The user must get through the fresh, private base directory to the work one.
        ASSERT_EQ(chmod(base_.Path().c_str(), 0755), 0);
        fs::create_directory(work_);
    }

    // Gives the directories back to the test, so that they can be cleared away whatever a case left.
    void TearDown() override { chmod(work_.c_str(), 0755); }

    // The work directory owned by the user, with `mode`.
    void GiveWorkDirectoryToUser(mode_t mode) {
        ASSERT_EQ(chown(work_.c_str(), uid_, gid_), 0);
        ASSERT_EQ(chmod(work_.c_str(), mode), 0);
    }

    // A directory the user may not create files in: root's when the test runs as root, else the
    // user's own without its write bit.
    void CloseWorkDirectoryToUser() {
        if (as_root_) {
            ASSERT_EQ(chown(work_.c_str(), 0, 0), 0);
            ASSERT_EQ(chmod(work_.c_str(), 0755), 0);
        } else {
            ASSERT_EQ(chmod(work_.c_str(), 0555), 0);
        }
    }

    void PlaceOldRecord(mode_t mode, bool owned_by_user = true, std::string_view text = kOldRecord) {
        chmod(work_.c_str(), 0755);
        fs::remove(record_);
        std::ofstream(record_, std::ios::binary) << text;
        if (owned_by_user) {
            ASSERT_EQ(chown(record_.c_str(), uid_, gid_), 0);
        }
        ASSERT_EQ(chmod(record_.c_str(), mode), 0);
    }

    // Becomes the user in a child, with its own group and `extra_groups` besides (as root only).
    void BecomeUser(const std::vector<gid_t>& extra_groups) const {
        if (!as_root_) return;
        if (setgroups(extra_groups.size(), extra_groups.data()) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) {
            _exit(kChildThrewStatus);
        }
    }

    // Saves `answers` as the user, with umask `mask`, in the work directory, after `prepare`.
    ChildOutcome SaveAsUser(
        const std::vector<gid_t>& extra_groups = {}, const AnswerSet& answers = LarkAnswers(), mode_t mask = 022,
        const std::function<void()>& prepare = [] {}) {
        return RunInChild([&] {
            console_.ThrowOnLeave(false);
            BecomeUser(extra_groups);
            umask(mask);
            if (chdir(work_.c_str()) != 0) _exit(kChildThrewStatus);
            prepare();
            WriteApplicationRecord(answers);
        });
    }

    // A save that must be refused at the create, leaving the old record as it was.
    void ExpectSaveRefusedAndRecordKept(mode_t mask = 022) {
        const struct stat before = StatusOf(record_);
        const ChildOutcome outcome = SaveAsUser({}, LarkAnswers(), mask);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, EACCES);
        EXPECT_EQ(outcome.output, "Runtime error 013 at 0002:0000.\r\n");
        EXPECT_EQ(ReadFileBytes(record_.string()), kOldRecord);
        const struct stat after = StatusOf(record_);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
    }

    MemoryConsole console_;
    bool as_root_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    TempDirectory base_;
    fs::path work_{fs::path(base_.Path()) / "work"};
    fs::path record_{work_ / "LRK-zarn.app"};
};

TEST_F(RecordReplaceAsUserTest, AReplacedRecordOfTheUsersOwnKeepsItsPermissionBits) {
    // Under umask 022 a new file would be 0644: each of these shows that the old bits won.
    for (mode_t mode : {0600u, 0640u, 0664u, 0606u}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        GiveWorkDirectoryToUser(0755);
        PlaceOldRecord(mode);
        const ChildOutcome outcome = SaveAsUser();
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
        EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
        const struct stat status = StatusOf(record_);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, uid_);
        EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
    }
}

// A record the board gave a group of its own: that group keeps it where the user belongs to the
// group; elsewhere the group's bits go rather than open the record to the user's own group.
TEST_F(RecordReplaceAsUserTest, AReplacedRecordKeepsItsGroupOrClosesItToAnother) {
    if (!as_root_) GTEST_SKIP() << "needs root, to give the old record a group the user is not in";
    constexpr gid_t kBoardGroup = 4242;
    struct Case {
        const char* what;
        std::vector<gid_t> extra_groups;
        gid_t group;
        mode_t mode;
    };
    for (const Case& run : {Case{"user in the group", {kBoardGroup}, kBoardGroup, 0640},
                            Case{"user outside the group", {}, gid_, 0600}}) {
        SCOPED_TRACE(run.what);
        GiveWorkDirectoryToUser(0755);
        PlaceOldRecord(0640);
        ASSERT_EQ(chown(record_.c_str(), uid_, kBoardGroup), 0);
        const ChildOutcome outcome = SaveAsUser(run.extra_groups);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
        EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
        const struct stat status = StatusOf(record_);
        EXPECT_EQ(status.st_gid, run.group);
        EXPECT_EQ(status.st_mode & 07777, run.mode);
    }
}

// In a shared directory another user's record may be open to all; the applicant's own data must
// not inherit that: the new record gets what the umask allows, as a record made anew would.
TEST_F(RecordReplaceAsUserTest, AnotherUsersRecordIsReplacedWithTheBitsOfANewRecord) {
    if (!as_root_) GTEST_SKIP() << "needs root, to leave a record of another user's";
    constexpr gid_t kBoardGroup = 4242;
    struct Case {
        const char* what;
        mode_t mask;
        std::vector<gid_t> extra_groups;
        gid_t group;
        mode_t mode;
    };
    for (const Case& run : {Case{"umask 077, outside the group", 077, {}, gid_, 0600},
                            Case{"umask 027, in the group", 027, {kBoardGroup}, kBoardGroup, 0640},
                            Case{"umask 002, in the group", 002, {kBoardGroup}, kBoardGroup, 0664}}) {
        SCOPED_TRACE(run.what);
        GiveWorkDirectoryToUser(0777);
        PlaceOldRecord(0666, false);
        ASSERT_EQ(chown(record_.c_str(), 0, kBoardGroup), 0);
        const ChildOutcome outcome = SaveAsUser(run.extra_groups, LarkAnswers(), run.mask);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
        EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
        const struct stat status = StatusOf(record_);
        EXPECT_EQ(status.st_mode & 07777, run.mode);
        EXPECT_EQ(status.st_uid, uid_);
        EXPECT_EQ(status.st_gid, run.group);
    }
}

TEST_F(RecordReplaceAsUserTest, AReadOnlyRecordIsRefusedAndKept) {
    GiveWorkDirectoryToUser(0755);
    PlaceOldRecord(0444);
    ExpectSaveRefusedAndRecordKept();
}

TEST_F(RecordReplaceAsUserTest, AnotherUsersRecordTheUserMayNotWriteIsRefusedAndKept) {
    if (!as_root_) GTEST_SKIP() << "needs root, to leave a record of another user's";
    // The user may replace names in the directory, so only the record's own bits stop it.
    GiveWorkDirectoryToUser(0755);
    PlaceOldRecord(0644, false);
    ExpectSaveRefusedAndRecordKept();
}

// In a sticky directory only an entry's owner (or the directory's) may replace it: the rename
// would be refused after the whole record was written, with a status of 1 that means "not started".
TEST_F(RecordReplaceAsUserTest, AnotherUsersRecordInAStickyDirectoryIsRefusedAndKept) {
    if (!as_root_) GTEST_SKIP() << "needs root, to leave a record of another user's in a directory of another's";
    PlaceOldRecord(0666, false);
    ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
    ExpectSaveRefusedAndRecordKept();
}

// Written in place, the record keeps its owner and bits: the user's answers may go only into a
// file the user would get by making it anew.
TEST_F(RecordReplaceAsUserTest, ARecordOpenerThanANewOneIsNotWrittenInPlace) {
    struct Case {
        const char* what;
        bool owned_by_user;
        mode_t mode;
        mode_t mask;
    };
    for (const Case& run : {Case{"another user's record open to all", false, 0666, 022},
                            Case{"another user's record the user may write", false, 0664, 002},
                            Case{"the user's own record, open to all under umask 077", true, 0666, 077},
                            Case{"the user's own record, open to the group under umask 077", true, 0620, 077}}) {
        SCOPED_TRACE(run.what);
        if (!run.owned_by_user && !as_root_) {
            std::cout << "skipped without root: " << run.what << "\n";
            continue;
        }
        PlaceOldRecord(run.mode, run.owned_by_user);
        if (!run.owned_by_user) {
            ASSERT_EQ(chown(record_.c_str(), 0, gid_), 0);
        }
        CloseWorkDirectoryToUser();
        ExpectSaveRefusedAndRecordKept(run.mask);
    }
}

TEST_F(RecordReplaceAsUserTest, AReadOnlyDirectoryHoldingAWritableRecordGetsItWrittenInPlace) {
    // The user can make no file in the directory, but may write the record; the old one is
    // longer, and none of it may be left at the end.
    PlaceOldRecord(0640, true, std::string(3000, 'x'));
    CloseWorkDirectoryToUser();
    const struct stat before = StatusOf(record_);
    const ChildOutcome outcome = SaveAsUser();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
    EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
    const struct stat after = StatusOf(record_);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
}

// An open-file-description lock on the record, as another save in place holds it.
class RecordLock {
public:
    explicit RecordLock(const fs::path& record) : descriptor_(open(record.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        locked_ = descriptor_ >= 0 && fcntl(descriptor_, F_OFD_SETLK, &whole) == 0;
    }
    ~RecordLock() { Release(); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    bool locked() const { return locked_; }
    int descriptor() const { return descriptor_; }
    void Release() {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_;
    bool locked_ = false;
};

TEST_F(RecordReplaceAsUserTest, ASaveInPlaceWaitsForAnotherSaveOfTheSameRecord) {
    PlaceOldRecord(0644);
    CloseWorkDirectoryToUser();
    RecordLock other_save(record_);
    ASSERT_TRUE(other_save.locked());
    // The waiting save is held up before its first byte; the signals the program handles and
    // lives on come meanwhile, and must neither fail the save nor end the wait.
    std::future<ChildOutcome> save = std::async(std::launch::async, [&, lock = other_save.descriptor()] {
        return SaveAsUser({}, LarkAnswers(), 022, [lock] {
            // The lock belongs to the open file, which the child would otherwise share.
            close(lock);
            InstallTerminalSignals(-1, "");
        });
    });
    EXPECT_EQ(save.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(ReadFileBytes(record_.string()), kOldRecord) << "written while another save held the record";
    const std::optional<pid_t> saver = ChildOf(getpid());
    ASSERT_TRUE(saver) << "the saving child is not found";
    for (int signal_number : {SIGWINCH, SIGCONT, SIGTSTP}) ASSERT_TRUE(SignalOwnProcess(*saver, signal_number));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other_save.Release();
    const ChildOutcome outcome = save.get();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
    EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
}

// A read lock that another process takes on the record, as anyone who may read it can.
class ReadLockHolder {
public:
    explicit ReadLockHolder(const fs::path& record) {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            const int descriptor = open(record.c_str(), O_RDONLY);
            struct flock whole {};
            whole.l_type = F_RDLCK;
            whole.l_whence = SEEK_SET;
            const char locked = descriptor >= 0 && fcntl(descriptor, F_SETLK, &whole) == 0 ? 1 : 0;
            [[maybe_unused]] const ssize_t told = write(ready[1], &locked, 1);
            char byte;
            [[maybe_unused]] const ssize_t released = read(release_[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char locked = 0;
        locked_ = read(ready[0], &locked, 1) == 1 && locked == 1;
        close(ready[0]);
    }
    ~ReadLockHolder() { Release(); }
    ReadLockHolder(const ReadLockHolder&) = delete;
    ReadLockHolder& operator=(const ReadLockHolder&) = delete;
    bool locked() const { return locked_; }
    // By a byte rather than the pipe's end, which the test's other children may share.
    void Release() {
        if (pid_ <= 0) return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t told = write(release_[1], &byte, 1);
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

// Whether process `pid` has `file` open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
    std::error_code error;
    for (const std::string& descriptor : DescriptorPaths(pid)) {
        if (fs::read_symlink(descriptor, error) == file) return true;
    }
    return false;
}

// The real program, as the user on a terminal of its own, under a shell that reports its exit
// status; the shell leads the session and catches SIGHUP, so a closed terminal sends the program
// no signal at all.
class RecordWaitOnTerminalTest : public RecordReplaceAsUserTest {
protected:
    void SetUp() override {
        RecordReplaceAsUserTest::SetUp();
        if (IsSkipped()) return;
        // The user runs a copy of the program, which the build tree may keep out of its reach.
        reach_ = std::make_unique<AccountReach>(std::vector<std::string>{ZARNAPP_BINARY}, base_.Path(), uid_, gid_);
        if (!reach_->Problem().empty()) GTEST_SKIP() << reach_->Problem();
        fs::create_directory(reports_);
        ASSERT_EQ(chown(reports_.c_str(), uid_, gid_), 0);
        PlaceOldRecord(0644);
        CloseWorkDirectoryToUser();
        before_ = StatusOf(record_);
    }

    // Starts the program as the user and fills in the form, until the save holds the record open
    // (`program_`); `tracer`, if any, runs everything else. Call with ASSERT_NO_FATAL_FAILURE.
    void StartProgram(const std::vector<std::string>& tracer = {}) {
        program_.reset();
        session_.reset();
        std::vector<std::string> command = tracer;
        if (as_root_) {
            const std::vector<std::string> become{"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
                                                  "--regid=" + std::to_string(gid_), "--clear-groups"};
            command.insert(command.end(), become.begin(), become.end());
        }
        const std::vector<std::string> shell{"/bin/sh", "-c", "trap : HUP; \"$0\"; echo $? >\"$1\"", reach_->Copy(0),
                                             status_.string()};
        command.insert(command.end(), shell.begin(), shell.end());
        session_ = std::make_unique<PtySession>(command, work_.string());
        ASSERT_TRUE(session_->ReadUntilShown("zarn application generator", kPatience));
        // Enter in each field, the letter code in the fourth.
        session_->Send("\r\r\rLRK\r" + std::string(15, '\r'));
        ASSERT_TRUE(WaitUntil(
            "the save to open the record",
            [&] {
                for (const pid_t process : DescendantsOf(session_->Pid())) {
                    if (HoldsOpen(process, record_)) program_ = process;
                }
                return program_.has_value();
            },
            kPatience));
    }

    std::string ExitStatus(std::chrono::milliseconds timeout) {
        std::string status = "<none>";
        WaitUntil(
            "the exit status",
            [&] { return (status = ReadFileBytes(status_.string())).find('\n') != std::string::npos; }, timeout);
        return status;
    }

    void ExpectRecordUnchanged() {
        EXPECT_EQ(ReadFileBytes(record_.string()), kOldRecord);
        const struct stat after = StatusOf(record_);
        EXPECT_EQ(after.st_ino, before_.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before_.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
        EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
    }

    static constexpr std::chrono::milliseconds kPatience{10000};
    std::unique_ptr<AccountReach> reach_;
    fs::path reports_{fs::path(base_.Path()) / "reports"};
    fs::path status_{reports_ / "status"};
    struct stat before_ {};
    // The program on its terminal, and the process of it that saves.
    std::unique_ptr<PtySession> session_;
    std::optional<pid_t> program_;
};

// Nothing is written while the save waits for the record, so a break or a hang-up ends it as
// anywhere else before the save: status 255, and the record as it was.
TEST_F(RecordWaitOnTerminalTest, ABreakOrAHangUpEndsTheWaitForALockedRecord) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, 0}) {
        SCOPED_TRACE(signal_number == 0 ? std::string("the terminal closed")
                                        : "signal " + std::to_string(signal_number));
        fs::remove(status_);
        ReadLockHolder reader(record_);
        ASSERT_TRUE(reader.locked());
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ExpectRecordUnchanged();
        if (signal_number == 0) {
            session_->HangUp();
        } else {
            ASSERT_TRUE(SignalOwnProcess(*program_, signal_number));
        }
        EXPECT_EQ(ExitStatus(std::chrono::milliseconds(3000)), "255\n");
        reader.Release();
        // A save that went on after the reader let go would show now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ExpectRecordUnchanged();
    }
}

TEST_F(RecordWaitOnTerminalTest, ALockHeldPastTheLimitEndsTheWaitWithAnErrorLine) {
    ReadLockHolder reader(record_);
    ASSERT_TRUE(reader.locked());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const auto waiting_since = std::chrono::steady_clock::now();
    EXPECT_TRUE(session_->ReadUntilShown("Runtime error 011 at 0002:0000.", std::chrono::milliseconds(8000)));
    const auto waited = std::chrono::steady_clock::now() - waiting_since;
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_EQ(ExitStatus(kPatience), "11\n");
    ExpectRecordUnchanged();
}

// Another save renames a new record over the name while this one writes in place, after the
// check made once the lock was held: this save's answers are in a file no name gives, and the run
// must not end as saved.
TEST_F(RecordWaitOnTerminalTest, ARecordReplacedWhileWrittenInPlaceFailsTheSave) {
    constexpr const char* kStrace = "/usr/bin/strace";
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    // The record's sync is held up for a second, and the other record comes meanwhile. A sanitizer
    // build's leak check cannot run under ptrace, and would fail the exit.
    ASSERT_NO_FATAL_FAILURE(StartProgram({kStrace, "-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                                          "trace=fsync", "-e", "inject=fsync:delay_enter=1000000:when=1"}));
    ASSERT_TRUE(WaitUntil(
        "the save to reach its sync", [&] { return CurrentSystemCall(*program_) == SYS_fsync; }, kPatience));
    constexpr std::string_view kOtherRecord = "another save's record\r\n";
    const fs::path other = fs::path(base_.Path()) / "other";
    std::ofstream(other, std::ios::binary) << kOtherRecord;
    ASSERT_EQ(chmod(work_.c_str(), 0755), 0);
    ASSERT_EQ(rename(other.c_str(), record_.c_str()), 0);
    CloseWorkDirectoryToUser();
    EXPECT_TRUE(session_->ReadUntilShown("Runtime error 011 at 0006:0000.", kPatience));
    EXPECT_EQ(ExitStatus(kPatience), "11\n");
    EXPECT_EQ(ReadFileBytes(record_.string()), kOtherRecord);
}

// While a save in place waits, another save renames a new record over the name: the waiting one
// must write into what the name gives once it holds the lock, not into the file no name gives
// any more, and so be the one kept, as the last to finish.
TEST_F(RecordReplaceAsUserTest, ASaveInPlaceFollowsARecordRenamedOverItWhileItWaited) {
    PlaceOldRecord(0644);
    CloseWorkDirectoryToUser();
    ReadLockHolder reader(record_);
    ASSERT_TRUE(reader.locked());
    std::future<ChildOutcome> save = std::async(std::launch::async, [&] { return SaveAsUser(); });
    std::optional<pid_t> saver;
    ASSERT_TRUE(WaitUntil(
        "the saving child to open the record",
        [&] { return (saver = ChildOf(getpid())).has_value() && HoldsOpen(*saver, record_); },
        std::chrono::milliseconds(5000)));
    // The other save, by the directory's owner, which may make files there.
    AnswerSet other = LarkAnswers();
    SetAnswerText(other.handle, "AAA");
    ASSERT_EQ(chmod(work_.c_str(), 0755), 0);
    const ChildOutcome other_outcome = RunInChild([&] {
        console_.ThrowOnLeave(false);
        if (chdir(work_.c_str()) != 0) _exit(kChildThrewStatus);
        WriteApplicationRecord(other);
    });
    CloseWorkDirectoryToUser();
    ASSERT_EQ(other_outcome.exit_status, 0) << other_outcome.output;
    ASSERT_EQ(ReadFileBytes(record_.string()), ExpectedRecord(other));
    reader.Release();
    const ChildOutcome outcome = save.get();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
    EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
    EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
}

TEST_F(RecordReplaceAsUserTest, ConcurrentSavesInPlaceLeaveOneWholeRecord) {
    // Records of different lengths, so that one written over another would show.
    constexpr int kRuns = 8;
    std::vector<AnswerSet> applications;
    std::vector<std::string> records;
    for (int run = 0; run < kRuns; ++run) {
        AnswerSet answers = LarkAnswers();
        SetAnswerText(answers.web_page,
                      std::string(static_cast<std::size_t>(1 + run * 7), static_cast<char>('a' + run)));
        applications.push_back(answers);
        records.push_back(ExpectedRecord(answers));
    }
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        PlaceOldRecord(0644);
        CloseWorkDirectoryToUser();
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<std::future<ChildOutcome>> saves;
        for (const AnswerSet& answers : applications) {
            saves.push_back(std::async(std::launch::async, [&, start_read = start[0], start_write = start[1]] {
                return SaveAsUser({}, answers, 022, [start_read, start_write] {
                    close(start_write);
                    char byte;
                    [[maybe_unused]] const ssize_t ignored = read(start_read, &byte, 1);
                });
            }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(start[1]);
        for (std::future<ChildOutcome>& save : saves) {
            const ChildOutcome outcome = save.get();
            EXPECT_EQ(outcome.exit_status, 0) << outcome.output;
        }
        close(start[0]);
        const std::string saved = ReadFileBytes(record_.string());
        EXPECT_NE(std::find(records.begin(), records.end(), saved), records.end()) << saved;
    }
}

TEST_F(RecordReplaceAsUserTest, AReadOnlyDirectoryWithoutAWritableRecordRefusesTheSave) {
    struct Case {
        const char* what;
        void (*place)(const fs::path& record, const fs::path& outside);
    };
    const Case cases[] = {
        {"no record", [](const fs::path&, const fs::path&) {}},
        // Writing through the link would change a file that is not the record.
        {"a link to a writable file",
         [](const fs::path& record, const fs::path& outside) { fs::create_symlink(outside, record); }},
    };
    const fs::path outside = fs::path(base_.Path()) / "outside";
    for (const Case& setting : cases) {
        SCOPED_TRACE(setting.what);
        chmod(work_.c_str(), 0755);
        std::ofstream(outside, std::ios::binary) << kOldRecord;
        ASSERT_EQ(chown(outside.c_str(), uid_, gid_), 0);
        setting.place(record_, outside);
        CloseWorkDirectoryToUser();
        const std::vector<std::string> entries_before = DirectoryEntries(work_);
        const ChildOutcome outcome = SaveAsUser();
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, EACCES);
        EXPECT_EQ(outcome.output, "Runtime error 013 at 0002:0000.\r\n");
        EXPECT_EQ(DirectoryEntries(work_), entries_before);
        EXPECT_EQ(ReadFileBytes(outside.string()), kOldRecord);
        chmod(work_.c_str(), 0755);
        fs::remove(record_);
    }
}

TEST_F(RecordReplaceAsUserTest, ADropBoxDirectoryTakesTheRecordDurably) {
    // Write and search only: files can be made and renamed, but the directory cannot be opened
    // to sync it; the record is synced with its whole file system instead, also when no
    // descriptor is left to spare for it.
    for (const bool spare_descriptor : {true, false}) {
        SCOPED_TRACE(spare_descriptor ? "descriptors to spare" : "one descriptor left");
        GiveWorkDirectoryToUser(0755);
        fs::remove(record_);
        GiveWorkDirectoryToUser(0300);
#ifdef ZARN_SANITIZED
        if (!spare_descriptor) continue;  // UBSan's type check needs a pipe of its own
#endif
        const ChildOutcome outcome = SaveAsUser({}, LarkAnswers(), 022, [spare_descriptor] {
            if (!spare_descriptor) LeaveOneDescriptor();
        });
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
        chmod(work_.c_str(), 0755);
        EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
    }
}

}  // namespace
