// The real program saving under strace on a pseudo-terminal: the system calls of the save in their
// order, and a signal in the middle of a save slowed down at its sync. Both ways of making the new
// file are covered: the unnamed one (O_TMPFILE), and the hidden named file used where the file
// system refuses O_TMPFILE, which strace makes it do by failing that one call with EOPNOTSUPP.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/process_signal.h"
#include "tests/support/process_table.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wait_until.h"

namespace {

using std::chrono::milliseconds;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kRecordName = "LRK-zarn.app";
constexpr const char* kOldRecord = "an earlier application\r\n";
// Nineteen fields: Enter in each, and the letter code in the fourth.
const std::string kApplicationKeys = "\r\r\rLRK\r" + std::string(15, '\r');
const milliseconds kTimeout(10000);

enum class NewFile { Unnamed, Named };

const char* Describe(NewFile kind) { return kind == NewFile::Unnamed ? "unnamed file" : "named file"; }

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> StraceCommand(const std::string& trace, const std::vector<std::string>& options,
                                       const std::vector<std::string>& arguments = {}) {
    // A sanitizer build's leak check cannot run under ptrace, and would fail the exit.
    std::vector<std::string> command{kStrace, "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(ZARNAPP_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

bool HaveStrace() { return access(kStrace, X_OK) == 0; }

// The signals blocked in `pid`, from its status.
sigset_t BlockedSignals(pid_t pid) {
    sigset_t blocked;
    sigemptyset(&blocked);
    std::istringstream status(ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        for (int signal_number = 1; signal_number < 64; ++signal_number) {
            if ((mask >> (signal_number - 1)) & 1) sigaddset(&blocked, signal_number);
        }
    }
    return blocked;
}

void TypeApplication(PtySession& program) {
    // The title shows only once the terminal is raw, so no key is cooked or echoed.
    ASSERT_TRUE(program.ReadUntilShown("zarn application generator", kTimeout));
    program.Send(kApplicationKeys);
}

// The trace of `calls` in a whole application saved in a directory of its own, with `arguments`:
// the program makes the same calls in the same order every time, so a call's number in one run is
// its number in the next.
std::vector<std::string> TracedSaveLines(const std::string& calls, const std::vector<std::string>& arguments = {}) {
    TempDirectory directory;
    const std::string trace = directory.File("trace");
    {
        PtySession program(StraceCommand(trace, {"-e", "trace=" + calls}, arguments), directory.Path());
        TypeApplication(program);
        EXPECT_EQ(program.WaitForExit(kTimeout).exit_status, 0);
    }
    return Lines(trace);
}

// Which openat of a run the O_TMPFILE one is (counted from 1).
int UnnamedFileOpenNumber(const std::vector<std::string>& arguments = {}) {
    const std::vector<std::string> lines = TracedSaveLines("openat", arguments);
    int number = 0;
    for (const std::string& line : lines) {
        if (line.rfind("openat(", 0) != 0) continue;
        ++number;
        if (line.find("O_TMPFILE") != std::string::npos) return number;
    }
    ADD_FAILURE() << "no O_TMPFILE open in the trace";
    return 0;
}

// Which close of a run with `arguments` the new record's is (counted from 1): the first after its
// O_TMPFILE open.
int RecordCloseNumber(const std::vector<std::string>& arguments = {}) {
    const std::vector<std::string> lines = TracedSaveLines("openat,close", arguments);
    int number = 0;
    bool created = false;
    for (const std::string& line : lines) {
        created = created || line.find("O_TMPFILE") != std::string::npos;
        if (line.rfind("close(", 0) != 0) continue;
        ++number;
        if (created) return number;
    }
    ADD_FAILURE() << "no close after the O_TMPFILE open in the trace";
    return 0;
}

// Which write of a run is the record's first (counted from 1).
int RecordWriteNumber() {
    const std::vector<std::string> lines = TracedSaveLines("write");
    int number = 0;
    for (const std::string& line : lines) {
        if (line.rfind("write(", 0) != 0) continue;
        ++number;
        if (line.find("Ripped handle:") != std::string::npos) return number;
    }
    ADD_FAILURE() << "no write of the record in the trace";
    return 0;
}

// strace options that make the save take the named file. strace only alters the calls it traces,
// so the trace options must take in openat.
std::vector<std::string> RefuseUnnamedFile() {
    return {"-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(UnnamedFileOpenNumber())};
}

// The index of the first line at or after `from` that matches, or -1.
int Find(const std::vector<std::string>& lines, int from, const std::regex& pattern, std::smatch* match = nullptr) {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
        std::smatch found;
        if (std::regex_search(lines[static_cast<std::size_t>(i)], found, pattern)) {
            if (match != nullptr) *match = found;
            return i;
        }
    }
    return -1;
}

std::string Shown(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(RecordDurability, TheDirectoryIsSyncedAfterTheRenameAndBeforeTheExit) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    for (const NewFile kind : {NewFile::Unnamed, NewFile::Named}) {
        SCOPED_TRACE(Describe(kind));
        TempDirectory directory;
        const std::string trace = directory.File("trace");
        std::vector<std::string> options{"-e", "trace=openat,linkat,rename,renameat,renameat2,fsync,close,exit_group"};
        if (kind == NewFile::Named) {
            const std::vector<std::string> refusal = RefuseUnnamedFile();
            options.insert(options.end(), refusal.begin(), refusal.end());
        }
        {
            PtySession program(StraceCommand(trace, options), directory.Path());
            TypeApplication(program);
            ASSERT_EQ(program.WaitForExit(kTimeout).exit_status, 0);
        }
        const std::vector<std::string> lines = Lines(trace);
        std::smatch match;
        // The new file, by either way; then its sync.
        const int created =
            Find(lines, 0,
                 kind == NewFile::Unnamed
                     ? std::regex(R"(^openat\(AT_FDCWD, "\.", O_WRONLY.*O_TMPFILE.*\) = (\d+))")
                     : std::regex(R"(^openat\(AT_FDCWD, "\.LRK-zarn\.app\.\d+\.0\.tmp", .*O_EXCL.*\) = (\d+))"));
        ASSERT_GE(created, 0) << Shown(lines);
        std::regex_search(lines[static_cast<std::size_t>(created)], match, std::regex(R"(= (\d+)$)"));
        const std::string record_fd = match[1];
        const int record_synced = Find(lines, created, std::regex("^fsync\\(" + record_fd + "\\) += 0"));
        ASSERT_GE(record_synced, 0) << Shown(lines);
        const int renamed =
            Find(lines, created, std::regex(R"(^rename.*"\.LRK-zarn\.app\.\d+\.0\.tmp".*"LRK-zarn\.app"\) += 0)"));
        const int directory_opened =
            Find(lines, renamed, std::regex(R"(^openat\(AT_FDCWD, "\.", O_RDONLY.*O_DIRECTORY.*\) = (\d+))"), &match);
        ASSERT_GE(directory_opened, 0) << Shown(lines);
        const std::string directory_fd = match[1];
        const int directory_synced = Find(lines, directory_opened, std::regex("^fsync\\(" + directory_fd + "\\) += 0"));
        const int directory_closed = Find(lines, directory_synced, std::regex("^close\\(" + directory_fd + "\\) += 0"));
        const int exited = Find(lines, directory_closed, std::regex(R"(^exit_group\(0\))"));
        EXPECT_LT(record_synced, renamed) << Shown(lines);
        EXPECT_LT(renamed, directory_opened) << Shown(lines);
        EXPECT_LT(directory_opened, directory_synced) << Shown(lines);
        EXPECT_LT(directory_synced, directory_closed) << Shown(lines);
        EXPECT_LT(directory_closed, exited) << Shown(lines);
        if (kind == NewFile::Unnamed) {
            // Linked in under a hidden name only once it is on disk.
            const int linked = Find(lines, record_synced,
                                    std::regex("^linkat\\(AT_FDCWD, \"/proc/self/fd/" + record_fd +
                                               "\", AT_FDCWD, \"\\.LRK-zarn\\.app\\.\\d+\\.0\\.tmp\""));
            EXPECT_GE(linked, 0) << Shown(lines);
            EXPECT_LT(linked, renamed) << Shown(lines);
        }
        EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
    }
}

TEST(RecordDurability, AFailedDirectorySyncIsReportedWithTheRecordInPlace) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    TempDirectory directory;
    std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
    // The second fsync is the directory's, after the rename.
    const std::string trace = directory.File("trace");
    PtySession program(StraceCommand(trace, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"}),
                       directory.Path());
    TypeApplication(program);
    const ProgramExitSeen exit = program.WaitForExit(kTimeout);
    EXPECT_EQ(exit.exit_status, EIO);
    EXPECT_NE(exit.bytes.find("Runtime error 005 at 0007:0000."), std::string::npos) << exit.bytes;
    EXPECT_NE(ReadFileBytes(directory.File(kRecordName)), kOldRecord);
    EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
}

// The save's file calls failing one at a time, as a full disk, a quota, a network file system or
// an odd one makes them fail: no room is 101 whichever call finds it, and no failure takes a
// status that says something else (1 refused, 101 full, 126 and up the shell's and the signals').
TEST(RecordDurability, EachFailedCallEndsTheRunWithAStatusOfItsOwn) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    struct FailureCase {
        std::string injection;
        const char* line;
        int status;
        bool record_replaced;  // the failure comes once the new record is in place
    };
    const std::string tmpfile_open = std::to_string(UnnamedFileOpenNumber());
    const FailureCase cases[] = {
        // Both ways of making the new file find no room.
        {"openat:error=ENOSPC:when=" + tmpfile_open + "+", "Runtime error 101 at 0002:0000.", 101, false},
        {"fsync:error=ENOSPC:when=1", "Runtime error 101 at 0004:0000.", 101, false},
        {"fsync:error=EDQUOT:when=1", "Runtime error 101 at 0004:0000.", 101, false},
        {"linkat:error=ENOSPC", "Runtime error 101 at 0006:0000.", 101, false},
        {"rename:error=EDQUOT", "Runtime error 101 at 0006:0000.", 101, false},
        {"fsync:error=EFBIG:when=2", "Runtime error 101 at 0007:0000.", 101, true},
        {"rename:error=EPERM", "Runtime error 013 at 0006:0000.", EACCES, false},
        {"linkat:error=ENETUNREACH", "Runtime error 005 at 0006:0000.", EIO, false},
        {"fsync:error=EKEYEXPIRED:when=1", "Runtime error 005 at 0004:0000.", EIO, false},
        {"fsync:error=EOWNERDEAD:when=1", "Runtime error 005 at 0004:0000.", EIO, false},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.injection);
        TempDirectory directory;
        std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
        const std::string trace = directory.File("trace");
        const std::string syscall = failure.injection.substr(0, failure.injection.find(':'));
        PtySession program(StraceCommand(trace, {"-e", "trace=" + syscall, "-e", "inject=" + failure.injection}),
                           directory.Path());
        TypeApplication(program);
        const ProgramExitSeen exit = program.WaitForExit(kTimeout);
        EXPECT_EQ(exit.exit_status, failure.status);
        EXPECT_NE(exit.bytes.find(failure.line), std::string::npos) << exit.bytes;
        EXPECT_EQ(ReadFileBytes(directory.File(kRecordName)) == kOldRecord, !failure.record_replaced);
        EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
    }
}

// The line mode says in a sentence what each failure meant: a lack of room as one at every step
// (101 is also ENETUNREACH's number), the codes other errors are given as by what they stand for,
// and a failed sync of the directory as a record saved but not confirmed, since it stands at its
// name by then.
TEST(RecordDurability, TheLineModeSaysWhatEachFailedCallMeant) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    constexpr const char* kNoRoom = " (the disk, a quota or the file-size limit is full)";
    constexpr const char* kUnconfirmed = "The record was saved under its name, but the disk did not confirm it";
    constexpr const char* kPowerCut = ", so it may not survive a power cut.";
    struct SentenceCase {
        std::string injection;
        std::string sentence;
        const char* line;
        int status;
        bool record_replaced;
    };
    // Counted in the line mode, as the cases run: its calls before the save are its own.
    const std::string tmpfile_open = std::to_string(UnnamedFileOpenNumber({"--accessible"}));
    const std::string record_close = std::to_string(RecordCloseNumber({"--accessible"}));
    const SentenceCase cases[] = {
        // A file system out of inodes refuses the new file first.
        {"openat:error=ENOSPC:when=" + tmpfile_open + "+",
         "The record was not saved: the file could not be made" + std::string(kNoRoom) + ".",
         "Runtime error 101 at 0002:0000.", 101, false},
        {"fsync:error=ENOSPC:when=1",
         "The record was not saved: putting it on the disk failed" + std::string(kNoRoom) + ".",
         "Runtime error 101 at 0004:0000.", 101, false},
        {"close:error=EDQUOT:when=" + record_close,
         "The record was not saved: closing it failed" + std::string(kNoRoom) + ".", "Runtime error 101 at 0005:0000.",
         101, false},
        {"linkat:error=EDQUOT", "The record was not saved: giving it its name failed" + std::string(kNoRoom) + ".",
         "Runtime error 101 at 0006:0000.", 101, false},
        {"rename:error=ENOSPC", "The record was not saved: giving it its name failed" + std::string(kNoRoom) + ".",
         "Runtime error 101 at 0006:0000.", 101, false},
        {"fsync:error=ENOSPC:when=2", kUnconfirmed + std::string(kNoRoom) + kPowerCut,
         "Runtime error 101 at 0007:0000.", 101, true},
        {"fsync:error=EIO:when=2", kUnconfirmed + std::string(" (Input/output error)") + kPowerCut,
         "Runtime error 005 at 0007:0000.", EIO, true},
        // Given as 13 and 5, and said as what those stand for.
        {"rename:error=EPERM", "The record was not saved: giving it its name failed (Permission denied).",
         "Runtime error 013 at 0006:0000.", EACCES, false},
        {"linkat:error=ENETUNREACH", "The record was not saved: giving it its name failed (Input/output error).",
         "Runtime error 005 at 0006:0000.", EIO, false},
    };
    for (const SentenceCase& failure : cases) {
        SCOPED_TRACE(failure.injection);
        TempDirectory directory;
        std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
        const std::string trace = directory.File("trace");
        const std::string syscall = failure.injection.substr(0, failure.injection.find(':'));
        PtySession program(
            StraceCommand(trace, {"-e", "trace=" + syscall, "-e", "inject=" + failure.injection}, {"--accessible"}),
            directory.Path());
        TypeApplication(program);
        const ProgramExitSeen exit = program.WaitForExit(kTimeout);
        EXPECT_EQ(exit.exit_status, failure.status);
        // The sentence as one line, wherever the window's width broke it.
        std::string said = program.Output() + exit.bytes;
        for (std::size_t at = said.find("\r\n"); at != std::string::npos; at = said.find("\r\n", at)) {
            said.replace(at, 2, " ");
        }
        EXPECT_NE(said.find(failure.sentence + " " + failure.line), std::string::npos) << said;
        EXPECT_EQ(ReadFileBytes(directory.File(kRecordName)) == kOldRecord, !failure.record_replaced);
        EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
    }
}

