#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "records/records_entry.h"

// What `archive` does with each entry of a records directory.
enum class ArchiveAction {
    kArchive,  // a saved record: into the archive, then removed
    kRemove,   // an empty abandoned session directory older than a day: removed
    kLeave,    // everything else, a session in progress above all: not touched
};

struct ArchiveStep {
    ArchiveAction action = ArchiveAction::kLeave;
    std::size_t entry = 0;  // its index in the entries planned for
    std::string reason;     // why it is left, or that it is abandoned
};

struct ArchivePlan {
    std::vector<ArchiveStep> steps;
    // The archive's members, in order: each session directory before its record.
    std::vector<std::string> members;
};

// The plan for `entries` at the time `now`.
ArchivePlan PlanArchive(const std::vector<RecordsEntry>& entries, std::time_t now);

// A line for each step: "would archive ...", or with `done` "archived ...".
std::string ArchivePlanText(const ArchivePlan& plan, const std::vector<RecordsEntry>& entries, bool done);
