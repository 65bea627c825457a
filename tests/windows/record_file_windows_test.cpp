// The record written with the Windows file operations, in real directories, run under Windows
// (or wine).

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/answer_set.h"
#include "app/record_file.h"
#include "app/record_writer.h"
#include "console/memory/memory_console.h"
#include "tests/support/expected_record.h"
#include "tests/support/temp_directory.h"

namespace {

// Checks the record writer against real directories: each fixture test works in a temporary
// directory made current, saves through WriteApplicationRecord and compares the file's bytes with
// ExpectedRecord. Listing the directory as well shows a stray or unfinished file that a look at
// the record alone would miss. Failures arrive as a ProgramEnded exception, which the fixture
// turns into a status and a line to compare. The part writer is set for the whole process, so the
// tests that replace it put it back. For the test with many processes this executable starts
// itself again, and an environment variable read during static initialisation makes the copy a
// saver instead of a test run.
AnswerSet Answers(std::string_view letter_code, std::string_view runs_bbs, std::string_view handle = "Night Owl") {
    AnswerSet answers;
    SetAnswerText(answers.handle, handle);
    SetAnswerText(answers.current_affils, "Static Noise, Dead Air");
    SetAnswerText(answers.letter_code, letter_code);
    SetAnswerText(answers.positions, " courier, coder ");
    SetAnswerText(answers.phone_area, "555");
    SetAnswerText(answers.phone_exchange, "010");
    SetAnswerText(answers.phone_line, "4242");
    SetAnswerText(answers.zip, "62701");
    SetAnswerText(answers.runs_bbs, runs_bbs);
    SetAnswerText(answers.bbs_name, "The Owl's Nest");
    SetAnswerText(answers.bbs_sysops, "Night Owl, Lark");
    return answers;
}

// The outcome of one save. A status of -1 goes with an empty line; otherwise both come from the
// ProgramEnded that was caught.
struct Saved {
    int status;  // -1: returned
    std::string line;
};

// Widens byte by byte without decoding, so it is right for ASCII text only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Binary mode stores "\r\n" as given; text mode would turn it into "\r\r\n". It returns void
// because ASSERT_NE leaves the function with a bare return, and that ends this helper alone: the
// calling test goes on.
void WriteTextFile(const char* name, const char* text) {
    FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr) << name;
    std::fputs(text, file);
    std::fclose(file);
}

// wine's own kernel32 export: the Unix name of a Windows path, or null when not under wine.
using UnixFileNameOf = char* (*)(const wchar_t*);

