#include "app/record_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/fixed_text.h"
#include "app/record_captions.h"
#include "app/record_failure.h"
#include "console/unfinished_file.h"

// The record is written to a new file that has no name at all (O_TMPFILE), or where the file
// system cannot make one, a hidden name beside the record that a terminating signal removes.
// Once complete and on disk it is linked in under a hidden name and renamed over the record's
// name, and the directory is synced, so the record is either the old one or the whole new one,
// and stays so across a power cut. The new file takes over the old record's permission bits (as
// root its owner and group as well); an old record the user may not write is refused, as
// creating over it would be.
//
// Only when the directory refuses new files (EACCES) while the old record is writable is the
// record truncated and written in place: the one case where a failure leaves a partial record.

namespace {

constexpr std::string_view kRecordSuffix = "-zarn.app";
constexpr std::string_view kTemporarySuffix = ".tmp";
// A record is under 1 KB; a small buffer still locates a write failure at a line.
constexpr std::size_t kWriteBufferSize = 128;
// Only a stale file left by an earlier process with the same id can be in the way.
constexpr int kNameAttempts = 100;

// Room for any answer the field type holds, so a long code still reaches the file system whole.
constexpr std::size_t kRecordNameCapacity = 255 + kRecordSuffix.size();
// "." + record name + "." + process id + "." + attempt + ".tmp"
constexpr std::size_t kTemporaryNameCapacity = kRecordNameCapacity + 40;
// "/proc/self/fd/" + descriptor
constexpr std::size_t kDescriptorPathCapacity = 32;

using RecordName = FixedText<kRecordNameCapacity>;
using TemporaryName = FixedText<kTemporaryNameCapacity>;

// A regular file at the record's name, whose protection the new record keeps.
struct OldRecord {
    bool present = false;
    struct stat status {};
};

enum class NewFileKind : std::uint8_t { Unnamed, Named, InPlace };

struct RecordFile {
    NewFileKind kind = NewFileKind::Unnamed;
    // While `named`, temporary_name is in the directory, ours to remove on a failure, and
    // marked for the signal handlers.
    TemporaryName temporary_name;
    bool named = false;
    int descriptor = -1;
    char buffer[kWriteBufferSize];
    std::size_t buffered = 0;
    // The first write failure's code; 0 while every write-out has gone through.
    std::uint8_t write_failure = 0;
};

// Clears away the unfinished file before the run ends; the record itself is untouched, except
// when it is being written in place.
[[noreturn]] void Abandon(RecordFile& file, RecordStep step, int line, int code) {
    if (file.descriptor >= 0) close(file.descriptor);
    if (file.named) {
        unlink(file.temporary_name.text);
        ClearUnfinishedFile();
    }
    EndRecordRun(step, line, code);
}

bool IsLackOfSpace(int code) { return code == ENOSPC || code == EFBIG || code == EDQUOT; }

void WriteOut(RecordFile& file) {
    const std::size_t count = file.buffered;
    file.buffered = 0;
    if (file.write_failure != 0 || count == 0) return;
    ssize_t written;
    do {
        written = write(file.descriptor, file.buffer, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        file.write_failure = IsLackOfSpace(errno) ? kDiskFullCode : static_cast<std::uint8_t>(errno);
    } else if (static_cast<std::size_t>(written) < count) {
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
    // The record belongs in the current directory; a code that names another place is refused.
    if (code.find('/') != std::string_view::npos) EndRecordRun(RecordStep::RefuseName, 0, EINVAL);
    Append(name, code);
    Append(name, kRecordSuffix);
}

// A symbolic link is replaced, not followed, so only a regular file counts as an old record.
OldRecord LookAtOldRecord(const RecordName& record_name) {
    OldRecord old;
    old.present = lstat(record_name.text, &old.status) == 0 && S_ISREG(old.status.st_mode);
    // Creating over a record the user may not write would be refused; replacing it is too.
    if (old.present && faccessat(AT_FDCWD, record_name.text, W_OK, AT_EACCESS) != 0) {
        EndRecordRun(RecordStep::Create, 0, errno);
    }
    return old;
}

void FormTemporaryName(const RecordName& record_name, int attempt, TemporaryName& name) {
    name = {};
    Append(name, ".");
    Append(name, record_name.View());
    Append(name, ".");
    AppendDigits(name, static_cast<unsigned long>(getpid()), 10, 1);
    Append(name, ".");
    AppendDigits(name, static_cast<unsigned long>(attempt), 10, 1);
    Append(name, kTemporarySuffix);
}

// Marked before the call that makes the name, so that no moment is left in which a signal
// would leave it behind.
void MarkNamed(RecordFile& file) {
    file.named = true;
    MarkUnfinishedFile(file.temporary_name.text);
}

void UnmarkNamed(RecordFile& file) {
    const int saved_errno = errno;
    ClearUnfinishedFile();
    file.named = false;
    errno = saved_errno;
}

// An unnamed file is linked in through /proc, which a chroot may lack.
bool UnnamedFileCanBeLinked() { return access("/proc/self/fd", X_OK) == 0; }

bool CreateNamedFile(const RecordName& record_name, mode_t mode, RecordFile& file) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        FormTemporaryName(record_name, attempt, file.temporary_name);
        MarkNamed(file);
        file.descriptor = open(file.temporary_name.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file.descriptor >= 0) return true;
        UnmarkNamed(file);
        if (errno != EEXIST) return false;
    }
    return false;
}

// Where O_TMPFILE fails for any reason (a file system or kernel without it answers EOPNOTSUPP,
// EISDIR or EINVAL; ext4 in a removed directory EPERM), the named file is tried, and its answer
// is the one reported.
bool CreateNewFile(const RecordName& record_name, mode_t mode, RecordFile& file) {
    if (UnnamedFileCanBeLinked()) {
        file.kind = NewFileKind::Unnamed;
        file.descriptor = open(".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
        if (file.descriptor >= 0) return true;
    }
    file.kind = NewFileKind::Named;
    return CreateNamedFile(record_name, mode, file);
}

void CreateRecordFile(const RecordName& record_name, const OldRecord& old, RecordFile& file) {
    // A new record gets what the umask allows, as any file the user makes; a replacement starts
    // private and gets the old record's bits before anything is written into it.
    const mode_t mode = old.present ? 0600 : 0666;
    if (CreateNewFile(record_name, mode, file)) return;
    const int code = errno;
    if (code == EACCES && old.present) {
        file.kind = NewFileKind::InPlace;
        file.descriptor = open(record_name.text, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (file.descriptor >= 0) return;
        EndRecordRun(RecordStep::Create, 0, errno);
    }
    EndRecordRun(RecordStep::Create, 0, code);
}

void GiveOldProtection(const OldRecord& old, RecordFile& file) {
    if (!old.present || file.kind == NewFileKind::InPlace) return;
    mode_t mode = old.status.st_mode & 0777;
    if (geteuid() == 0) {
        if (fchown(file.descriptor, old.status.st_uid, old.status.st_gid) != 0) {
            Abandon(file, RecordStep::Create, 0, errno);
        }
    } else if (fchown(file.descriptor, static_cast<uid_t>(-1), old.status.st_gid) != 0) {
        // Outside the old record's group, its bits would open the record to the user's own group.
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    if (fchmod(file.descriptor, mode) != 0) Abandon(file, RecordStep::Create, 0, errno);
}

// The unnamed file gets a hidden name of its own, which the rename then moves over the record's.
void LinkUnnamedFile(const RecordName& record_name, RecordFile& file) {
    FixedText<kDescriptorPathCapacity> descriptor_path;
    Append(descriptor_path, "/proc/self/fd/");
    AppendDigits(descriptor_path, static_cast<unsigned long>(file.descriptor), 10, 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        FormTemporaryName(record_name, attempt, file.temporary_name);
        MarkNamed(file);
        if (linkat(AT_FDCWD, descriptor_path.text, AT_FDCWD, file.temporary_name.text, AT_SYMLINK_FOLLOW) == 0) return;
        UnmarkNamed(file);
        if (errno != EEXIST) break;
    }
    Abandon(file, RecordStep::PutInPlace, 0, errno);
}

// The rename is only durable once the directory that holds the name is on disk. A drop-box
// directory (write and search, no read) cannot be opened to sync it; then the whole file system
// is synced through the new record's own descriptor, which covers the directory as well.
void SyncCurrentDirectory(int record_handle) {
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 && errno == EACCES) {
        const int code = syncfs(record_handle) == 0 ? 0 : errno;
        if (record_handle >= 0) close(record_handle);
        if (code != 0) EndRecordRun(RecordStep::SyncDirectory, 0, code);
        return;
    }
    if (record_handle >= 0) close(record_handle);
    if (directory < 0) EndRecordRun(RecordStep::SyncDirectory, 0, errno);
    if (fsync(directory) != 0) {
        const int code = errno;
        close(directory);
        EndRecordRun(RecordStep::SyncDirectory, 0, code);
    }
    if (close(directory) != 0) EndRecordRun(RecordStep::SyncDirectory, 0, errno);
}

}  // namespace

void WriteApplicationRecord(const AnswerSet& answers) {
    RecordName record_name;
    FormRecordName(answers, record_name);
    const OldRecord old = LookAtOldRecord(record_name);

    RecordFile file;
    CreateRecordFile(record_name, old, file);
    GiveOldProtection(old, file);

    const int line_count = RunsBoard(answers) ? kRecordLineCount : kRecordLinesWithoutBoard;
    for (int line = 1; line <= line_count; ++line) {
        WriteLine(file, answers, RecordLines[line - 1]);
        CheckWrites(file, line);
    }
    WriteOut(file);
    CheckWrites(file, 0);

    if (fsync(file.descriptor) != 0) Abandon(file, RecordStep::Sync, 0, errno);
    if (file.kind == NewFileKind::Unnamed) LinkUnnamedFile(record_name, file);
    const int descriptor = file.descriptor;
    file.descriptor = -1;
    // A second handle on the new record outlives the close, for syncing the directory later.
    const int record_handle = file.kind == NewFileKind::InPlace ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (close(descriptor) != 0) {
        if (record_handle >= 0) close(record_handle);
        Abandon(file, RecordStep::Close, 0, errno);
    }
    if (file.kind == NewFileKind::InPlace) return;

    // Replaces whatever has the record's name, a symbolic link included, in one step.
    if (std::rename(file.temporary_name.text, record_name.text) != 0) {
        const int code = errno;
        if (record_handle >= 0) close(record_handle);
        Abandon(file, RecordStep::PutInPlace, 0, code);
    }
    UnmarkNamed(file);
    SyncCurrentDirectory(record_handle);
}
