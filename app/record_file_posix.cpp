#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/record_file.h"
#include "system/unfinished_file.h"

// The record is written to a new file that has no name at all (O_TMPFILE), or where the file
// system cannot make one, a hidden name beside the record that a terminating signal removes.
// Once complete and on disk it is linked in under a hidden name and renamed over the record's
// name, and the directory is synced, so the record is either the old one or the whole new one,
// and stays so across a power cut. An old record the user may not write is refused, as creating
// over it would be.
//
// Only when the directory refuses new files (EACCES) while the old record is the user's own,
// writable and no more open than the umask allows is the record written in place, under a lock
// that other saves in place wait for: the one case where a failure leaves a partial record.

namespace {

// Only a stale file left by an earlier process with the same id can be in the way.
constexpr int kNameAttempts = 100;
// "/proc/self/fd/" + descriptor
constexpr std::size_t kDescriptorPathCapacity = 32;

// The signals whose handlers only set a flag and return. A file system that answers a blocked
// call with EINTR when one comes (as FUSE ones that honour interrupts do) would fail the save for
// a resize, so they wait until the save is over. The signals that end the run stay open to it.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};
sigset_t mask_before_save;

// How long a save in place waits for others to let go of the record, and how often it looks; also
// how long a write goes on being interrupted before the save gives up.
constexpr std::chrono::milliseconds kRecordWaitLimit(5000);
constexpr int kLockRetryMilliseconds = 10;

using WaitClock = std::chrono::steady_clock;

bool IsLackOfSpace(int code) { return code == ENOSPC || code == EFBIG || code == EDQUOT; }

// The code a failure reports, which is also the run's exit status: the system's error number,
// except that every lack of room is 101, and that no failure takes a status that means something
// else: EPERM (1) is given as EACCES, the others as EIO.
int ReportedCode(int error) {
    if (IsLackOfSpace(error)) return kDiskFullCode;
    if (error == EPERM) return EACCES;
    return SaysSomethingElse(error) ? EIO : error;
}

RecordFailure Failed(RecordStep step, int code) { return {step, 0, ReportedCode(code)}; }

}  // namespace

// The C library's text, in the C locale the program keeps for messages: plain ASCII. 13 and 5
// stand for themselves, since EPERM is given as EACCES and the rest as EIO.
const char* SystemCodeMeaning(int code) { return std::strerror(code); }

namespace {

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A record may be written in place only where the user would get the same file by making it
// anew: the user's own, and no more open than the umask allows; else the applicant's answers
// would land in a file that someone else controls or can read.
bool MayWriteInPlace(const struct stat& record) {
    return S_ISREG(record.st_mode) && record.st_uid == geteuid() && (record.st_mode & 0777 & CurrentUmask()) == 0;
}

// In a sticky directory only the owner of an entry, or of the directory, may replace it: the
// rename would be refused (EPERM) after the whole record had been written.
bool MayReplaceEntry(const struct stat& entry) {
    if (geteuid() == 0 || entry.st_uid == geteuid()) return true;
    struct stat directory {};
    return stat(".", &directory) != 0 || (directory.st_mode & S_ISVTX) == 0 || directory.st_uid == geteuid();
}

// A break signal waiting behind the held mask, that is not ignored.
bool BreakSignalPending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal_number : kBreakSignals) {
        struct sigaction action {};
        if (sigismember(&pending, signal_number) == 1 && sigaction(signal_number, nullptr, &action) == 0 &&
            action.sa_handler != SIG_IGN) {
            return true;
        }
    }
    return false;
}

// Sleeps `milliseconds`, or less when the terminal (standard input) hangs up: true then.
bool TerminalHangsUpWithin(int milliseconds) {
    const bool watched = isatty(STDIN_FILENO) == 1;
    pollfd terminal{STDIN_FILENO, 0, 0};
    poll(&terminal, watched ? 1 : 0, milliseconds);
    return watched && (terminal.revents & (POLLHUP | POLLERR)) != 0;
}

// Takes the exclusive lock on the record in short tries, so that a break signal or a hang-up ends
// the wait (nothing has been written yet), and a lock held past `wait_end` gives up.
RecordFailure LockInPlace(int descriptor, WaitClock::time_point wait_end) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(descriptor, F_OFD_SETLK, &whole) == 0) return {};
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Failed(RecordStep::kCreate, errno);
        if (BreakSignalPending()) return {RecordStep::kCreate, 0, kBreakCode};
        if (WaitClock::now() >= wait_end) return Failed(RecordStep::kCreate, EAGAIN);
        if (TerminalHangsUpWithin(kLockRetryMilliseconds)) return {RecordStep::kCreate, 0, kBreakCode};
    }
}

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
        if (fstat(descriptor, &made) != 0) return Failed(RecordStep::kCreate, errno);
        mode = made.st_mode & 0777;
    }
    if (geteuid() == 0) {
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0) return Failed(RecordStep::kCreate, errno);
    } else if (fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    if (fchmod(descriptor, mode) != 0) return Failed(RecordStep::kCreate, errno);
    return {};
}

}  // namespace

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
    kind_ = Kind::kNamed;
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
        kind_ = Kind::kUnnamed;
        file_.Reset(open(".", O_WRONLY | O_TMPFILE | O_CLOEXEC, static_cast<mode_t>(mode)));
        if (file_.Valid()) return true;
    }
    return CreateNamedFile(mode);
}

