#pragma once

// The record's file on Windows, included through record_file.h; the system calls are in the .cpp
// alone. Several may be open at once (threads of one process saving under one code).

#include <cstddef>
#include <string_view>

// A letter code holding one of these names a directory, a drive or a file's alternate stream; it
// is refused with ERROR_INVALID_NAME.
inline constexpr std::string_view kPlaceCharacters = "/\\:";
inline constexpr int kPlaceRefusedCode = 123;

// The code a failure reports, and so the run's status, for Windows' error code `error`
// (GetLastError): the code itself, but 101 for every lack of room on the disk or under a quota,
// 5 (access denied) for a privilege not held, and 31 (ERROR_GEN_FAILURE) for any other code that
// would read as another status or not fit in one (1, 101, 126 and up).
int ReportedCode(unsigned long error);

// The call that writes one part of the record, in WriteFile's shape (BOOL, HANDLE, DWORD). A test
// puts in one that stores less than it is handed, or fails with a chosen code, which Windows' own
// does not do on demand; null puts WriteFile back.
using RecordPartWriter = int (*)(void* handle, const void* bytes, unsigned long count, unsigned long* stored);
void SetRecordPartWriter(RecordPartWriter writer);

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    RecordFailure Create(const char* record_name);
    int Write(const char* bytes, std::size_t count);
    RecordFailure Commit();

    static constexpr std::size_t kFullPathCapacity = 1024;
    struct FullPath {
        wchar_t text[kFullPathCapacity];
    };

private:
    RecordFailure CreateTemporaryFile(const char* record_name);
    RecordFailure PutInPlace();

    FullPath record_path_{};
    FullPath temporary_path_{};
    // The open temporary file (a HANDLE), or null.
    void* handle_ = nullptr;
    // While `created_`, the temporary file is in the directory, ours to remove on a failure.
    bool created_ = false;
};
