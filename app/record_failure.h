#pragma once

#include <cstdint>

// The steps of saving a record, as the run-time error line names them ("SSSS" in
// "Runtime error NNN at SSSS:LLLL."), with POSIX's codes; Windows gives its own (GetLastError,
// record_file_windows.cpp) and has no 0007.
//   0001  letter code refused (names another place: holds "/")    EINVAL
//   0002  creating the new file, or opening the record to write it in place, or giving the new
//         file the old record's protection; an old record the user may not write   errno
//   0003  writing out the buffer, or cutting a record written in place to its length
//                                               101 for a short write or a full disk, else errno
//   0004  syncing the file                                        errno
//   0005  closing it                                              errno
//   0006  linking it in and renaming it over the record's name    errno
//   0007  syncing the directory once the record is in place       errno
enum class RecordStep : std::uint16_t { RefuseName = 1, Create, Write, Sync, Close, PutInPlace, SyncDirectory };

// A short write, or no room left on the disk or under the file-size limit.
inline constexpr std::uint8_t kDiskFullCode = 101;

// What made a save fail; a `code` of 0 is no failure. `line` is the record line (1-19) whose check
// saw the failure, or 0 outside the lines.
struct RecordFailure {
    RecordStep step = RecordStep::RefuseName;
    int line = 0;
    int code = 0;

    explicit operator bool() const { return code != 0; }
};

// Ends the run with the run-time error line and the failure's code as exit status.
[[noreturn]] void EndRecordRun(const RecordFailure& failure);