// Whether the open file is still the one the record's name gives: another save may have renamed
// a new record over it, or removed it, while this one waited.
bool RecordFile::StillTheRecord() const {
    struct stat opened {};
    struct stat named {};
    return fstat(file_.Get(), &opened) == 0 && lstat(record_name_, &named) == 0 && opened.st_nlink > 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Saves of the same record in place take turns: each holds an exclusive lock on it from before
// the first byte to after the sync, so the record is always one whole save's. `moved` says that
// the name had gone to another file by the time the lock was held: the save starts again.
RecordFailure RecordFile::OpenInPlace(WaitClock::time_point wait_end, bool& moved) {
    kind_ = Kind::kInPlace;
    moved = false;
    // Not held up by a FIFO put in the record's place meanwhile; it is then refused below.
    file_.Reset(open(record_name_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file_.Valid()) return Failed(RecordStep::kCreate, errno);
    struct stat opened {};
    if (fstat(file_.Get(), &opened) != 0) return Failed(RecordStep::kCreate, errno);
    if (!MayWriteInPlace(opened)) return Failed(RecordStep::kCreate, EACCES);
    if (const RecordFailure failure = LockInPlace(file_.Get(), wait_end)) return failure;
    if (!StillTheRecord()) {
        moved = true;
        file_.Close();
        return {};
    }
    const int flags = fcntl(file_.Get(), F_GETFL);
    if (flags < 0 || fcntl(file_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Failed(RecordStep::kCreate, errno);
    return {};
}

RecordFailure RecordFile::Create(const char* record_name) {
    record_name_ = record_name;
    const WaitClock::time_point wait_end = WaitClock::now() + kRecordWaitLimit;
    for (;;) {
        struct stat entry {};
        const bool entry_present = lstat(record_name, &entry) == 0;
        if (entry_present && !MayReplaceEntry(entry)) return Failed(RecordStep::kCreate, EACCES);
        // A symbolic link is replaced, not followed, so only a regular file counts as an old record.
        const bool old_present = entry_present && S_ISREG(entry.st_mode);
        // Creating over a record the user may not write would be refused; replacing it is too.
        if (old_present && faccessat(AT_FDCWD, record_name, W_OK, AT_EACCESS) != 0) {
            return Failed(RecordStep::kCreate, errno);
        }
        const bool keeps_bits = old_present && (geteuid() == 0 || entry.st_uid == geteuid());
        // A record that keeps the old bits starts private and gets them before anything is written.
        if (CreateNewFile(keeps_bits ? 0600 : 0666)) {
            if (!old_present) return {};
            return GiveProtection(file_.Get(), entry, keeps_bits);
        }
        const int code = errno;
        if (code != EACCES || !old_present) return Failed(RecordStep::kCreate, code);
        bool moved = false;
        const RecordFailure failure = OpenInPlace(wait_end, moved);
        if (!moved) return failure;
        if (WaitClock::now() >= wait_end) return Failed(RecordStep::kCreate, EAGAIN);
    }
}

int RecordFile::Write(const char* bytes, std::size_t count) {
    return WriteWhole(bytes, count, [this](const char* part, std::size_t size) -> WrittenPart {
        // A file system may answer every write with EINTR (a FUSE one can), with the break signals
        // held: a break waiting behind them, or the wait limit, ends the retries, and the save
        // fails as an interrupted call does.
        const WaitClock::time_point retry_end = WaitClock::now() + kRecordWaitLimit;
        ssize_t written = 0;
        while ((written = write(file_.Get(), part, size)) < 0 && errno == EINTR) {
            if (BreakSignalPending() || WaitClock::now() >= retry_end) return {0, ReportedCode(EINTR)};
        }
        if (written < 0) return {0, ReportedCode(errno)};
        written_ += static_cast<unsigned long long>(written);
        return {static_cast<std::size_t>(written), 0};
    });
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
    return Failed(RecordStep::kPutInPlace, errno);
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
        if (!record_handle.Valid() || syncfs(record_handle.Get()) != 0)
            return Failed(RecordStep::kSyncDirectory, errno);
        return {};
    }
    record_handle.Close();
    if (open_code != 0) return Failed(RecordStep::kSyncDirectory, open_code);
    if (fsync(directory.Get()) != 0) return Failed(RecordStep::kSyncDirectory, errno);
    if (const int code = directory.Close(); code != 0) return Failed(RecordStep::kSyncDirectory, code);
    return {};
}

RecordFailure RecordFile::Commit() {
    if (kind_ == Kind::kInPlace && ftruncate(file_.Get(), static_cast<off_t>(written_)) != 0) {
        return Failed(RecordStep::kWrite, errno);
    }
    if (fsync(file_.Get()) != 0) return Failed(RecordStep::kSync, errno);
    // A save that renamed a new record over this one while it was written has the name: this
    // one's answers are in a file no name gives, and the run must not end as saved.
    if (kind_ == Kind::kInPlace && !StillTheRecord()) return Failed(RecordStep::kPutInPlace, EAGAIN);
    if (kind_ == Kind::kUnnamed) {
        if (const RecordFailure failure = LinkUnnamedFile()) return failure;
    }
    // A second handle on the new record outlives the close, for syncing the directory later.
    Descriptor record_handle(kind_ == Kind::kInPlace ? -1 : fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0));
    // Closing the record written in place ends its lock.
    if (const int code = file_.Close(); code != 0) return Failed(RecordStep::kClose, code);
    if (kind_ == Kind::kInPlace) return {};
    // Replaces whatever has the record's name, a symbolic link included, in one step.
    if (std::rename(temporary_name_.text, record_name_) != 0) return Failed(RecordStep::kPutInPlace, errno);
    UnmarkNamed();
    return SyncDirectory(record_handle);
}