// Looked up at run time because Windows' own kernel32 has no such export and a direct reference
// would not load there. The step through void* avoids a compiler warning about casting between
// unlike function types.
UnixFileNameOf WineUnixFileName() {
    return reinterpret_cast<UnixFileNameOf>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

// A symbolic link `name` (in the current directory) to `target`. wine's CreateSymbolicLinkW makes
// nothing, so there the link is made by the Unix ln, which wine runs as it is.
bool MakeSymbolicLink(const char* target, const char* name) {
    const UnixFileNameOf unix_file_name = WineUnixFileName();
    if (unix_file_name == nullptr) {
        // The flag lets an ordinary user make the link when Windows is in Developer Mode;
        // elsewhere the call can fail for want of the privilege, and the test that asked for the
        // link is skipped.
        return CreateSymbolicLinkW(Wide(name).c_str(), Wide(target).c_str(),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != FALSE;
    }
    wchar_t full_name[MAX_PATH];
    if (GetFullPathNameW(Wide(name).c_str(), MAX_PATH, full_name, nullptr) == 0) return false;
    char* unix_name = unix_file_name(full_name);
    if (unix_name == nullptr) return false;
    // The target stays relative, so the link is resolved from its own directory. The leading "ln"
    // is only the program's argv[0], as the file to run is named separately below.
    std::wstring command = L"ln -s " + Wide(target) + L" " + Wide(unix_name);
    // The Unix name was allocated on the process heap, so it is given back there, once the command
    // holds its own copy.
    HeapFree(GetProcessHeap(), 0, unix_name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, hence the modifiable buffer of a
    // std::wstring and not a literal.
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // wine does not follow a Unix process to its end: the link is there when it is there.
    for (int wait = 0; wait < 500; ++wait) {
        if (GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(10);
    }
    // Reached after 500 looks 10 ms apart, about five seconds without a link.
    return false;
}

constexpr int kSaveRounds = 5;
constexpr const wchar_t* kSaverVariable = L"ZARN_RECORD_SAVER";
// The event on which the savers wait, so that they all start saving at once.
constexpr const wchar_t* kStartEventVariable = L"ZARN_RECORD_SAVERS_START";

// Used by the saver process to write and by the parent to work out what to expect, so both must
// get the same answers from the same number. Only the handle differs, such as "saver 3".
AnswerSet SaverAnswers(int saver) { return Answers("ALL", "y", "saver " + std::to_string(saver)); }

// Started by ManyProcessesSavingUnderOneCodeLeaveOneWholeRecord with the saver's number in the
// environment: this process saves that saver's record a few times, in the current directory,
// and ends with the first failure's code, before any test runs.
const bool ran_as_saver = [] {
    wchar_t number[16];
    // No variable means an ordinary test run: initialisation goes on and the tests follow.
    if (GetEnvironmentVariableW(kSaverVariable, number, 16) == 0) return false;
    const int saver = _wtoi(number);
    wchar_t start_event_name[64];
    if (GetEnvironmentVariableW(kStartEventVariable, start_event_name, 64) != 0) {
        const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, start_event_name);
        // The wait is bounded, so a saver does not hang if the signal never comes. One that starts
        // so late that the event is already gone gets a null handle and saves at once.
        if (start != nullptr) WaitForSingleObject(start, 30000);
    }
    for (int round = 0; round < kSaveRounds; ++round) {
        // A failure converts to true here, and its code becomes the exit status that the parent
        // compares with 0.
        if (const RecordFailure failure = SaveApplicationRecord(SaverAnswers(saver)))
            ExitProcess(static_cast<UINT>(failure.code));
    }
    // Ends the copy here, so it never reaches the tests and cannot start savers of its own.
    ExitProcess(0);
}();

// The order of the members matters: `inside` needs the path of `directory`, and being destroyed
// first it leaves the directory before `directory` is destroyed. Windows does not remove a
// directory that is a process's current one.
struct WindowsRecord : ::testing::Test {
    TempDirectory directory;
    ScopedChdir inside{directory.Path()};
    MemoryConsole console;

    // Catches ProgramEnded alone; another exception goes on to the test framework and fails the
    // test there.
    Saved Save(const AnswerSet& answers) {
        try {
            WriteApplicationRecord(answers);
        } catch (const ProgramEnded& ended) {
            return {ended.status, ended.line_after};
        }
        return {-1, ""};
    }
    std::vector<std::string> Entries() { return DirectoryEntries(directory.Path()); }
};

TEST_F(WindowsRecord, SavesTheWholeRecordAndNothingElse) {
    // The second round saves over the first one's record, so one entry must still be there after
    // both.
    for (const char* runs_bbs : {"y", "n"}) {
        const AnswerSet answers = Answers("NOW", runs_bbs);
        const Saved saved = Save(answers);
        EXPECT_EQ(saved.status, -1) << saved.line;
        EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), ExpectedRecord(answers)) << runs_bbs;
        EXPECT_EQ(Entries(), std::vector<std::string>{"NOW-zarn.app"});
    }
}

// Windows carries the old record's access rules over to the new one; wine keeps none, so only
// the replacement itself is checked here.
TEST_F(WindowsRecord, ReplacesAnOldRecord) {
    {
        FILE* old = std::fopen("NOW-zarn.app", "wb");
        ASSERT_NE(old, nullptr);
        // Longer than the new record on purpose: writing over it without cutting it short would
        // leave its tail behind and fail the comparison.
        std::fputs(
            "an old record, longer than the new one will be, and then some more text besides\r\n"
            "and a second line\r\n and more and more and more and more and more and more and more\r\n",
            old);
        // Closed before the save, since a file held open by fopen can keep Windows from replacing
        // it.
        std::fclose(old);
    }
    const AnswerSet answers = Answers("NOW", "");
    EXPECT_EQ(Save(answers).status, -1);
    EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), ExpectedRecord(answers));
    EXPECT_EQ(Entries(), std::vector<std::string>{"NOW-zarn.app"});
}

