#pragma once

#include <cstdint>

// The steps of saving a record, as the run-time error line names them ("SSSS" in
// "Runtime error NNN at SSSS:LLLL."), with POSIX's codes; Windows gives its own (GetLastError,
// record_file_windows.cpp) and has no 0007.
//   0001  letter code refused (names another place: holds "/")    EINVAL
//   0002  creating the new file, or opening the record to write it in place, or giving the new
//         file the old record's protection; an old record the user may not write or replace,
//         or may not write in place (EACCES); another process holding the record written in
//         place too long (EAGAIN)
//   0003  writing out the buffer, or cutting a record written in place to its length
//   0004  syncing the file
//   0005  closing it
//   0006  linking it in and renaming it over the record's name; a record written in place that
//         another save renamed a new record over meanwhile (EAGAIN)
//   0007  syncing the directory once the record is in place
// At every step the code is the error number, but 101 for no room on the disk, under a quota or
// under the file-size limit, and never a status that says something else (each system's
// ReportedCode).
enum class RecordStep : std::uint16_t { kRefuseName = 1, kCreate, kWrite, kSync, kClose, kPutInPlace, kSyncDirectory };

// A write that stores nothing, or no room left on the disk or under the file-size limit.
inline constexpr std::uint8_t kDiskFullCode = 101;
// From here on statuses are the shell's own: 126 and 127 for a command it could not run, 128 + n
// for signal n.
inline constexpr int kFirstShellStatus = 126;

// Whether an error code, taken as the run's status, would read as something other than a failed
// save (0 saved, 1 refused, 101 full, the shell's statuses, 255 a break) or would not fit in one:
// such a code is given as one of the system's own that does not.
constexpr bool SaysSomethingElse(long code) { return code <= 1 || code == kDiskFullCode || code >= kFirstShellStatus; }

// Not an error: a break signal or a hang-up ended a wait before anything was written, and the
// run ends as the break key ends it.
inline constexpr int kBreakCode = 255;

// What made a save fail; a `code` of 0 is no failure. `line` is the record line (1-19) whose check
// saw the failure, or 0 outside the lines.
struct RecordFailure {
    RecordStep step = RecordStep::kRefuseName;
    int line = 0;
    int code = 0;

    explicit operator bool() const { return code != 0; }
};

// Ends the run with the run-time error line and the failure's code as exit status.
[[noreturn]] void EndRecordRun(const RecordFailure& failure);