// A file system that answers a blocked call with EINTR when a signal comes (as FUSE ones that
// honour interrupts do) must not fail the save for a signal the program handles and lives on:
// those are held back from the first file call of the save to the last, then acted on.
TEST(RecordDurability, TheSignalsTheProgramLivesOnAreHeldBackDuringTheSave) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    TempDirectory directory;
    std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
    const std::string trace = directory.File("trace");
    PtySession program(StraceCommand(trace, {"-e", "trace=fsync", "-e", "inject=fsync:delay_enter=500000:when=1"}),
                       directory.Path());
    TypeApplication(program);
    std::optional<pid_t> pid;
    ASSERT_TRUE(WaitUntil(
        "the saving child", [&] { return (pid = ChildOf(program.Pid())).has_value(); }, kTimeout, milliseconds(1)));
    ASSERT_TRUE(WaitUntil(
        "the save to reach its sync", [&] { return CurrentSystemCall(*pid) == SYS_fsync; }, kTimeout, milliseconds(1)));
    const sigset_t blocked = BlockedSignals(*pid);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) {
        EXPECT_TRUE(sigismember(&blocked, signal_number)) << "signal " << signal_number << " could interrupt the save";
    }
    // A resize and a break while the save runs: the record is still saved, and the run ends as
    // a saved run does.
    ASSERT_TRUE(SignalOwnProcess(*pid, SIGWINCH));
    ASSERT_TRUE(SignalOwnProcess(*pid, SIGTERM));
    EXPECT_EQ(program.WaitForExit(kTimeout).exit_status, 0);
    EXPECT_NE(ReadFileBytes(directory.File(kRecordName)), kOldRecord);
    EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
}

