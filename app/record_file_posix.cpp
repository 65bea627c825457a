#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "app/record_file.h"
#include "console/unfinished_file.h"

// The record is written to a new file that has no name at all (O_TMPFILE), or where the file
// system cannot make one, a hidden name beside the record that a terminating signal removes.
// Once complete and on disk it is linked in under a hidden name and renamed over the record's
// name, and the directory is synced, so the record is either the old one or the whole new one,
// and stays so across a power cut. An old record the user may not write is refused, as creating
// over it would be.
//
// Only when the directory refuses new files (EACCES) while the old record is writable is the
// record written in place, under a lock that other saves in place wait for: the one case where a
// failure leaves a partial record.

namespace {

// Only a stale file left by an earlier process with the same id can be in the way.
constexpr int kNameAttempts = 100;
// "/proc/self/fd/" + descriptor
constexpr std::size_t kDescriptorPathCapacity = 32;

// The signals whose handlers only set a flag and return. A file system that answers a blocked
// call with EINTR when one comes (as FUSE ones that honour interrupts do) would fail the save for
// a resize, so they wait until the save is over. The signals that end the run stay open to it.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
sigset_t mask_before_save;

RecordFailure Failed(RecordStep step, int code) { return {step, 0, code}; }

bool IsLackOfSpace(int code) { return code == ENOSPC || code == EFBIG || code == EDQUOT; }

// An unnamed file is linked in through /proc, which a chroot may lack.
bool UnnamedFileCanBeLinked() { return access("/proc/self/fd", X_OK) == 0; }

// The mode a replacement gets: the old record's bits when they are the user's own choice (or
// root's to keep), else the bits the umask gave the new file, as a record made anew would have.
// An ordinary user outside the old record's group gets the record without the group's bits,
// rather than opened to the user's own group.
RecordFailure GiveProtection(int descriptor, const struct stat& old, bool keeps_bits) {
    mode_t mode = old.st_mode & 0777;
    if (!keeps_bits) {
        struct stat made;
        if (fstat(descriptor, &made) != 0) return Failed(RecordStep::Create, errno);
        mode = made.st_mode & 0777;
    }
    if (geteuid() == 0) {
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0) return Failed(RecordStep::Create, errno);
    } else if (fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    if (fchmod(descriptor, mode) != 0) return Failed(RecordStep::Create, errno);
    return {};
}

}  // namespace

Descriptor::~Descriptor() { Close(); }

void Descriptor::Reset(int value) {
    Close();
    value_ = value;
}

// Never retried: after EINTR the descriptor is gone all the same, and may already be reused.
int Descriptor::Close() {
    if (value_ < 0) return 0;
    const int closing = value_;
    value_ = -1;
    return close(closing) == 0 || errno == EINTR ? 0 : errno;
}

RecordFile::RecordFile() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kHeldSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &mask_before_save);
}

// Clears away the unfinished file; the record itself is untouched, except when it is being
// written in place. A temporary file that could not be removed stays marked, so that a signal
// ending the run while the failure is reported still tries.
RecordFile::~RecordFile() {
    file_.Close();
    if (named_ && (unlink(temporary_name_.text) == 0 || errno == ENOENT)) UnmarkNamed();
    sigprocmask(SIG_SETMASK, &mask_before_save, nullptr);
}

void RecordFile::FormTemporaryName(int attempt) {
    temporary_name_ = FormTemporaryRecordName(record_name_, static_cast<unsigned long>(getpid()), attempt);
}

// Marked before the call that makes the name, so that no moment is left in which a signal
// would leave it behind.
void RecordFile::MarkNamed() {
    named_ = true;
    MarkUnfinishedFile(temporary_name_.text);
}

void RecordFile::UnmarkNamed() {
    const int saved_errno = errno;
    ClearUnfinishedFile();
    named_ = false;
    errno = saved_errno;
}

