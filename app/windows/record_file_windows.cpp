#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/fixed_text.h"
#include "app/record_captions.h"
#include "app/record_failure.h"
#include "app/record_writer.h"

// The record on Windows: written to a new file beside it, flushed to disk, then put in place in
// one step, ReplaceFileW over an existing record (which keeps the old record's security and
// attributes) or MoveFileExW with write-through for a new one. The record is either the old one
// or the whole new one. The steps and their codes are those of the run-time error line:
//   0001  letter code refused (names another place: "/", "\" or ":")   123 ERROR_INVALID_NAME
//   0002  forming the full names, creating the new file; an old record that is read-only or a
//         directory                                                   GetLastError (5 for those)
//   0003  writing out the buffer                           101 for a short write or a full disk
//   0004  FlushFileBuffers; 0005 CloseHandle; 0006 putting it in place  GetLastError
// Full paths throughout: ReplaceFileW is not reliable with relative names everywhere.

namespace {

constexpr std::string_view kRecordSuffix = "-zarn.app";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kWriteBufferSize = 128;
// A name taken by another run (threads of one process share the process id) or a stale file.
constexpr int kNameAttempts = 100;
// Runs saving under one code at once hold the record open for a moment each.
constexpr int kPlaceAttempts = 50;
constexpr DWORD kPlaceRetryMs = 10;
constexpr int kInvalidNameCode = ERROR_INVALID_NAME;

constexpr std::size_t kRecordNameCapacity = 255 + kRecordSuffix.size();
constexpr std::size_t kTemporaryNameCapacity = kRecordNameCapacity + 40;
constexpr DWORD kFullPathCapacity = 1024;

using RecordName = FixedText<kRecordNameCapacity>;
using TemporaryName = FixedText<kTemporaryNameCapacity>;

struct FullPath {
    wchar_t text[kFullPathCapacity];
};

struct RecordFile {
    FullPath temporary_path{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool created = false;
    char buffer[kWriteBufferSize];
    std::size_t buffered = 0;
    std::uint8_t write_failure = 0;
};

// The code of the failure just seen, taken before any clean-up can change it.
int LastError() { return static_cast<int>(GetLastError()); }

[[noreturn]] void Abandon(RecordFile& file, RecordStep step, int line, int code) {
    if (file.handle != INVALID_HANDLE_VALUE) CloseHandle(file.handle);
    if (file.created) DeleteFileW(file.temporary_path.text);
    EndRecordRun(step, line, code);
}

bool IsLackOfSpace(DWORD code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

void WriteOut(RecordFile& file) {
    const std::size_t count = file.buffered;
    file.buffered = 0;
    if (file.write_failure != 0 || count == 0) return;
    DWORD written = 0;
    if (!WriteFile(file.handle, file.buffer, static_cast<DWORD>(count), &written, nullptr)) {
        const DWORD code = GetLastError();
        file.write_failure = IsLackOfSpace(code) ? kDiskFullCode : static_cast<std::uint8_t>(code);
    } else if (written < count) {
        file.write_failure = kDiskFullCode;
    }
}

void Put(RecordFile& file, std::string_view characters) {
    while (!characters.empty()) {
        const std::size_t room = kWriteBufferSize - file.buffered;
        const std::size_t count = characters.size() < room ? characters.size() : room;
        std::memcpy(file.buffer + file.buffered, characters.data(), count);
        file.buffered += count;
        characters.remove_prefix(count);
        if (file.buffered == kWriteBufferSize) WriteOut(file);
    }
}

void CheckWrites(RecordFile& file, int line) {
    if (file.write_failure != 0) Abandon(file, RecordStep::Write, line, file.write_failure);
}

void WriteLine(RecordFile& file, const AnswerSet& answers, const RecordLine& line) {
    for (int i = 0; i < line.piece_count; ++i) {
        Put(file, line.pieces[i].text);
        Put(file, (answers.*line.pieces[i].answer).View());
    }
    Put(file, "\r\n");
}

void FormRecordName(const AnswerSet& answers, RecordName& name) {
    const std::string_view code = answers.letter_code.View();
    // The record belongs in the current directory: a code that names a directory, a drive or a
    // file's alternate stream is refused.
    if (code.find_first_of("/\\:") != std::string_view::npos) EndRecordRun(RecordStep::RefuseName, 0, kInvalidNameCode);
    Append(name, code);
    Append(name, kRecordSuffix);
}

// The answers hold only ASCII, which is UTF-16 unit for unit.
bool FullPathOf(std::string_view name, FullPath& path) {
    wchar_t wide[kTemporaryNameCapacity + 1];
    for (std::size_t i = 0; i < name.size(); ++i) wide[i] = static_cast<unsigned char>(name[i]);
    wide[name.size()] = L'\0';
    const DWORD length = GetFullPathNameW(wide, kFullPathCapacity, path.text, nullptr);
    if (length >= kFullPathCapacity) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return length > 0 && length < kFullPathCapacity;
}

// Writing over a record the user has marked read-only is refused, as creating over it would be.
void LookAtOldRecord(const FullPath& record_path) {
    const DWORD attributes = GetFileAttributesW(record_path.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        EndRecordRun(RecordStep::Create, 0, ERROR_ACCESS_DENIED);
    }
}

void CreateRecordFile(const RecordName& record_name, RecordFile& file) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        TemporaryName name;
        Append(name, ".");
        Append(name, record_name.View());
        Append(name, ".");
        AppendDigits(name, GetCurrentProcessId(), 10, 1);
        Append(name, ".");
        AppendDigits(name, static_cast<unsigned long>(attempt), 10, 1);
        Append(name, kTemporarySuffix);
        if (!FullPathOf(name.View(), file.temporary_path)) EndRecordRun(RecordStep::Create, 0, LastError());
        file.handle = CreateFileW(file.temporary_path.text, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file.handle != INVALID_HANDLE_VALUE) {
            file.created = true;
            return;
        }
        const int code = LastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) EndRecordRun(RecordStep::Create, 0, code);
    }
    EndRecordRun(RecordStep::Create, 0, ERROR_FILE_EXISTS);
}