// A file system whose every write answers EINTR (a FUSE one can) must not hold the run for ever
// while the break signals are held: a break that comes ends the save as an interrupted call does,
// and a save that no signal ends gives up by itself after five seconds. strace interrupts every
// write from the record's first on, the terminal's after it too: the run ends unheard.
TEST(RecordDurability, AWriteInterruptedWithoutEndFailsTheSaveAtABreakOrAfterAWhile) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    const std::string record_write = std::to_string(RecordWriteNumber());
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, 0}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        TempDirectory directory;
        std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
        const std::string trace = directory.File("trace");
        PtySession program(
            StraceCommand(trace, {"-e", "trace=write", "-e", "inject=write:error=EINTR:when=" + record_write + "+"}),
            directory.Path());
        TypeApplication(program);
        std::optional<pid_t> pid;
        ASSERT_TRUE(WaitUntil([&] { return (pid = ChildOf(program.Pid())).has_value(); }, kTimeout, milliseconds(1)));
        // The save is retrying its first write.
        ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(trace).find("Ripped handle:") != std::string::npos; },
                              kTimeout, milliseconds(10)));
        std::this_thread::sleep_for(milliseconds(300));
        if (signal_number == 0) {
            // After its five seconds the save gives up, and the run goes on to say so.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    const std::string traced = ReadFileBytes(trace);
                    return traced.find("\nwrite(1, ", traced.find("Ripped handle:")) != std::string::npos;
                },
                kTimeout, milliseconds(50)))
                << "the save went on retrying";
            // The terminal's writes are interrupted as well: a break ends the run.
            ASSERT_TRUE(SignalOwnProcess(*pid, SIGTERM));
            EXPECT_EQ(program.WaitForExit(kTimeout).exit_status, EINTR);
        } else {
            const BenchClock::time_point signalled = BenchClock::now();
            ASSERT_TRUE(SignalOwnProcess(*pid, signal_number));
            const ProgramExitSeen exit = program.WaitForExit(kTimeout);
            EXPECT_EQ(exit.exit_status, EINTR);
            EXPECT_LT(exit.closed - signalled, milliseconds(1500));
        }
        EXPECT_EQ(ReadFileBytes(directory.File(kRecordName)), kOldRecord);
        EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
    }
}