bool RecordFile::CreateNamedFile(unsigned mode) {
    kind_ = Kind::Named;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        FormTemporaryName(attempt);
        MarkNamed();
        file_.Reset(open(temporary_name_.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
        if (file_.Valid()) return true;
        UnmarkNamed();
        if (errno != EEXIST) return false;
    }
    return false;
}

// Where O_TMPFILE fails for any reason (a file system or kernel without it answers EOPNOTSUPP,
// EISDIR or EINVAL; ext4 in a removed directory EPERM), the named file is tried, and its answer
// is the one reported.
bool RecordFile::CreateNewFile(unsigned mode) {
    if (UnnamedFileCanBeLinked()) {
        kind_ = Kind::Unnamed;
        file_.Reset(open(".", O_WRONLY | O_TMPFILE | O_CLOEXEC, static_cast<mode_t>(mode)));
        if (file_.Valid()) return true;
    }
    return CreateNamedFile(mode);
}

// Saves of the same record in place take turns: each holds an exclusive lock on it from before
// the first byte to after the sync, so the record is always one whole save's.
RecordFailure RecordFile::OpenInPlace() {
    kind_ = Kind::InPlace;
    file_.Reset(open(record_name_, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file_.Valid()) return Failed(RecordStep::Create, errno);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(file_.Get(), F_OFD_SETLKW, &whole) != 0) return Failed(RecordStep::Create, errno);
    return {};
}

RecordFailure RecordFile::Create(const char* record_name) {
    record_name_ = record_name;
    // A symbolic link is replaced, not followed, so only a regular file counts as an old record.
    struct stat old {};
    const bool old_present = lstat(record_name, &old) == 0 && S_ISREG(old.st_mode);
    // Creating over a record the user may not write would be refused; replacing it is too.
    if (old_present && faccessat(AT_FDCWD, record_name, W_OK, AT_EACCESS) != 0) {
        return Failed(RecordStep::Create, errno);
    }
    const bool keeps_bits = old_present && (geteuid() == 0 || old.st_uid == geteuid());
    // A record that keeps the old bits starts private and gets them before anything is written.
    if (!CreateNewFile(keeps_bits ? 0600 : 0666)) {
        const int code = errno;
        if (code == EACCES && old_present) return OpenInPlace();
        return Failed(RecordStep::Create, code);
    }
    if (!old_present) return {};
    return GiveProtection(file_.Get(), old, keeps_bits);
}

int RecordFile::Write(const char* bytes, std::size_t count) {
    ssize_t written;
    do {
        written = write(file_.Get(), bytes, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) return IsLackOfSpace(errno) ? kDiskFullCode : errno;
    written_ += static_cast<unsigned long long>(written);
    return static_cast<std::size_t>(written) < count ? kDiskFullCode : 0;
}

// The unnamed file gets a hidden name of its own, which the rename then moves over the record's.
RecordFailure RecordFile::LinkUnnamedFile() {
    FixedText<kDescriptorPathCapacity> descriptor_path;
    Append(descriptor_path, "/proc/self/fd/");
    AppendDigits(descriptor_path, static_cast<unsigned long>(file_.Get()), 10, 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        FormTemporaryName(attempt);
        MarkNamed();
        if (linkat(AT_FDCWD, descriptor_path.text, AT_FDCWD, temporary_name_.text, AT_SYMLINK_FOLLOW) == 0) return {};
        UnmarkNamed();
        if (errno != EEXIST) break;
    }
    return Failed(RecordStep::PutInPlace, errno);
}

// The rename is only durable once the directory that holds the name is on disk. A drop-box
// directory (write and search, no read) cannot be opened to sync it; then the whole file system
// is synced through a handle on the new record, which covers the directory as well.
RecordFailure RecordFile::SyncDirectory(Descriptor& record_handle) {
    Descriptor directory(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int open_code = directory.Valid() ? 0 : errno;
    if (open_code == EACCES) {
        // With no descriptor to spare for a second handle before the close, the record is
        // opened again, by the name it now has.
        if (!record_handle.Valid()) {
            record_handle.Reset(open(record_name_, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        }
        if (!record_handle.Valid() || syncfs(record_handle.Get()) != 0) return Failed(RecordStep::SyncDirectory, errno);
        return {};
    }
    record_handle.Close();
    if (open_code != 0) return Failed(RecordStep::SyncDirectory, open_code);
    if (fsync(directory.Get()) != 0) return Failed(RecordStep::SyncDirectory, errno);
    if (const int code = directory.Close(); code != 0) return Failed(RecordStep::SyncDirectory, code);
    return {};
}

RecordFailure RecordFile::Commit() {
    if (kind_ == Kind::InPlace && ftruncate(file_.Get(), static_cast<off_t>(written_)) != 0) {
        return Failed(RecordStep::Write, errno);
    }
    if (fsync(file_.Get()) != 0) return Failed(RecordStep::Sync, errno);
    if (kind_ == Kind::Unnamed) {
        if (const RecordFailure failure = LinkUnnamedFile()) return failure;
    }
    // A second handle on the new record outlives the close, for syncing the directory later.
    Descriptor record_handle(kind_ == Kind::InPlace ? -1 : fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
    // Closing the record written in place ends its lock.
    if (const int code = file_.Close(); code != 0) return Failed(RecordStep::Close, code);
    if (kind_ == Kind::InPlace) return {};
    // Replaces whatever has the record's name, a symbolic link included, in one step.
    if (std::rename(temporary_name_.text, record_name_) != 0) return Failed(RecordStep::PutInPlace, errno);
    UnmarkNamed();
    return SyncDirectory(record_handle);
}
