#include <windows.h>

#include <atomic>
#include <string_view>

#include "app/record_file.h"

// The record on Windows: written to a new file beside it, flushed to disk, then moved over the
// record's name in one step with write-through (MoveFileExW). The move replaces the name itself:
// a record that is a symbolic link loses the link, and what it pointed at is left alone. A link is
// never handed to ReplaceFileW, which would replace (and under wine delete) its target; and since
// wine shows a Unix link as a plain file, ReplaceFileW is not used at all. What it kept of an old
// record, its access rules, is carried over to the new file before the move. The record is either
// the old one or the whole new one. The codes of the steps are the system's (GetLastError), as
// ReportedCode gives them: 5 for an old record that is read-only or a directory, 123 for a name
// Windows refuses; 101 for a full disk or quota. Full paths throughout.

static_assert(kPlaceRefusedCode == ERROR_INVALID_NAME);

namespace {

// A name taken by another run (threads of one process share the process id) or a stale file.
constexpr int kNameAttempts = 100;
// Runs saving under one code at once hold the record open for a moment each.
constexpr int kPlaceAttempts = 50;
constexpr DWORD kPlaceRetryMs = 10;

using FullPath = RecordFile::FullPath;

// Not in MinGW-w64's headers: the storage quota of the file's owner is used up.
constexpr DWORD kDiskQuotaExceeded = 1295;
// ERROR_DISK_RESOURCES_EXHAUSTED, also missing there.
constexpr DWORD kDiskResourcesExhausted = 314;

// The codes of no room left: on the volume, in the file's largest size, under a quota. (wine
// gives ERROR_DISK_FULL for ENOSPC, but ERROR_GEN_FAILURE for EFBIG, which stays 31.)
constexpr DWORD kLackOfRoomCodes[] = {ERROR_HANDLE_DISK_FULL,  ERROR_DISK_FULL,    ERROR_FILE_TOO_LARGE,
                                      kDiskResourcesExhausted, kDiskQuotaExceeded, ERROR_NOT_ENOUGH_QUOTA};
constexpr int kOtherFailureCode = ERROR_GEN_FAILURE;
static_assert(!SaysSomethingElse(kOtherFailureCode) && !SaysSomethingElse(ERROR_ACCESS_DENIED));

bool IsLackOfRoom(unsigned long code) {
    for (DWORD room : kLackOfRoomCodes) {
        if (code == room) return true;
    }
    return false;
}

// The code of the failure just seen, taken before any clean-up can change it.
DWORD LastError() { return GetLastError(); }

RecordFailure Failed(RecordStep step, DWORD code) { return {step, 0, ReportedCode(code)}; }

int WriteFilePart(void* handle, const void* bytes, unsigned long count, unsigned long* stored) {
    return WriteFile(handle, bytes, count, stored, nullptr);
}

std::atomic<RecordPartWriter> part_writer{WriteFilePart};

// The answers hold only ASCII, which is UTF-16 unit for unit.
bool FullPathOf(std::string_view name, FullPath& path) {
    wchar_t wide[sizeof(TemporaryRecordName::text)];
    for (std::size_t i = 0; i < name.size(); ++i) wide[i] = static_cast<unsigned char>(name[i]);
    wide[name.size()] = L'\0';
    const DWORD length = GetFullPathNameW(wide, RecordFile::kFullPathCapacity, path.text, nullptr);
    if (length >= RecordFile::kFullPathCapacity) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return length > 0 && length < RecordFile::kFullPathCapacity;
}

// Another run may be replacing the same record at this moment, or have just made it: those
// failures are tried again, shortly after.
bool IsPassing(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

// Room for an old record's access rules; longer ones (rare) are left to the directory's.
constexpr DWORD kSecurityCapacity = 8192;

// The new file gets the access rules of the old record where that is a file of its own (a link
// is replaced, not kept). Best effort, as ReplaceFileW's was: without them the new record has the
// directory's, as any new file there.
void CarryOverAccessRules(const FullPath& record, const FullPath& replacement) {
    const DWORD attributes = GetFileAttributesW(record.text);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return;
    // On the stack: several runs' threads may be saving at once.
    alignas(void*) unsigned char security[kSecurityCapacity];
    DWORD needed = 0;
    if (!GetFileSecurityW(record.text, DACL_SECURITY_INFORMATION, security, kSecurityCapacity, &needed)) return;
    SetFileSecurityW(replacement.text, DACL_SECURITY_INFORMATION, security);
}

}  // namespace

int ReportedCode(unsigned long error) {
    if (IsLackOfRoom(error)) return kDiskFullCode;
    if (error == ERROR_PRIVILEGE_NOT_HELD) return ERROR_ACCESS_DENIED;
    return SaysSomethingElse(static_cast<long>(error)) ? kOtherFailureCode : static_cast<int>(error);
}

const char* SystemCodeMeaning(int code) {
    switch (code) {
        case ERROR_ACCESS_DENIED: return "access denied";
        case kOtherFailureCode: return "the system reported a general failure";
        default: return nullptr;
    }
}

void SetRecordPartWriter(RecordPartWriter writer) { part_writer = writer != nullptr ? writer : WriteFilePart; }

RecordFile::~RecordFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
    if (created_) DeleteFileW(temporary_path_.text);
}

RecordFailure RecordFile::Create(const char* record_name) {
    if (!FullPathOf(record_name, record_path_)) return Failed(RecordStep::kCreate, LastError());
    // Writing over a record the user has marked read-only is refused, as creating over it would be.
    const DWORD attributes = GetFileAttributesW(record_path_.text);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return Failed(RecordStep::kCreate, ERROR_ACCESS_DENIED);
    }
    return CreateTemporaryFile(record_name);
}

RecordFailure RecordFile::CreateTemporaryFile(const char* record_name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const TemporaryRecordName name = FormTemporaryRecordName(record_name, GetCurrentProcessId(), attempt);
        if (!FullPathOf(name.View(), temporary_path_)) return Failed(RecordStep::kCreate, LastError());
        const HANDLE handle =
            CreateFileW(temporary_path_.text, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            created_ = true;
            return {};
        }
        const DWORD code = LastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return Failed(RecordStep::kCreate, code);
    }
    return Failed(RecordStep::kCreate, ERROR_FILE_EXISTS);
}

int RecordFile::Write(const char* bytes, std::size_t count) {
    const RecordPartWriter write_part = part_writer;
    return WriteWhole(bytes, count, [&](const char* part, std::size_t size) -> WrittenPart {
        DWORD stored = 0;
        if (!write_part(handle_, part, static_cast<DWORD>(size), &stored)) return {0, ReportedCode(LastError())};
        return {stored, 0};
    });
}

RecordFailure RecordFile::Commit() {
    if (!FlushFileBuffers(handle_)) return Failed(RecordStep::kSync, LastError());
    const HANDLE handle = handle_;
    handle_ = nullptr;
    if (!CloseHandle(handle)) return Failed(RecordStep::kClose, LastError());
    const RecordFailure failure = PutInPlace();
    if (!failure) created_ = false;
    return failure;
}

RecordFailure RecordFile::PutInPlace() {
    CarryOverAccessRules(record_path_, temporary_path_);
    DWORD code = 0;
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        if (MoveFileExW(temporary_path_.text, record_path_.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        code = LastError();
        if (!IsPassing(code)) break;
        Sleep(kPlaceRetryMs);
    }
    return Failed(RecordStep::kPutInPlace, code);
}