struct SignalCase {
    NewFile kind;
    int signal;
};

TEST(RecordDurability, ASignalDuringASlowedSaveLeavesNoTemporaryFileAndTheOldRecord) {
    if (!HaveStrace()) GTEST_SKIP() << kStrace << " is needed (make test installs it)";
    // A core dump would be one more file in the directory.
    const rlimit no_core{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    // SIGKILL cannot be caught: only the unnamed file is safe from it.
    const SignalCase cases[] = {{NewFile::Unnamed, SIGKILL}, {NewFile::Unnamed, SIGQUIT}, {NewFile::Named, SIGQUIT}};
    for (const SignalCase& test : cases) {
        SCOPED_TRACE(std::string(Describe(test.kind)) + ", signal " + std::to_string(test.signal));
        TempDirectory directory;
        std::ofstream(directory.File(kRecordName), std::ios::binary) << kOldRecord;
        // The first fsync, the new file's, is held for 1.5 s; the signal comes while it is.
        std::vector<std::string> options{"-e", "trace=fsync,openat", "-e", "inject=fsync:delay_enter=1500000:when=1"};
        if (test.kind == NewFile::Named) {
            const std::vector<std::string> refusal = RefuseUnnamedFile();
            options.insert(options.end(), refusal.begin(), refusal.end());
        }
        const std::string trace = directory.File("trace");
        PtySession program(StraceCommand(trace, options), directory.Path());
        TypeApplication(program);
        std::optional<pid_t> pid;
        ASSERT_TRUE(WaitUntil(
            "the saving child", [&] { return (pid = ChildOf(program.Pid())).has_value(); }, kTimeout, milliseconds(1)));
        ASSERT_TRUE(WaitUntil(
            "the save to reach its sync", [&] { return CurrentSystemCall(*pid) == SYS_fsync; }, kTimeout,
            milliseconds(1)));

        // The save is under way in the way this case is about.
        const std::vector<std::string> during = DirectoryEntries(directory.Path());
        if (test.kind == NewFile::Unnamed) {
            EXPECT_EQ(during, (std::vector<std::string>{kRecordName, "trace"}));
        } else {
            const std::string hidden = ".LRK-zarn.app." + std::to_string(*pid) + ".0.tmp";
            EXPECT_EQ(during, (std::vector<std::string>{hidden, kRecordName, "trace"}));
        }
        ASSERT_TRUE(SignalOwnProcess(*pid, test.signal));
        const ProgramExitSeen exit = program.WaitForExit(kTimeout);
        ASSERT_FALSE(exit.timed_out) << "timed out waiting for the program to end";
        EXPECT_EQ(exit.exit_status, -1) << "the program did not end by the signal";
        EXPECT_EQ(DirectoryEntries(directory.Path()), (std::vector<std::string>{kRecordName, "trace"}));
        EXPECT_EQ(ReadFileBytes(directory.File(kRecordName)), kOldRecord);
    }
}

}  // namespace