// The link at the record's name is replaced by the record; the file it pointed at keeps its text.
TEST_F(WindowsRecord, ARecordThatIsASymbolicLinkIsReplacedAndItsTargetLeftAlone) {
    WriteTextFile("target.txt", "the link's target\r\n");
    if (!MakeSymbolicLink("target.txt", "NOW-zarn.app")) GTEST_SKIP() << "symbolic links cannot be made here";
    // Proves that the link leads to the target before the save; otherwise the checks below could
    // pass without a link.
    ASSERT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), "the link's target\r\n");
    const AnswerSet answers = Answers("NOW", "y");
    const Saved saved = Save(answers);
    EXPECT_EQ(saved.status, -1) << saved.line;
    EXPECT_EQ(ReadFileBytes(directory.File("target.txt")), "the link's target\r\n");
    EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), ExpectedRecord(answers));
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // an argument.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NOW-zarn.app", "target.txt"}));
}

TEST_F(WindowsRecord, ARecordMarkedReadOnlyIsLeftAsItWas) {
    {
        FILE* old = std::fopen("NOW-zarn.app", "wb");
        ASSERT_NE(old, nullptr);
        std::fputs("kept\r\n", old);
        std::fclose(old);
    }
    const std::wstring path = Wide(directory.File("NOW-zarn.app"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const Saved saved = Save(Answers("NOW", "y"));
    // 5 is ERROR_ACCESS_DENIED, shown with three digits as 005 in the line.
    EXPECT_EQ(saved.status, 5);
    EXPECT_EQ(saved.line, "Runtime error 005 at 0002:0000.\r\n");
    EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), "kept\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"NOW-zarn.app"});
    // Windows refuses to delete a read-only file, so the mark is taken off before the directory is
    // cleaned up.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What a save's failure reports for Windows' codes: a lack of room is 101 whichever code says it,
// and no code reads as another status or is cut to its low byte (1392 would be 112, a full disk).
TEST(WindowsRecordCodes, EveryLackOfRoomIs101AndNoCodeReadsAsAnotherStatus) {
    // The rows sit close to the borders: 125 is reported as itself while 126, 127, 255 and 256
    // become 31, and Windows' own 101 also becomes 31 because a reported 101 stands for a lack of
    // room.
    const struct {
        unsigned long error;
        int reported;
    } cases[] = {
        {ERROR_DISK_FULL, 101},
        {ERROR_HANDLE_DISK_FULL, 101},
        {ERROR_NOT_ENOUGH_QUOTA, 101},
        {1295, 101},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_FILE_TOO_LARGE, 101},
        {314, 101},  // ERROR_DISK_RESOURCES_EXHAUSTED
        {ERROR_INVALID_FUNCTION, 31},
        {101, 31},  // ERROR_EXCL_SEM_ALREADY_OWNED, not a full disk
        {126, 31},
        {127, 31},
        {255, 31},
        {256, 31},
        {ERROR_FILE_CORRUPT, 31},
        {ERROR_PRIVILEGE_NOT_HELD, 5},
        {ERROR_PATH_NOT_FOUND, 3},
        {ERROR_ACCESS_DENIED, 5},
        {ERROR_WRITE_PROTECT, 19},
        {ERROR_INVALID_NAME, 123},
        {125, 125},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportedCode(c.error), c.reported) << c.error;
}

// Stores at most a few bytes a call, as a file system may; or nothing; or fails with a set code.
int StoresTenBytes(void* handle, const void* bytes, unsigned long count, unsigned long* stored) {
    // A part of 25 bytes needs three calls, storing 10, 10 and 5, provided the caller goes on from
    // what was stored.
    return WriteFile(handle, bytes, std::min(count, 10ul), stored, nullptr);
}
// Reports success with nothing stored: a caller that only tried again with the rest would never
// finish.
int StoresNothing(void*, const void*, unsigned long, unsigned long* stored) {
    *stored = 0;
    return TRUE;
}
// A global because the part writer is a plain function pointer and can carry no data of its own;
// the test sets it before each save.
unsigned long failing_code = 0;
int FailsWithTheSetCode(void*, const void*, unsigned long, unsigned long* stored) {
    *stored = 0;
    SetLastError(failing_code);
    return FALSE;
}

// WriteFile under wine always stores all it is handed: these put in writes that do not.
struct WindowsRecordWrites : WindowsRecord {
    // Runs even when an assertion ends the test early, so a replaced writer does not reach the
    // next test.
    ~WindowsRecordWrites() override { SetRecordPartWriter(nullptr); }
};

TEST_F(WindowsRecordWrites, AShortWriteIsFollowedByTheRest) {
    SetRecordPartWriter(StoresTenBytes);
    const AnswerSet answers = Answers("NOW", "y");
    const Saved saved = Save(answers);
    EXPECT_EQ(saved.status, -1) << saved.line;
    EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), ExpectedRecord(answers));
    EXPECT_EQ(Entries(), std::vector<std::string>{"NOW-zarn.app"});
}

