/*
 * Makes sets of form answers with the keys that type them and the record they should yield, then
 * plays them into many program sessions at once and times the exits. Keys and record come from the
 * same answers, so a caller can compare what a run wrote with what was meant. Applications,
 * sessions, last-key times and exits are matched by index throughout, so their order must not
 * change between steps.
 */
#include "tests/support/concurrent_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "app/answer_set.h"
#include "app/form_fields.h"
#include "tests/support/expected_record.h"

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds kFormTimeout(20000);
constexpr std::chrono::milliseconds kExitTimeout(30000);
// Long enough for every run to have taken all but its last key.
constexpr std::chrono::milliseconds kSettle(50);

constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kBackspace = "\x7f";

// Index 7 gives 07, and so does 107: answers repeat from the hundredth run on.
std::string TwoDigits(int index) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", index % 100);
    return digits;
}

}  // namespace

ConcurrentApplication MakeConcurrentApplication(int index, const std::string& letter_code) {
    const std::string n = TwoDigits(index);
    // Odd indexes answer y to the board question and go on through every field; even ones answer n
    // and stop after the fields that are always asked.
    const bool board = index % 2 == 1;
    // The answer each field ends with, and the keys that give it.
    const std::string answers[kFormFieldCount] = {
        "Applicant " + n,
        "Crew " + n + ", Group " + n,
        "Old Crew " + n,
        letter_code,
        "coder " + n,
        "Real Name " + n,
        "5" + n,
        "0" + n,
        n + n,
        n + " Main St",
        "Flat " + n,
        "Town " + n,
        n,
        n + "000",
        "Land " + n,
        "a" + n + "@example.org",
        "http://example.org/~" + n,
        "mail, evenings " + n,
        board ? "y" : "n",
        "Board " + n,
        "555-01" + n,
        "Board Affils " + n,
        "Sysop " + n,
    };
    // The first five fields have their own keys, and three of them exercise editing. For 07,
    // "pplicant 07" gains its A through Home, "Grop" loses its p and becomes "Group", and
    // "coder07" gets its space after two steps left. The remaining entries are empty strings,
    // which make the loop below type the answer as it stands.
    const std::string typed[kFormFieldCount] = {
        "pplicant " + n + kHome + "A" + kEnd,
        "Crew " + n + ", Grop" + kBackspace + "up " + n,
        answers[2],
        letter_code,
        "coder" + n + kLeft + kLeft + " " + kEnd,
    };

    ConcurrentApplication application;
    AnswerSet set;
    const int field_count = board ? kFormFieldCount : kAlwaysAskedFieldCount;
    for (int field = 0; field < field_count; ++field) {
        application.keys += typed[field].empty() ? answers[field] : typed[field];
        application.keys += "\r";
        // The expected record is built from the finished answers, not the keys, so a mistake in
        // line editing shows up as a difference.
        SetAnswerText(set.*FormFields[field].answer, answers[field]);
    }
    application.record_name = letter_code + "-zarn.app";
    application.record = ExpectedRecord(set);
    return application;
}

std::vector<ConcurrentApplication> MakeConcurrentApplications(int distinct, int sharing,
                                                              const std::string& shared_code) {
    std::vector<ConcurrentApplication> applications;
    for (int i = 0; i < distinct + sharing; ++i) {
        // Three characters, unique per index; "D", a capital and a small letter, so a shared code of
        // capitals is never among them.
        const std::string own_code{'D', static_cast<char>('A' + i / 26 % 26), static_cast<char>('a' + i % 26)};
        // Index 27 gives the code DBb, as 27 / 26 and 27 % 26 are both 1; codes would repeat after
        // 676. Indexes from `distinct` on take the shared code and therefore expect the same
        // record name.
        applications.push_back(MakeConcurrentApplication(i, i < distinct ? own_code : shared_code));
    }
    return applications;
}

ConcurrentRunsOutcome RunConcurrently(const std::string& program, const std::string& directory,
                                      const std::vector<ConcurrentApplication>& applications, LastEnter last_enter) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    std::vector<PtySession*> waiting;
    for (std::size_t i = 0; i < applications.size(); ++i) {
        // Device attributes answered, as every terminal does: the program then knows at once
        // that no keyboard protocol is coming.
        sessions.push_back(std::make_unique<PtySession>(program, directory, TerminalAnswers::kDeviceAttributes));
        // The plain pointers stay valid as the vector grows, because only the owning unique_ptrs
        // move, not the sessions.
        waiting.push_back(sessions.back().get());
    }
    // The title shows only once the terminal is raw, so no key is cooked or echoed.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!sessions[i]->ReadUntilShown("zarn application generator", kFormTimeout)) {
            throw std::runtime_error("the form of run " + std::to_string(i) + " did not come up");
        }
    }

    std::vector<BenchClock::time_point> last_key;
    // The clock starts once every form is up, so start-up time is not part of the measurements.
    const BenchClock::time_point first_key = BenchClock::now();
    if (last_enter == LastEnter::kWithTheRest) {
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            sessions[i]->Send(applications[i].keys);
            last_key.push_back(BenchClock::now());
        }
    } else {
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const std::string& keys = applications[i].keys;
            // Each key string ends with the Enter of its last field; leaving that one byte off
            // holds the run at its final question.
            sessions[i]->Send(std::string_view(keys).substr(0, keys.size() - 1));
        }
        // Output is drained until all sessions fall quiet, so the Enters that follow go out close
        // together and the runs finish at nearly the same moment.
        PtySession::ReadAllUntilQuiet(waiting, kSettle, kFormTimeout);
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            sessions[i]->Send("\r");
            last_key.push_back(BenchClock::now());
        }
    }
    const std::vector<ProgramExitSeen> exits = PtySession::WaitForExits(waiting, kExitTimeout);

    ConcurrentRunsOutcome outcome;
    // Starting from first_key makes the total zero when there are no runs.
    BenchClock::time_point last_exit = first_key;
    for (std::size_t i = 0; i < exits.size(); ++i) {
        outcome.exit_statuses.push_back(exits[i].exit_status);
        outcome.after_exit.push_back(exits[i].bytes);
        last_exit = std::max(last_exit, exits[i].closed);
        // Each run is measured from its own last key, while the total below spans from the first
        // key of all to the latest exit.
        outcome.slowest_last_key_to_exit_ms =
            std::max(outcome.slowest_last_key_to_exit_ms, Milliseconds(exits[i].closed - last_key[i]).count());
    }
    outcome.first_key_to_last_exit_ms = Milliseconds(last_exit - first_key).count();
    return outcome;
}
