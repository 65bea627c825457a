#pragma once

// The record's file on a POSIX system, included through record_file.h; the system calls are in
// the .cpp alone.

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/fixed_text.h"
#include "system/descriptor.h"

// A letter code holding one of these names another directory; it is refused with EINVAL.
inline constexpr std::string_view kPlaceCharacters = "/";
inline constexpr int kPlaceRefusedCode = EINVAL;

class RecordFile {
public:
    RecordFile();
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    RecordFailure Create(const char* record_name);
    int Write(const char* bytes, std::size_t count);
    RecordFailure Commit();

    enum class Kind : std::uint8_t { kUnnamed, kNamed, kInPlace };

private:
    bool CreateNewFile(unsigned mode);
    bool CreateNamedFile(unsigned mode);
    RecordFailure OpenInPlace(std::chrono::steady_clock::time_point wait_end, bool& moved);
    bool StillTheRecord() const;
    RecordFailure LinkUnnamedFile();
    RecordFailure SyncDirectory(Descriptor& record_handle);
    void FormTemporaryName(int attempt);
    void MarkNamed();
    void UnmarkNamed();

    const char* record_name_ = nullptr;
    Kind kind_ = Kind::kUnnamed;
    Descriptor file_;
    // While `named_`, temporary_name_ is in the directory, ours to remove on a failure, and
    // marked for the signal handlers.
    TemporaryRecordName temporary_name_;
    bool named_ = false;
    unsigned long long written_ = 0;
};