// Another run may be replacing the same record at this moment, or have just made it: those
// failures are tried again, shortly after.
bool IsPassing(int code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_UNABLE_TO_REMOVE_REPLACED ||
           code == ERROR_LOCK_VIOLATION;
}

void PutInPlace(const FullPath& record_path, RecordFile& file) {
    int code = 0;
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        if (GetFileAttributesW(record_path.text) != INVALID_FILE_ATTRIBUTES) {
            if (ReplaceFileW(record_path.text, file.temporary_path.text, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                             nullptr, nullptr)) {
                return;
            }
            code = LastError();
            // Gone meanwhile, or removed without the new one taking its name: a move does it.
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT) continue;
        } else {
            if (MoveFileExW(file.temporary_path.text, record_path.text, MOVEFILE_WRITE_THROUGH)) return;
            code = LastError();
            if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
        }
        if (!IsPassing(code)) break;
        Sleep(kPlaceRetryMs);
    }
    Abandon(file, RecordStep::PutInPlace, 0, code);
}

}  // namespace

void WriteApplicationRecord(const AnswerSet& answers) {
    RecordName record_name;
    FormRecordName(answers, record_name);
    FullPath record_path;
    if (!FullPathOf(record_name.View(), record_path)) EndRecordRun(RecordStep::Create, 0, LastError());
    LookAtOldRecord(record_path);

    RecordFile file;
    CreateRecordFile(record_name, file);
    const int line_count = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 1; line <= line_count; ++line) {
        WriteLine(file, answers, RecordLines[line - 1]);
        CheckWrites(file, line);
    }
    WriteOut(file);
    CheckWrites(file, 0);

    if (!FlushFileBuffers(file.handle)) Abandon(file, RecordStep::Sync, 0, LastError());
    const HANDLE handle = file.handle;
    file.handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) Abandon(file, RecordStep::Close, 0, LastError());
    PutInPlace(record_path, file);
}
