#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "app/answer_set.h"

// What one thing in a records directory is.
enum class EntryState {
    kSaved,       // a well-formed record
    kInProgress,  // a session directory whose session holds its lock: the applicant is at the form
    kAbandoned,   // a session directory without a record whose session has ended
    kNotRecord,   // a file named like a record that is not one
    kUnreadable,  // a session directory or record that cannot be read
};

// The file as it was read, so that nothing is removed that has changed since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
};

struct RecordsEntry {
    EntryState state = EntryState::kSaved;
    // Below the records directory: "<session>/<record>", "<session>", or "<record>" for a record
    // that lies in the directory itself.
    std::string path;
    // When the session started (from its directory's name), else the file's modification time.
    std::time_t started = 0;
    // The newest modification time of the session's directory and what is in it, or the file's.
    std::time_t modified = 0;
    bool empty = false;     // a session directory with nothing in it
    AnswerSet answers{};    // a saved record's
    std::string problem;    // why it is not a record, or cannot be read
    FileIdentity identity;  // a record's file
};
