// zarnapp-records on a records directory as a board has one: records the program saved, in
// session directories named as the session script names them and in the directory itself, a
// session in progress (its directory locked, and as old as the rest: only its lock keeps it), an
// abandoned one, and a file named like a record that is not one. Last, the shipped session
// script on a pseudo-terminal, its applicant at the form while the directory is archived, who
// then saves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "records/answer_names.h"
#include "records/records_export.h"
#include "tests/support/pty_session.h"
#include "tests/support/sample_answers.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_account.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

// Exit status and both output streams of one run. No process can exit with -1, so a value that was
// never filled in cannot pass for success.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool through the shell with `directory` as its current directory. Both streams go to
// files in a scratch directory of their own, so they can be compared apart and leave nothing in
// the directory under test.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& directory) {
    TempDirectory scratch;
    std::string command = "cd " + ShellQuote(directory) + " && " + ShellQuote(ZARNAPP_RECORDS_BINARY);
    // Each argument is quoted by itself, so one with spaces or shell characters still reaches the
    // tool as a single argument.
    for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
    // The redirections leave the status as the only text that comes back. The `;` before echo
    // prints it after a failed run too, and stoi stops at the newline: "3\n" gives 3.
    const std::string status = RunCommand(command + " > " + ShellQuote(scratch.File("out")) + " 2> " +
                                          ShellQuote(scratch.File("err")) + "; echo $?");
    return {std::stoi(status), ReadFileBytes(scratch.File("out")), ReadFileBytes(scratch.File("err"))};
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next step reads it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The file's modification time set to `utc` ("2020-01-03 11:00:00").
void Touch(const std::string& path, const std::string& utc) {
    // TZ=UTC makes touch read the time as UTC whatever the machine's zone, and -h would set a
    // link's own time instead of its target's. A failed ASSERT here leaves only this helper; the
    // calling test goes on with the failure recorded.
    ASSERT_EQ(RunCommand("TZ=UTC touch -h -d " + ShellQuote(utc) + " " + ShellQuote(path) + "; echo $?"), "0\n");
}

// The record the program saves for `answers` (one a line, form order) in `directory`.
void SaveWithTheProgram(const std::string& directory, const std::vector<std::string>& answers) {
    // The directory must be new: mkdir fails on one that exists, which also keeps two saved
    // applications from sharing a session directory.
    ASSERT_EQ(mkdir(directory.c_str(), 0770), 0) << directory;
    std::string lines;
    // An empty answer still gives a line of its own, so the answers after it stay with their
    // fields.
    for (const std::string& answer : answers) lines += answer + "\n";
    WriteFile(directory + "/answers", lines);
    // The program runs inside the session directory, and that is where its record lands. The
    // answers file is removed after echo has printed the program's status; left there, it would be
    // an extra entry in the session directory.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(directory) + " && " + ShellQuote(ZARNAPP_BINARY) +
                         " --accessible < answers > /dev/null 2>&1; echo $?; rm answers"),
              "0\n");
}

// A second application, without a board, whose answers a spreadsheet would take for formulas
// and a CSV for its own quotes and commas.
const std::vector<std::string> kPlainAnswers = {
    "-=Dark=-", "Crew, \"the\" one", "", "XY",    "=1+2", "Bob Example", "", "", "", "", "", "", "", "",
    "",         "bob@example.net",   "", "@home", "n"};

// What the directory holds, as the tests below make it.
constexpr const char* kAbandoned = "20200101T000000Z.aBaNd0";
// The part before the dot is the start time that the tool reports: 20200102T080000Z is listed as
// 2020-01-02T08:00:00Z, although the directory itself is made while the test runs.
constexpr const char* kPlain = "20200102T080000Z.Ab12Cd";
constexpr const char* kBoard = "20200103T091200Z.Qx3aZ0";
constexpr const char* kLive = "20200103T100000Z.LiVe00";
// Named like a record but lying directly in the records directory, with no session name to give a
// start time, so the list shows its modification time.
constexpr const char* kNotRecord = "ZZ-zarn.app";

