/*
 * Walks a records directory and turns what it finds into entries, each with a state and, where it
 * applies, a reason. Names ending like a record are read as files; names that parse as a session
 * start and are directories are locked, listed and searched for records. A failure below the top
 * directory becomes an entry and the scan goes on; only failing to read the top directory itself
 * sets the scan's problem. System calls report through errno, so it has to be read before another
 * call can change it.
 */
#include "records/records_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "records/record_reading.h"
#include "records/utc_time.h"
#include "system/descriptor.h"

namespace {

// Far more than the longest record: anything larger is not one, and is not read whole.
constexpr std::size_t kLargestRead = 4096;

bool NamedLikeRecord(std::string_view name) {
    // The length is compared first, since the subtraction would wrap for a shorter name. The part
    // before the suffix is left for ReadRecord to judge.
    return name.size() >= kRecordNameSuffix.size() &&
           name.substr(name.size() - kRecordNameSuffix.size()) == kRecordNameSuffix;
}

// Uses the change time, not the modification time, because programs can set the latter back at
// will. The archive step compares all five values before it removes a file.
FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_ctim.tv_sec),
            static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

// The names in the directory open as `descriptor`, "." and ".." left out; false when it cannot be read.
bool ListNames(int descriptor, std::vector<std::string>& names) {
    // closedir closes the descriptor it was given, so a duplicate is handed over and the caller's
    // own, which may hold a session's lock, stays open. Both share one read position.
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return false;
    DIR* directory = fdopendir(copy);
    if (directory == nullptr) {
        close(copy);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // Kept across closedir, which may overwrite it; callers turn errno into the problem text.
    const int error = errno;
    closedir(directory);
    errno = error;
    return error == 0;
}

RecordsEntry Unreadable(const std::string& path, int error, std::time_t started) {
    RecordsEntry entry;
    entry.started = started;
    entry.state = EntryState::kUnreadable;
    entry.path = path;
    entry.problem = std::strerror(error);
    return entry;
}

void ScanSession(int records_descriptor, const std::string& name, std::time_t started,
                 std::vector<RecordsEntry>& entries) {
    Descriptor session(openat(records_descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!session.Valid()) return entries.push_back(Unreadable(name, errno, started));
    struct stat status {};
    fstat(session.Get(), &status);
    RecordsEntry session_entry;
    session_entry.path = name;
    session_entry.started = started;
    session_entry.modified = status.st_mtime;
    // The lock is tried before anything is read, so a record still being written by its session is
    // not taken for a broken one. Once taken, it lasts until the descriptor closes on return,
    // covering the listing and the reads.
    if (const int error = TryLockSession(session.Get()); error != 0) {
        if (error != EWOULDBLOCK) return entries.push_back(Unreadable(name, error, started));
        session_entry.state = EntryState::kInProgress;
        return entries.push_back(session_entry);
    }
    std::vector<std::string> names;
    if (!ListNames(session.Get(), names)) return entries.push_back(Unreadable(name, errno, started));
    // readdir gives names in no set order.
    std::sort(names.begin(), names.end());
    bool has_record = false;
    for (const std::string& file_name : names) {
        if (!NamedLikeRecord(file_name)) continue;
        std::string path = name;
        path += '/';
        path += file_name;
        RecordsEntry record = ReadRecordFile(session.Get(), file_name, path);
        // ReadRecordFile put the file's modification time here; the session's own start replaces
        // it.
        record.started = started;
        entries.push_back(std::move(record));
        has_record = true;
    }
    // Even a file that only has a record's name stands for the session, so no abandoned entry is
    // added beside it.
    if (has_record) return;
    session_entry.state = EntryState::kAbandoned;
    // Counts every name, not just records: a session holding a stray file is abandoned but not
    // empty.
    session_entry.empty = names.empty();
    entries.push_back(session_entry);
}

}  // namespace

// An flock lock belongs to the open file, not the process, so a second open of the same directory
// is refused even here. Returns 0 once locked, EWOULDBLOCK when it is held elsewhere.
int TryLockSession(int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

RecordsEntry ReadRecordFile(int directory_descriptor, const std::string& name, const std::string& path) {
    RecordsEntry entry;
    entry.path = path;
    entry.state = EntryState::kNotRecord;
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string_view file_name = std::string_view(name).substr(name.rfind('/') + 1);
    struct stat status {};
    if (fstatat(directory_descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return Unreadable(path, errno, 0);
    }
    entry.started = entry.modified = status.st_mtime;
    if (S_ISLNK(status.st_mode)) {
        entry.problem = "it is a symbolic link";
        return entry;
    }
    if (!S_ISREG(status.st_mode)) {
        entry.problem = "it is not a regular file";
        return entry;
    }
    // Not followed, and a file that has become a FIFO since does not block the read.
    Descriptor file(openat(directory_descriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Replaces the earlier status with that of the file now open, so the second type check and the
    // identity describe what is read, even if the name was given to another file in between.
    if (!file.Valid() || fstat(file.Get(), &status) != 0) return Unreadable(path, errno, entry.started);
    if (!S_ISREG(status.st_mode)) {
        entry.problem = "it is not a regular file";
        return entry;
    }
    // Taken before the bytes, so a write during the read leaves the file differing from its
    // identity.
    entry.identity = IdentityOf(status);
    // One byte over the limit is enough to tell: a file of 4096 bytes is accepted for parsing,
    // while a longer one fills all 4097 and is turned down without reading on.
    std::string bytes(kLargestRead + 1, '\0');
    std::size_t length = 0;
    while (length < bytes.size()) {
        const ssize_t count = read(file.Get(), bytes.data() + length, bytes.size() - length);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return Unreadable(path, errno, entry.started);
        if (count == 0) break;
        length += static_cast<std::size_t>(count);
    }
    if (length > kLargestRead) {
        entry.problem = "it is larger than any record (" + std::to_string(kLargestRead) + " bytes)";
        return entry;
    }
    bytes.resize(length);
    RecordReading reading = ReadRecord(file_name, bytes);
    if (!reading.problem.empty()) {
        entry.problem = reading.problem;
        return entry;
    }
    entry.state = EntryState::kSaved;
    entry.answers = reading.answers;
    return entry;
}

RecordsScan ScanRecordsDirectory(const std::string& directory) {
    RecordsScan scan;
    const Descriptor records(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (!records.Valid() || !ListNames(records.Get(), names)) {
        scan.problem = std::strerror(errno);
        return scan;
    }
    for (const std::string& name : names) {
        // Tested before the session names, so a directory named like a record is reported as not
        // being one. Anything that is neither kind is passed over silently below.
        if (NamedLikeRecord(name)) {
            scan.entries.push_back(ReadRecordFile(records.Get(), name, name));
            continue;
        }
        const std::optional<std::time_t> started = SessionStartTime(name);
        struct stat status {};
        if (!started || fstatat(records.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode)) {
            continue;
        }
        ScanSession(records.Get(), name, *started, scan.entries);
    }
    return scan;
}