TEST_F(WindowsRecordWrites, AWriteThatStoresNothingOrFailsShowsItsCodeAsTheStatus) {
    // Written once for all the cases: each failed save must leave it untouched, which also gives
    // the next case the same start.
    WriteTextFile("NOW-zarn.app", "kept\r\n");
    const struct {
        RecordPartWriter writer;
        unsigned long error;
        int status;
    } cases[] = {{StoresNothing, 0, 101},
                 {FailsWithTheSetCode, ERROR_DISK_FULL, 101},
                 {FailsWithTheSetCode, ERROR_NOT_ENOUGH_QUOTA, 101},
                 {FailsWithTheSetCode, ERROR_FILE_CORRUPT, 31},
                 {FailsWithTheSetCode, ERROR_INVALID_FUNCTION, 31},
                 {FailsWithTheSetCode, ERROR_WRITE_PROTECT, 19}};
    for (const auto& c : cases) {
        failing_code = c.error;
        SetRecordPartWriter(c.writer);
        const Saved saved = Save(Answers("NOW", "y"));
        char line[16];
        // Status 31 gives "031 at 0003:", twelve characters and the terminator, within the 16 of
        // the buffer.
        std::snprintf(line, sizeof line, "%03d at 0003:", c.status);
        EXPECT_EQ(saved.status, c.status) << c.error;
        // rfind with position 0 yields 0 only if the line starts with this text; what follows the
        // colon is left unchecked.
        EXPECT_EQ(saved.line.rfind("Runtime error " + std::string(line), 0), 0u) << c.error << ": " << saved.line;
        EXPECT_EQ(ReadFileBytes(directory.File("NOW-zarn.app")), "kept\r\n") << c.error;
        EXPECT_EQ(Entries(), std::vector<std::string>{"NOW-zarn.app"}) << c.error;
    }
}

TEST_F(WindowsRecord, CodesWindowsRefusesInANameFailTheCreateWithItsCode) {
    for (const char* code : {"a*b", "a?", "\"", "<", ">", "a|"}) {
        const Saved saved = Save(Answers(code, "y"));
        EXPECT_EQ(saved.status, 123) << code;
        // 0002 marks a failure to create the file, as against 0001 for a code refused beforehand
        // and 0003 for a failed write.
        EXPECT_EQ(saved.line, "Runtime error 123 at 0002:0000.\r\n") << code;
        EXPECT_TRUE(Entries().empty()) << code;
    }
}

TEST_F(WindowsRecord, CodesNamingAnotherPlaceAreRefusedBeforeAnythingIsMade) {
    CreateDirectoryW(L"sub", nullptr);
    for (const char* code : {"sub", "..\\", "a/b", "C:", "a:b", "\\"}) {
        std::string name = code;
        // With the backslash the record's name would be sub\-zarn.app, a file inside the directory
        // that exists, so nothing but the check of the code stands in its way.
        if (name == "sub") name += "\\";
        const Saved saved = Save(Answers(name, "y"));
        EXPECT_EQ(saved.status, 123) << name;
        EXPECT_EQ(saved.line, "Runtime error 123 at 0001:0000.\r\n") << name;
        EXPECT_EQ(Entries(), std::vector<std::string>{"sub"}) << name;
        EXPECT_TRUE(DirectoryEntries(directory.File("sub")).empty()) << name;
    }
}