// Gives each test a fresh records directory with the five entries named above, in known states,
// and a second directory for whatever must not show up among them.
class RecordsDirectory : public ::testing::Test {
protected:
    // A fatal failure in here makes GoogleTest skip the test body but still call TearDown, so
    // TearDown has to cope with a half-made fixture.
    void SetUp() override {
        SaveWithTheProgram(records_.File(kPlain), kPlainAnswers);
        SaveWithTheProgram(records_.File(kBoard), kSampleAnswers);
        ASSERT_EQ(mkdir(records_.File(kAbandoned).c_str(), 0770), 0);
        // Five seconds later than the name says. The list test expects 00:00:00, which shows that
        // the start time comes from the name and not from the modification time.
        Touch(records_.File(kAbandoned), "2020-01-01 00:00:05");
        ASSERT_EQ(mkdir(records_.File(kLive).c_str(), 0770), 0);
        Touch(records_.File(kLive), "2020-01-03 10:00:00");
        // The session holds its directory's lock, as the session script does.
        live_lock_ = open(records_.File(kLive).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(live_lock_, 0);
        // The lock belongs to this open descriptor and lasts until TearDown closes it, so the
        // tool, a separate process, finds it held. LOCK_NB makes a lock that cannot be had fail at
        // once instead of hanging the test. O_CLOEXEC above keeps the commands started later from
        // inheriting the descriptor.
        ASSERT_EQ(flock(live_lock_, LOCK_EX | LOCK_NB), 0);
        WriteFile(records_.File(kNotRecord), "Ripped handle:  Zed\n");
        // Set after the writing, which would otherwise move the modification time to the present.
        Touch(records_.File(kNotRecord), "2020-01-03 11:00:00");
    }
    void TearDown() override {
        // Closing the descriptor releases the lock. It is still -1 if SetUp stopped before opening
        // the directory.
        if (live_lock_ >= 0) close(live_lock_);
    }
    // The path of a saved record: the file name starts with the application's code, so kPlain and
    // "XY" give 20200102T080000Z.Ab12Cd/XY-zarn.app under the records directory.
    std::string Record(const char* session, const char* code) const {
        return records_.File(std::string(session) + "/" + code + "-zarn.app");
    }

    TempDirectory records_;
    // Holds archives, unpacked copies and link targets, and serves as a current directory other
    // than the records directory, so that a run has to use the path it was given.
    TempDirectory elsewhere_;
    int live_lock_ = -1;
};

// Covers the whole table first, then one day of it. The rows are compared with their padding, so a
// change in column widths shows up here as well.
TEST_F(RecordsDirectory, ListShowsEachForWhatItIsOldestFirst) {
    const ToolRun run = RunTool({"list", records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "STARTED               STATE         CODE  HANDLE    REAL NAME    E-MAIL           BOARD  FILE\n"
              "2020-01-01T00:00:00Z  abandoned                                                          "
              "20200101T000000Z.aBaNd0\n"
              "2020-01-02T08:00:00Z  saved         XY    -=Dark=-  Bob Example  bob@example.net  no     "
              "20200102T080000Z.Ab12Cd/XY-zarn.app\n"
              "2020-01-03T09:12:00Z  saved         ABC   Zed       Ann Example  ann@example.org  yes    "
              "20200103T091200Z.Qx3aZ0/ABC-zarn.app\n"
              "2020-01-03T10:00:00Z  in progress                                                        "
              "20200103T100000Z.LiVe00\n"
              "2020-01-03T11:00:00Z  not a record                                                       ZZ-zarn.app\n");

    // One day, both ends counted; the current directory by default.
    const ToolRun day = RunTool({"list", "--since=2020-01-02", "--until", "2020-01-02"}, records_.Path());
    // The two options are given in both spellings, `--since=DATE` and `--until DATE`. The session
    // of 2 January at 08:00 falls inside; those of the 1st and the 3rd fall outside.
    EXPECT_EQ(day.status, 0) << day.err;
    // The header is cut off at the first newline. Columns are as wide as their widest shown cell,
    // so the state column shrinks from the 12 characters of "not a record" to the 5 of "saved".
    EXPECT_EQ(day.out.substr(day.out.find('\n') + 1),
              "2020-01-02T08:00:00Z  saved  XY    -=Dark=-  Bob Example  bob@example.net  no     "
              "20200102T080000Z.Ab12Cd/XY-zarn.app\n");
}

// The CSV read back as RFC 4180 has it: quoted fields, doubled quotes, CR LF.
std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
    // Starts with one open row so that back() is valid from the first byte. Each CR LF opens
    // another, which leaves one empty row at the end of a well-formed file.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // A doubled quote has to be tested before a closing one, or the field would end at its
            // first inner quote. "Crew, ""the"" one" is read as Crew, "the" one.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            // CR LF ends both the field and the row, but only outside quotes; inside them the two
            // bytes belong to the field. The extra ++i steps over the LF.
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
            ++i;
        } else {
            // Stricter than the format, which allows bare fields: here any non-empty field must be
            // quoted. The failure does not stop the reading, so the rows are still returned.
            ADD_FAILURE() << "a byte outside quotes at " << i;
        }
    }
    // Text after the last CR LF leaves something in the last row or in the field, and so does a
    // non-empty field whose quote is never closed.
    EXPECT_TRUE(rows.back().empty() && field.empty()) << "the last line does not end in CR LF";
    // Drops the empty row opened by the last CR LF, so the count is that of the lines: a header
    // and two records give 3.
    rows.pop_back();
    return rows;
}

