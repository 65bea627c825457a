// Applicants at the same time in one directory, as when a board lets them sign in over ssh: every
// record must come out whole, and runs that share a letter code must leave one of their records,
// never a mixture.

#include "tests/support/concurrent_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace {

constexpr int kDistinctRuns = 16;
constexpr int kSharingRuns = 16;
const std::string kSharedCode = "SHR";

TEST(ConcurrentRuns, EveryRecordIsWholeAndASharedNameHoldsOneRunsRecord) {
    const std::vector<ConcurrentApplication> applications =
        MakeConcurrentApplications(kDistinctRuns, kSharingRuns, kSharedCode);

    TempDirectory directory;
    const ConcurrentRunsOutcome outcome =
        RunConcurrently(ZARNAPP_BINARY, directory.Path(), applications, LastEnter::kHeldForAllAtOnce);

    for (std::size_t i = 0; i < applications.size(); ++i) {
        EXPECT_EQ(outcome.exit_statuses[i], 0) << "run " << i << " wrote at the end: " << outcome.after_exit[i];
    }
    std::vector<std::string> expected_names{kSharedCode + "-zarn.app"};
    for (int i = 0; i < kDistinctRuns; ++i) {
        const ConcurrentApplication& application = applications[static_cast<std::size_t>(i)];
        expected_names.push_back(application.record_name);
        EXPECT_EQ(ReadFileBytes(directory.File(application.record_name)), application.record) << "run " << i;
    }
    // Nothing else: no temporary file is left.
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(DirectoryEntries(directory.Path()), expected_names);

    const std::string shared = ReadFileBytes(directory.File(kSharedCode + "-zarn.app"));
    const auto first_sharing = applications.begin() + kDistinctRuns;
    EXPECT_TRUE(std::any_of(first_sharing, applications.end(),
                            [&](const ConcurrentApplication& application) { return application.record == shared; }))
        << "the shared record is no run's record:\n"
        << shared;
    std::printf(
        "%zu runs: %.1f ms from the first key to the last exit, %.1f ms at most from a run's last key to its exit\n",
        applications.size(), outcome.first_key_to_last_exit_ms, outcome.slowest_last_key_to_exit_ms);
}

}  // namespace
