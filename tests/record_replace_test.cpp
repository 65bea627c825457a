// Replacing a record as an ordinary user: the old record's protection holds. The writer runs in a
// child that has become "nobody", on real files in a real directory.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/answer_set.h"
#include "app/record_writer.h"
#include "console/memory/memory_console.h"
#include "tests/support/child_process.h"
#include "tests/support/expected_record.h"
#include "tests/support/temp_directory.h"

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

// A directory the test (root) sets up and an ordinary user then saves into.
class RecordReplaceAsUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        const passwd* user = getpwnam("nobody");
        ASSERT_NE(user, nullptr) << "no user \"nobody\"";
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        // The user must get through the fresh, private base directory to the work one.
        ASSERT_EQ(chmod(base_.path().c_str(), 0755), 0);
        fs::create_directory(work_);
    }

    // The work directory owned by the user, with `mode`.
    void GiveWorkDirectoryToUser(mode_t mode) {
        ASSERT_EQ(chown(work_.c_str(), uid_, gid_), 0);
        ASSERT_EQ(chmod(work_.c_str(), mode), 0);
    }

    void PlaceOldRecord(mode_t mode, bool owned_by_user = true) {
        fs::remove(record_);
        std::ofstream(record_, std::ios::binary) << kOldRecord;
        if (owned_by_user) {
            ASSERT_EQ(chown(record_.c_str(), uid_, gid_), 0);
        }
        ASSERT_EQ(chmod(record_.c_str(), mode), 0);
    }

    // Saves the record as the user, with umask 022, in the work directory; `extra_groups` are the
    // user's groups besides its own.
    ChildOutcome SaveAsUser(const std::vector<gid_t>& extra_groups = {}) {
        return RunInChild([&] {
            console_.ThrowOnLeave(false);
            if (setgroups(extra_groups.size(), extra_groups.data()) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0) {
                _exit(kChildThrewStatus);
            }
            umask(022);
            if (chdir(work_.c_str()) != 0) _exit(kChildThrewStatus);
            WriteApplicationRecord(LarkAnswers());
        });
    }

    MemoryConsole console_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    TempDirectory base_;
    fs::path work_{fs::path(base_.path()) / "work"};
    fs::path record_{work_ / "LRK-zarn.app"};
};

TEST_F(RecordReplaceAsUserTest, AReplacedRecordKeepsItsPermissionBits) {
    // Under umask 022 a new file would be 0644: each of these shows that the old bits won.
    for (mode_t mode : {0600, 0640, 0664, 0606}) {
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

TEST_F(RecordReplaceAsUserTest, ARecordTheUserMayNotWriteIsRefusedAndKept) {
    struct Case {
        const char* what;
        mode_t mode;
        bool owned_by_user;
    };
    // The user may replace names in the directory, so only the record's own bits stop it.
    for (const Case& record : {Case{"read-only record", 0444, true}, Case{"another user's record", 0644, false}}) {
        SCOPED_TRACE(record.what);
        GiveWorkDirectoryToUser(0755);
        PlaceOldRecord(record.mode, record.owned_by_user);
        const struct stat before = StatusOf(record_);
        const ChildOutcome outcome = SaveAsUser();
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, EACCES);
        EXPECT_EQ(outcome.output, "Runtime error 013 at 0002:0000.\r\n");
        EXPECT_EQ(ReadFileBytes(record_.string()), kOldRecord);
        const struct stat after = StatusOf(record_);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
    }
}

TEST_F(RecordReplaceAsUserTest, AReadOnlyDirectoryHoldingAWritableRecordGetsItWrittenInPlace) {
    // The directory stays root's: the user can make no file in it, but may write the record.
    PlaceOldRecord(0640);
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

TEST_F(RecordReplaceAsUserTest, AReadOnlyDirectoryWithoutAWritableRecordRefusesTheSave) {
    struct Case {
        const char* what;
        void (*place)(const fs::path& record, const fs::path& outside);
    };
    const Case cases[] = {
        {"no record", [](const fs::path&, const fs::path&) {}},
        // Writing through the link would change a file that is not the record.
        {"a link to a writable file", [](const fs::path& record, const fs::path& outside) { fs::create_symlink(outside, record); }},
    };
    const fs::path outside = fs::path(base_.path()) / "outside";
    for (const Case& setting : cases) {
        SCOPED_TRACE(setting.what);
        std::ofstream(outside, std::ios::binary) << kOldRecord;
        ASSERT_EQ(chown(outside.c_str(), uid_, gid_), 0);
        setting.place(record_, outside);
        const std::vector<std::string> entries_before = DirectoryEntries(work_);
        const ChildOutcome outcome = SaveAsUser();
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.exit_status, EACCES);
        EXPECT_EQ(outcome.output, "Runtime error 013 at 0002:0000.\r\n");
        EXPECT_EQ(DirectoryEntries(work_), entries_before);
        EXPECT_EQ(ReadFileBytes(outside.string()), kOldRecord);
        fs::remove(record_);
    }
}

TEST_F(RecordReplaceAsUserTest, ADropBoxDirectoryTakesTheRecordDurably) {
    // Write and search only: files can be made and renamed, but the directory cannot be opened
    // to sync it; the record is synced with its whole file system instead.
    GiveWorkDirectoryToUser(0300);
    const ChildOutcome outcome = SaveAsUser();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(ReadFileBytes(record_.string()), NewRecord());
    EXPECT_EQ(DirectoryEntries(work_), std::vector<std::string>{"LRK-zarn.app"});
}

}  // namespace