// What the export should give under `name` for an application of `answers`: every answer saved,
// the board's only for a board runner, the zip nowhere.
std::string Expected(const std::vector<std::string>& answers, std::string_view name) {
    // The names and the answers share the form's order, so one index serves both. A field past the
    // end of a shorter list was never asked, and is expected to be empty.
    for (std::size_t i = 0; i < kFormFieldCount; ++i) {
        if (kAnswerNames[i].name == name) return i < answers.size() ? answers[i] : "";
    }
    ADD_FAILURE() << "no answer is named " << name;
    return "";
}

// Compares both formats with the very answers typed into the program, field by field under the
// names the exporter itself declares, so a field added there is covered here too.
TEST_F(RecordsDirectory, ExportGivesEverySavedFieldInCsvAndJson) {
    const std::vector<std::string_view> names = ExportFieldNames();
    struct Application {
        const std::vector<std::string>* answers;
        std::string started;
        std::string file;
    };
    // Oldest first, the order in which the export gives them, since the rows and objects below are
    // matched by position.
    const std::vector<Application> applications = {
        {&kPlainAnswers, "2020-01-02T08:00:00Z", std::string(kPlain) + "/XY-zarn.app"},
        {&kSampleAnswers, "2020-01-03T09:12:00Z", std::string(kBoard) + "/ABC-zarn.app"}};

    const ToolRun csv = RunTool({"export", "--csv", records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(csv.status, 0) << csv.err;
    // Only the file that looks like a record is reported. The abandoned and the live session hold
    // no record and are passed over without a word, and the status stays 0.
    EXPECT_EQ(csv.err, "zarnapp-records: left out ZZ-zarn.app: not a record: line 1 does not end in CR LF\n");
    const std::vector<std::vector<std::string>> rows = CsvRows(csv.out);
    // Fatal, because the loop below uses each row's number to pick an application, and a third
    // record would have none.
    ASSERT_EQ(rows.size(), 3u) << csv.out;
    EXPECT_EQ(rows[0], std::vector<std::string>(names.begin(), names.end()));
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const Application& application = applications[row - 1];
        ASSERT_EQ(rows[row].size(), names.size());
        for (std::size_t field = 0; field < names.size(); ++field) {
            // "started" and "file" come from the session directory, not from an answer, so
            // Expected would report them as unknown names.
            std::string expected = names[field] == "started" ? application.started
                                   : names[field] == "file"  ? application.file
                                                             : Expected(*application.answers, names[field]);
            // A formula's first character is kept from running.
            if (!expected.empty() && std::string_view("=+-@").find(expected[0]) != std::string_view::npos) {
                // An apostrophe in front makes a spreadsheet take the cell as text: =1+2 is
                // expected as '=1+2, and @home as '@home. The JSON comparison below has no such
                // prefix, as its values are the answers unchanged.
                expected = "'" + expected;
            }
            EXPECT_EQ(rows[row][field], expected) << "row " << row << ", " << names[field];
        }
    }

    const ToolRun json = RunTool({"export", "--json", records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(json.status, 0) << json.err;
    // Parsing throws on malformed output, which fails the test by itself.
    const nlohmann::json exported = nlohmann::json::parse(json.out);
    ASSERT_EQ(exported.size(), applications.size()) << json.out;
    for (std::size_t i = 0; i < applications.size(); ++i) {
        const Application& application = applications[i];
        EXPECT_EQ(exported[i].size(), names.size());
        EXPECT_EQ(exported[i]["started"], application.started);
        EXPECT_EQ(exported[i]["file"], application.file);
        for (const std::string_view name : names) {
            if (name == "started" || name == "file") continue;
            const nlohmann::json& value = exported[i][std::string(name)];
            // With no more answers than the fields that are always asked, the board questions
            // never came up. JSON must then say null, which differs from a question left empty; in
            // the CSV both are an empty field.
            if (application.answers->size() <= kAlwaysAskedFieldCount && name.substr(0, 4) == "bbs_") {
                EXPECT_TRUE(value.is_null()) << name;
            } else {
                EXPECT_EQ(value, Expected(*application.answers, name)) << name;
            }
        }
    }
}

TEST_F(RecordsDirectory, CheckTellsTheRecordsFromTheFileThatIsNotOne) {
    const std::string plain = std::string(kPlain) + "/XY-zarn.app";
    const std::string board = std::string(kBoard) + "/ABC-zarn.app";
    // The paths are relative to the records directory, and the tool prints each as it was given.
    const ToolRun records = RunTool({"check", plain, board}, records_.Path());
    EXPECT_EQ(records.status, 0) << records.err;
    EXPECT_EQ(records.out, plain + ": a record\n" + board + ": a record\n");

    // The link leads to a good record, so a refusal can only come from its being a link.
    ASSERT_EQ(symlink(Record(kBoard, "ABC").c_str(), records_.File("LN-zarn.app").c_str()), 0);
    const ToolRun mixed = RunTool({"check", plain, kNotRecord, "LN-zarn.app", "none-zarn.app"}, records_.Path());
    // One bad file is enough for status 1, yet the files after it are still looked at and reported
    // in the order given.
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, plain + ": a record\n" + kNotRecord +
                             ": not a record: line 1 does not end in CR LF\n"
                             "LN-zarn.app: not a record: it is a symbolic link\n"
                             "none-zarn.app: cannot be read: No such file or directory\n");
}

// Runs the same archive command three times: as a dry run that must change nothing, for real, and
// once more onto the archive that now exists.
TEST_F(RecordsDirectory, ArchiveTakesTheSavedApplicationsAndLeavesTheLiveSession) {
    // Read beforehand, since archiving removes the originals that the unpacked copies are compared
    // with.
    const std::string plain_record = ReadFileBytes(Record(kPlain, "XY"));
    const std::string board_record = ReadFileBytes(Record(kBoard, "ABC"));
    const std::string archive = elsewhere_.File("applications.tar.xz");
    const std::string plan =
        "remove 20200101T000000Z.aBaNd0 (abandoned)\n"
        "archive 20200102T080000Z.Ab12Cd/XY-zarn.app\n"
        "archive 20200103T091200Z.Qx3aZ0/ABC-zarn.app\n"
        "leave 20200103T100000Z.LiVe00 (in progress)\n"
        "leave ZZ-zarn.app (not a record)\n";

    const ToolRun dry = RunTool({"archive", "--dry-run", "--to", archive, records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Puts "would " before the first letter of each line: "remove 2020..." becomes "would remove
    // 2020...". $1 gives back the newline that the match consumed, or nothing at the start.
    EXPECT_EQ(dry.out, std::regex_replace(plan, std::regex("(^|\n)(\\w)"), "$1would $2"));
    EXPECT_EQ(DirectoryEntries(records_.Path()),
              (std::vector<std::string>{kAbandoned, kPlain, kBoard, kLive, kNotRecord}));
    // A dry run must not create the archive either, not even an empty one.
    EXPECT_EQ(DirectoryEntries(elsewhere_.Path()), std::vector<std::string>{});

    const ToolRun run = RunTool({"archive", "--to", archive, records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "removed 20200101T000000Z.aBaNd0 (abandoned)\n"
              "archived 20200102T080000Z.Ab12Cd/XY-zarn.app\n"
              "archived 20200103T091200Z.Qx3aZ0/ABC-zarn.app\n"
              "left 20200103T100000Z.LiVe00 (in progress)\n"
              "left ZZ-zarn.app (not a record)\n");
    // The emptied session directories are gone along with their records; what was reported as left
    // is still there.
    EXPECT_EQ(DirectoryEntries(records_.Path()), (std::vector<std::string>{kLive, kNotRecord}));
    // xz by the name, only its owner may read it, and it holds each session and its record.
    EXPECT_EQ(ReadFileBytes(archive).substr(0, 6),
              "\xfd"
              "7zXZ" +
                  std::string(1, '\0'));
    struct stat status {};
    ASSERT_EQ(stat(archive.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions alone to compare.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string unpacked = elsewhere_.File("unpacked");
    // Unpacked by the system's tar, so the archive is judged by another program than its writer.
    // The sorted listing puts each session directory just before its record.
    ASSERT_EQ(
        RunCommand("mkdir " + ShellQuote(unpacked) + " && tar -xf " + ShellQuote(archive) + " -C " +
                   ShellQuote(unpacked) + " && find " + ShellQuote(unpacked) + " -mindepth 1 -printf '%P\\n' | sort"),
        std::string(kPlain) + "\n" + kPlain + "/XY-zarn.app\n" + kBoard + "\n" + kBoard + "/ABC-zarn.app\n");
    EXPECT_EQ(ReadFileBytes(unpacked + "/" + kPlain + "/XY-zarn.app"), plain_record);
    EXPECT_EQ(ReadFileBytes(unpacked + "/" + kBoard + "/ABC-zarn.app"), board_record);

    // An archive that is there already is not overwritten, and nothing is touched.
    const std::string before = ReadFileBytes(archive);
    // Gives the second run something to archive, so that its refusal is due to the existing file
    // and not to a lack of records.
    SaveWithTheProgram(records_.File("20200103T120000Z.After0"), kSampleAnswers);
    const ToolRun again = RunTool({"archive", "--to", archive, records_.Path()}, elsewhere_.Path());
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(again.err, "zarnapp-records: " + archive + " exists already; it is not overwritten\n");
    EXPECT_EQ(ReadFileBytes(archive), before);
    // The new record is still in place. It can be compared with the earlier one because the same
    // answers save to the same bytes.
    EXPECT_EQ(ReadFileBytes(records_.File("20200103T120000Z.After0/ABC-zarn.app")), board_record);
}

TEST_F(RecordsDirectory, ArchiveFollowsNoSymbolicLinkAndRemovesNothingWhenTheArchiveFails) {
    // Another's record, reached by a link named like a record, and a link named like a session.
    const std::string outside = elsewhere_.File("20200103T000000Z.Outsid");
    SaveWithTheProgram(outside, kSampleAnswers);
    // This link lies inside a real session, next to the record that will be archived; the one
    // below stands in the place of a whole session.
    ASSERT_EQ(symlink((outside + "/ABC-zarn.app").c_str(), records_.File(std::string(kBoard) + "/EV-zarn.app").c_str()),
              0);
    ASSERT_EQ(symlink(outside.c_str(), records_.File("20200103T000000Z.Outsid").c_str()), 0);

    // The directory "missing" does not exist, so the archive cannot be created. The listing that
    // follows must then be complete, down to the abandoned session, whose removal needs no
    // archive.
    const ToolRun failed = RunTool({"archive", "--to", elsewhere_.File("missing/a.tgz"), records_.Path()}, "/");
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.err.find("No such file or directory"), std::string::npos) << failed.err;
    EXPECT_EQ(DirectoryEntries(records_.Path()),
              (std::vector<std::string>{kAbandoned, kPlain, "20200103T000000Z.Outsid", kBoard, kLive, kNotRecord}));

    const std::string archive = elsewhere_.File("a.tgz");
    const ToolRun run = RunTool({"archive", "--to", archive, records_.Path()}, "/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("left 20200103T091200Z.Qx3aZ0/EV-zarn.app (not a record)\n"), std::string::npos) << run.out;
    // With .tgz as the name the archive is gzip, which -z requires. Neither link nor anything
    // behind one is in it.
    EXPECT_EQ(RunCommand("tar -tzf " + ShellQuote(archive)),
              std::string(kPlain) + "/\n" + kPlain + "/XY-zarn.app\n" + kBoard + "/\n" + kBoard + "/ABC-zarn.app\n");
    // The record behind the links survives. In the board's session only its own record was
    // removed, and the directory stays because the link is still in it.
    EXPECT_EQ(DirectoryEntries(outside), std::vector<std::string>{"ABC-zarn.app"});
    EXPECT_EQ(DirectoryEntries(records_.File(kBoard)), std::vector<std::string>{"EV-zarn.app"});
}

TEST(ZarnappRecords, AnswersHelpVersionAndRefusesWhatItDoesNotTake) {
    TempDirectory directory;
    const ToolRun version = RunTool({"--version"}, directory.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zarnapp-records " ZARNAPP_VERSION "\n");
    const ToolRun help = RunTool({"--help"}, directory.Path());
    EXPECT_EQ(help.status, 0);
    for (const char* topic :
         {"list", "export --csv|--json", "check FILE", "archive --to FILE", "--dry-run", "man zarnapp-records"}) {
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    }
    // Commands wrong in themselves: none or an unknown one, a missing or contradictory format, a
    // missing target, a month 13, two directories, an option of another command, and no file to
    // check.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"export"},
                                               {"export", "--csv", "--json"},
                                               {"archive"},
                                               {"archive", "--to"},
                                               {"list", "--since", "2027-13-01"},
                                               {"list", "a", "b"},
                                               {"list", "--dry-run"},
                                               {"check"}}) {
        const ToolRun refused = RunTool(arguments, directory.Path());
        // Status 2 stands for a command line that is not understood, with nothing on standard
        // output; the well-formed command below that meets a missing directory gives 3.
        EXPECT_EQ(refused.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("'zarnapp-records --help' lists the commands"), std::string::npos) << refused.err;
    }
    const ToolRun missing = RunTool({"list", "no-such-directory"}, directory.Path());
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "zarnapp-records: no-such-directory: No such file or directory\n");
}

// The shipped session script, as `make install` puts it, on a pseudo-terminal as the board's
// account: while its applicant is at the form, the directory is listed and archived; the
// applicant then saves.
TEST(ZarnappRecordsWithASession, TheArchiveLeavesASessionAtTheFormWhoseApplicantThenSaves) {
    if (geteuid() != 0) GTEST_SKIP() << "the session runs as an account made for the test, and only root can make one";
    TempDirectory directory;
    // The session runs as another account, which has to pass through this directory to reach both
    // the installed script and the records.
    ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
    const std::string prefix = directory.File("prefix");
    ASSERT_EQ(RunCommand("cmake --install " + ShellQuote(ZARN_BINARY_DIR) + " --prefix " + ShellQuote(prefix) +
                         " >/dev/null 2>&1; echo $?"),
              "0\n");
    const std::string records = directory.File("srv");
    // Made before the records directory is set up, because the install command below needs the
    // account's group to exist.
    const TestAccount account(records,
                              TestAccountOptions{.shell = prefix + "/sbin/zarnapp-session", .make_home = false});
    // Mode 2770 gives the board's group write access and others none; the set-group-ID bit makes
    // new sessions inside take that group.
    ASSERT_EQ(
        RunCommand("install -d -o root -g " + account.BoardGroup() + " -m 2770 " + ShellQuote(records) + "; echo $?"),
        "0\n");
    // An earlier applicant's record, to be archived.
    const std::string earlier = records + "/20200102T080000Z.Ab12Cd";
    SaveWithTheProgram(earlier, kPlainAnswers);

    PtySession session({"/usr/sbin/runuser", "-u", account.User(), "--", prefix + "/sbin/zarnapp-session"},
                       directory.Path());
    // Waits for the form to be on the screen, so that the session's directory exists and is locked
    // before it is listed. Without the wait the steps below would race with the script's start.
    ASSERT_TRUE(session.ReadUntilShown("zarn application generator", 10000ms)) << session.Output();
    std::vector<std::string> sessions = DirectoryEntries(records);
    ASSERT_EQ(sessions.size(), 2u);
    // The script picks the session's name while running, so it is found as the entry that is not
    // the earlier applicant's.
    const std::string live = sessions[0] == "20200102T080000Z.Ab12Cd" ? sessions[1] : sessions[0];

    const ToolRun listed = RunTool({"list", records}, directory.Path());
    EXPECT_NE(listed.out.find("  in progress  "), std::string::npos) << listed.out;
    const std::string archive = directory.File("applications.tgz");
    const ToolRun archived = RunTool({"archive", "--to", archive, records}, directory.Path());
    EXPECT_EQ(archived.status, 0) << archived.err;
    EXPECT_EQ(archived.out, "archived 20200102T080000Z.Ab12Cd/XY-zarn.app\nleft " + live + " (in progress)\n");
    EXPECT_EQ(DirectoryEntries(records), std::vector<std::string>{live});

    std::string keys;
    // Enter arrives from a terminal as CR, not LF. The keys are sent only now, so the save comes
    // after the archive run has passed over the directory.
    for (const std::string& answer : kSampleAnswers) keys += answer + "\r";
    session.Send(keys);
    // The record is looked for only after the program has ended with status 0, when it must have
    // been written.
    EXPECT_EQ(session.WaitForExit(10000ms).exit_status, 0) << session.Output();
    const ToolRun checked = RunTool({"check", records + "/" + live + "/ABC-zarn.app"}, directory.Path());
    EXPECT_EQ(checked.status, 0) << checked.out;
    // With the session over, the same directory changes from "in progress" to "saved".
    const ToolRun after = RunTool({"list", records}, directory.Path());
    EXPECT_NE(after.out.find("  saved  ABC   Zed"), std::string::npos) << after.out;
}

}  // namespace
