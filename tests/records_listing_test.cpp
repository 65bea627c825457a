// The pure parts of zarnapp-records: session times and dates, the listing, the export's CSV and
// JSON, and the archive's plan.

#include "records/records_listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "records/archive_plan.h"
#include "records/records_export.h"
#include "records/utc_time.h"
#include "tests/support/expected_record.h"

namespace {

constexpr std::time_t kJanuaryThird2027 = 1798934400;  // 2027-01-03T00:00:00Z

// Both parsers must match the whole text: a name or date that is right only in part gives nullopt,
// not the time of the part that fits.
TEST(UtcTime, ReadsSessionNamesAndDaysAndNothingElse) {
    // 10:11:12 is 36672 seconds after midnight UTC; the letters after the dot add nothing to the
    // time.
    EXPECT_EQ(SessionStartTime("20270103T101112Z.Qx3aZ0"), kJanuaryThird2027 + 10 * 3600 + 11 * 60 + 12);
    // Each name breaks the form somewhere: nothing after the dot, no dot, a slash in the suffix,
    // 30 February, month 13, hour 24 with minute 60, a character in front, and a record's file
    // name. The impossible dates matter because a lenient conversion such as timegm would roll 30
    // February 2027 over into 2 March.
    for (const char* name :
         {"20270103T101112Z.", "20270103T101112Z", "20270103T101112Z.Qx3a/0", "20270230T000000Z.abcdef",
          "20271303T000000Z.abcdef", "20270103T246000Z.abcdef", "x0270103T101112Z.abcdef", "ABC-zarn.app"}) {
        EXPECT_EQ(SessionStartTime(name), std::nullopt) << name;
    }
    EXPECT_EQ(DayStart("2027-01-03"), kJanuaryThird2027);
    // 2027 is no leap year, so 29 February is refused, as are a one-digit month and a time after
    // the date. An empty date gives nullopt too, not some default day.
    for (const char* date : {"2027-1-03", "2027-02-29", "2027-01-03T00:00", "yesterday", ""}) {
        EXPECT_EQ(DayStart(date), std::nullopt) << date;
    }
    EXPECT_EQ(UtcText(kJanuaryThird2027 + 59), "2027-01-03T00:00:59Z");
}

// Start and modification times are equal and the entry is marked empty, so a test that needs
// content or a later change overwrites those fields afterwards.
RecordsEntry Entry(EntryState state, const std::string& path, std::time_t started) {
    RecordsEntry entry;
    entry.state = state;
    entry.path = path;
    entry.started = entry.modified = started;
    entry.empty = true;
    return entry;
}

TEST(RecordsListing, KeepsBothDaysOfTheRangeAndSortsOldestFirst) {
    // The entries sit on the edges of the day: a is one second before it, c its first second, d
    // its last, and b the next midnight. They are out of order so that the sort has work to do.
    std::vector<RecordsEntry> entries = {Entry(EntryState::kSaved, "b", kJanuaryThird2027 + kSecondsInADay),
                                         Entry(EntryState::kSaved, "a", kJanuaryThird2027 - 1),
                                         Entry(EntryState::kSaved, "c", kJanuaryThird2027),
                                         Entry(EntryState::kSaved, "d", kJanuaryThird2027 + kSecondsInADay - 1)};
    SortOldestFirst(entries);
    // Both bounds are midnights and the second stands for its whole day, so the same midnight
    // twice covers 86400 seconds: 1798934400 is in, 1799020800 is out.
    const std::vector<RecordsEntry> day = StartedWithin(entries, kJanuaryThird2027, kJanuaryThird2027);
    std::string paths;
    // Joining the paths checks which entries are kept and their order at once.
    for (const RecordsEntry& entry : day) paths += entry.path;
    EXPECT_EQ(paths, "cd");
}

TEST(RecordsListing, ShowsEachEntryInColumns) {
    RecordsEntry saved = Entry(EntryState::kSaved, "20270103T000000Z.abc/ABC-zarn.app", kJanuaryThird2027);
    SetAnswerText(saved.answers.letter_code, "ABC");
    SetAnswerText(saved.answers.handle, "Zed");
    SetAnswerText(saved.answers.real_name, "Ann Example");
    SetAnswerText(saved.answers.email, "ann@example.org");
    SetAnswerText(saved.answers.runs_bbs, "y");
    // The escape byte that starts this path must be listed as a question mark, or a file's name
    // could send control sequences to the terminal. The entry has no answers, so its columns stay
    // blank and FILE still lines up.
    const RecordsEntry odd = Entry(EntryState::kNotRecord, "\x1b[2J-zarn.app", kJanuaryThird2027 + 60);
    // A column is as wide as its longest value or heading, plus two spaces: REAL NAME is padded to
    // 13 for the 11 characters of Ann Example, while HANDLE is longer than Zed and sets its own
    // width.
    EXPECT_EQ(ListingText({saved, odd}),
              "STARTED               STATE         CODE  HANDLE  REAL NAME    E-MAIL           BOARD  FILE\n"
              "2027-01-03T00:00:00Z  saved         ABC   Zed     Ann Example  ann@example.org  yes    "
              "20270103T000000Z.abc/ABC-zarn.app\n"
              "2027-01-03T00:01:00Z  not a record                                                     ?[2J-zarn.app\n");
}

TEST(RecordsExport, QuotesEveryFieldKeepsFormulasFromRunningAndGivesJsonAsSaved) {
    RecordsEntry saved = Entry(EntryState::kSaved, "ABC-zarn.app", kJanuaryThird2027);
    SetAnswerText(saved.answers.letter_code, "ABC");
    // A spreadsheet may take a field that starts with a minus or equals sign as a formula, so the
    // CSV puts an apostrophe in front. The JSON must keep the answer unchanged.
    SetAnswerText(saved.answers.handle, "-=Dark=-");
    SetAnswerText(saved.answers.current_affils, "say \"hi\", all");
    SetAnswerText(saved.answers.previous_affils, "=HYPERLINK(\"x\")");
    SetAnswerText(saved.answers.runs_bbs, "n");
    // Both exports leave out the session in progress: these two entries give one CSV row and one
    // JSON object.
    const std::vector<RecordsEntry> entries = {saved, Entry(EntryState::kInProgress, "20270103T000000Z.abc", 0)};

    const std::string csv = CsvText(entries);
    const std::size_t heading_end = csv.find("\r\n");
    // This has to stop the test: npos + 2 wraps round to 1, and the row checks would then run on
    // the heading.
    ASSERT_NE(heading_end, std::string::npos);
    EXPECT_EQ(csv.substr(0, 61), "\"started\",\"file\",\"letter_code\",\"handle\",\"current_affils\",\"pre");
    const std::string row = csv.substr(heading_end + 2);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(row.rfind("\"2027-01-03T00:00:00Z\",\"ABC-zarn.app\",\"ABC\",\"'-=Dark=-\",\"say \"\"hi\"\", all\","
                        "\"'=HYPERLINK(\"\"x\"\")\",",
                        0),
              0u)
        << row;
    // One row, ending in CR LF, with a field for every name (and the comma inside an answer).
    EXPECT_EQ(row.find("\r\n"), row.size() - 2);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), static_cast<long>(ExportFieldNames().size()) - 1 + 1);

    const nlohmann::json json = nlohmann::json::parse(JsonText(entries));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["handle"], "-=Dark=-");
    EXPECT_EQ(json[0]["previous_affils"], "=HYPERLINK(\"x\")");
    EXPECT_EQ(json[0]["runs_bbs"], "n");
    // An answer that was never set is null, not an empty string, and its key is still there, as
    // the count of keys below requires.
    EXPECT_TRUE(json[0]["bbs_sysops"].is_null());
    EXPECT_EQ(json[0].size(), ExportFieldNames().size());
    EXPECT_EQ(JsonText({}), "[]\n");
}

