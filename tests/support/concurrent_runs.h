#pragma once

// Many applicants at once: the built program started on a pseudo-terminal each, all in one
// directory, every one typing a whole application in one go as soon as its form is up.

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

// One application as its terminal sends it, and the record it must leave.
struct ConcurrentApplication {
    std::string keys;
    std::string record_name;
    std::string record;
};

// Every answer of application `index` carries the index, so records of one name still differ.
// Odd indexes run a board (19 lines), even ones do not (15). A few editing keys are among the
// characters.
ConcurrentApplication MakeConcurrentApplication(int index, const std::string& letter_code);

// `distinct` applications with letter codes of their own, then `sharing` ones that all use
// `shared_code`.
std::vector<ConcurrentApplication> MakeConcurrentApplications(int distinct, int sharing,
                                                              const std::string& shared_code);

struct ConcurrentRunsOutcome {
    std::vector<int> exit_statuses;       // per application; -1 for a signal or no exit in time
    std::vector<std::string> after_exit;  // what each program wrote after its keys were sent
    double first_key_to_last_exit_ms = 0;
    double slowest_last_key_to_exit_ms = 0;
};

enum class LastEnter {
    kWithTheRest,       // each application's keys go in one write, one terminal after the other
    kHeldForAllAtOnce,  // the same without the last Enter; once every terminal has been quiet for a
                        // moment, the last Enters go out one right after the other, so that every
                        // run saves its record at about the same time
};

// Starts one program per application in `directory`, waits for every form, types every
// application and waits for every exit. Throws when a form does not come up.
ConcurrentRunsOutcome RunConcurrently(const std::string& program, const std::string& directory,
                                      const std::vector<ConcurrentApplication>& applications, LastEnter last_enter);