TEST_F(WindowsRecord, ManySavesUnderOneCodeAtOnceEachComeOutWhole) {
    constexpr int kSavers = 8;
    std::vector<std::string> expected;
    std::vector<AnswerSet> answers;
    for (int i = 0; i < kSavers; ++i) {
        answers.push_back(Answers("ALL", "y", "saver " + std::to_string(i)));
        expected.push_back(ExpectedRecord(answers.back()));
    }
    // One slot for each thread, so no lock is needed. A slot keeps the status of that thread's
    // last failed save and stays 0 if all succeed.
    std::vector<int> failures(kSavers, 0);
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i) {
        // `i` is copied because the loop changes it while the threads run; the rest is shared by
        // reference, which holds as they are joined before it goes out of scope.
        savers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                // Caught inside the thread, because an exception that leaves a thread's function
                // terminates the whole process.
                try {
                    WriteApplicationRecord(answers[static_cast<std::size_t>(i)]);
                } catch (const ProgramEnded& ended) {
                    failures[static_cast<std::size_t>(i)] = ended.status;
                }
            }
        });
    }
    for (std::thread& saver : savers) saver.join();
    EXPECT_EQ(failures, std::vector<int>(kSavers, 0));
    const std::string record = ReadFileBytes(directory.File("ALL-zarn.app"));
    // Whichever saver came last may win, but the file must equal one expected record in full; a
    // mixture of two matches none.
    EXPECT_NE(std::find(expected.begin(), expected.end(), record), expected.end()) << record;
    // No unfinished record is left.
    EXPECT_EQ(Entries(), std::vector<std::string>{"ALL-zarn.app"});
}

// Processes, as separate runs are: each saves its record at once with the others.
TEST_F(WindowsRecord, ManyProcessesSavingUnderOneCodeLeaveOneWholeRecord) {
    // WaitForMultipleObjects takes at most 64 handles, which bounds this number.
    constexpr int kSavers = 16;
    wchar_t program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    // The process id keeps test runs going on at the same time from releasing each other's savers.
    const std::wstring start_event_name = L"zarn-record-savers-" + std::to_wstring(GetCurrentProcessId());
    // Manual reset and unsignalled at first: a single SetEvent lets all the savers through,
    // including those that begin to wait afterwards. An automatic reset would release just one.
    const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, start_event_name.c_str());
    ASSERT_NE(start, nullptr);
    SetEnvironmentVariableW(kStartEventVariable, start_event_name.c_str());
    std::vector<HANDLE> savers;
    for (int i = 0; i < kSavers; ++i) {
        // Each child gets a copy of the environment as it is created, so changing the number for
        // the next one does not affect those already started.
        SetEnvironmentVariableW(kSaverVariable, std::to_wstring(i).c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring command = L"saver";
        const BOOL started =
            CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
        EXPECT_TRUE(started) << GetLastError();
        // Going on instead of stopping here makes sure that the variables are cleared and the
        // started savers released; the count is asserted after that.
        if (!started) continue;
        CloseHandle(process.hThread);
        savers.push_back(process.hProcess);
    }
    // Cleared so that a later child of this process does not take itself for a saver.
    SetEnvironmentVariableW(kSaverVariable, nullptr);
    SetEnvironmentVariableW(kStartEventVariable, nullptr);
    SetEvent(start);
    CloseHandle(start);
    ASSERT_EQ(savers.size(), static_cast<std::size_t>(kSavers));
    // TRUE waits for all of them. The two minutes leave room for the savers' own wait of up to 30
    // seconds.
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(savers.size()), savers.data(), TRUE, 120000), WAIT_OBJECT_0);
    std::vector<DWORD> statuses;
    for (HANDLE saver : savers) {
        DWORD status = 0;
        // A saver still running after the timeout gives STILL_ACTIVE (259), so it fails the
        // comparison with zeros too.
        GetExitCodeProcess(saver, &status);
        statuses.push_back(status);
        CloseHandle(saver);
    }
    EXPECT_EQ(statuses, std::vector<DWORD>(kSavers, 0));
    std::vector<std::string> expected;
    for (int i = 0; i < kSavers; ++i) expected.push_back(ExpectedRecord(SaverAnswers(i)));
    const std::string record = ReadFileBytes(directory.File("ALL-zarn.app"));
    EXPECT_NE(std::find(expected.begin(), expected.end(), record), expected.end()) << record;
    EXPECT_EQ(Entries(), std::vector<std::string>{"ALL-zarn.app"});
}

}  // namespace