TEST(ArchivePlan, ArchivesSavedRecordsRemovesOldEmptyAbandonedSessionsAndLeavesTheRest) {
    const std::time_t now = kJanuaryThird2027;
    // One second more than a day, just past the age at which an empty abandoned session is
    // removed.
    const std::time_t old = now - kSecondsInADay - 1;
    RecordsEntry not_empty = Entry(EntryState::kAbandoned, "20270101T000000Z.full00", old);
    not_empty.empty = false;
    RecordsEntry touched_lately = Entry(EntryState::kAbandoned, "20270101T000000Z.touch0", old);
    // Age counts from the last change, not the start: this session began over a day ago but
    // changed ten seconds ago, so it stays.
    touched_lately.modified = now - 10;
    const std::vector<RecordsEntry> entries = {
        Entry(EntryState::kSaved, "20270101T000000Z.aaaaaa/ABC-zarn.app", old),
        Entry(EntryState::kSaved, "20270101T000000Z.aaaaaa/DEF-zarn.app", old),
        Entry(EntryState::kSaved, "XY-zarn.app", now),
        Entry(EntryState::kAbandoned, "20270101T000000Z.old000", old),
        Entry(EntryState::kAbandoned, "20270102T235959Z.young0", now - 1),
        not_empty,
        touched_lately,
        Entry(EntryState::kInProgress, "20261201T000000Z.live00", old - 60 * kSecondsInADay),
        Entry(EntryState::kNotRecord, "ZZ-zarn.app", old),
        Entry(EntryState::kUnreadable, "20270101T000000Z.shut00", old),
    };
    const ArchivePlan plan = PlanArchive(entries, now);
    // A session's directory is a member once, ahead of its records, even when it holds two.
    // XY-zarn.app lies in no session and brings no directory with it.
    EXPECT_EQ(plan.members, (std::vector<std::string>{"20270101T000000Z.aaaaaa", "20270101T000000Z.aaaaaa/ABC-zarn.app",
                                                      "20270101T000000Z.aaaaaa/DEF-zarn.app", "XY-zarn.app"}));
    // The lines follow the order of the entries, and the session directory that goes into the
    // archive gets none of its own.
    EXPECT_EQ(ArchivePlanText(plan, entries, false),
              "would archive 20270101T000000Z.aaaaaa/ABC-zarn.app\n"
              "would archive 20270101T000000Z.aaaaaa/DEF-zarn.app\n"
              "would archive XY-zarn.app\n"
              "would remove 20270101T000000Z.old000 (abandoned)\n"
              "would leave 20270102T235959Z.young0 (abandoned less than a day ago)\n"
              "would leave 20270101T000000Z.full00 (abandoned, but not empty)\n"
              "would leave 20270101T000000Z.touch0 (abandoned less than a day ago)\n"
              "would leave 20261201T000000Z.live00 (in progress)\n"
              "would leave ZZ-zarn.app (not a record)\n"
              "would leave 20270101T000000Z.shut00 (unreadable)\n");
    // The flag turns the wording from plan to report; 45 characters are the first line without its
    // line end.
    EXPECT_EQ(ArchivePlanText(plan, entries, true).substr(0, 45), "archived 20270101T000000Z.aaaaaa/ABC-zarn.app");
}

}  // namespace
