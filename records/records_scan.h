#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/records_entry.h"

// What a records directory holds: its records (in it, or in the session directories the
// session script makes in it, "20270103T101112Z.Qx3aZ0"), its sessions in progress and
// abandoned, and the files named like records that are not. Nothing else in it is looked at, and
// no symbolic link is followed.
struct RecordsScan {
    std::vector<RecordsEntry> entries;  // in no particular order
    std::string problem;                // the directory itself cannot be read, and why
};

RecordsScan ScanRecordsDirectory(const std::string& directory);

// The file `name` (relative to the directory open as `directory_descriptor`, or AT_FDCWD) read
// as a record, not followed if it is a symbolic link; `path` is how the entry names it.
RecordsEntry ReadRecordFile(int directory_descriptor, const std::string& name, const std::string& path);

// Whether the session directory open as `descriptor` is locked by its session: tried with an
// exclusive lock, which is kept when it is taken (and goes with the descriptor). 0 when taken,
// else the error (EWOULDBLOCK: the session holds it).
int TryLockSession(int descriptor);
