/*
 * Decides what becomes of each scanned entry without touching the disk. PlanArchive asks StepFor
 * for one step per entry, in the order given, and gathers archive members for the saved ones;
 * ArchivePlanText then words those steps. Steps refer to entries by index, so the text needs the
 * same, unchanged vector the plan was made from.
 */
#include "records/archive_plan.h"

#include <algorithm>

#include "records/record_reading.h"
#include "records/records_listing.h"
#include "records/utc_time.h"

namespace {

ArchiveStep StepFor(const RecordsEntry& entry, std::size_t index, std::time_t now) {
    switch (entry.state) {
        case EntryState::kSaved: return {ArchiveAction::kArchive, index, ""};
        case EntryState::kAbandoned:
            // A day gives a session that has only just made its directory time to lock it, and
            // one of a session script that takes no lock time to end.
            if (now - std::max(entry.started, entry.modified) < kSecondsInADay) {
                // Counts from the later of start and last change, so an old session changed an
                // hour ago stays; so does one with a time ahead of `now`, as the difference is
                // negative.
                return {ArchiveAction::kLeave, index, "abandoned less than a day ago"};
            }
            if (!entry.empty) return {ArchiveAction::kLeave, index, "abandoned, but not empty"};
            return {ArchiveAction::kRemove, index, "abandoned"};
        default: return {ArchiveAction::kLeave, index, std::string(StateText(entry.state))};
    }
}

}  // namespace

ArchivePlan PlanArchive(const std::vector<RecordsEntry>& entries, std::time_t now) {
    ArchivePlan plan;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArchiveStep step = StepFor(entries[i], i, now);
        if (step.action == ArchiveAction::kArchive) {
            const std::string& path = entries[i].path;
            // A record at `day1/rec` puts `day1` before `day1/rec`; a second record there adds
            // just its own path, and a path without a slash has no directory to add.
            if (const std::size_t slash = path.find('/'); slash != std::string::npos) {
                const std::string session = path.substr(0, slash);
                if (std::find(plan.members.begin(), plan.members.end(), session) == plan.members.end()) {
                    plan.members.push_back(session);
                }
            }
            plan.members.push_back(path);
        }
        plan.steps.push_back(step);
    }
    return plan;
}

std::string ArchivePlanText(const ArchivePlan& plan, const std::vector<RecordsEntry>& entries, bool done) {
    std::string text;
    for (const ArchiveStep& step : plan.steps) {
        // The rows follow the order of ArchiveAction, whose value picks the row, so the two must
        // change together.
        static constexpr const char* kVerbs[][2] = {
            {"would archive ", "archived "}, {"would remove ", "removed "}, {"would leave ", "left "}};
        text += kVerbs[static_cast<int>(step.action)][done ? 1 : 0];
        text += Printable(entries[step.entry].path);
        if (!step.reason.empty()) text += " (" + step.reason + ")";
        text += '\n';
    }
    return text;
}
