#include "records/records_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "records/archive_plan.h"
#include "records/program_run.h"
#include "records/record_reading.h"
#include "records/records_listing.h"
#include "records/records_scan.h"
#include "system/descriptor.h"

namespace {

constexpr int kFailed = 3;

int Fail(const std::string& message) {
    std::fprintf(stderr, "zarnapp-records: %s\n", Printable(message).c_str());
    return kFailed;
}

std::string SessionOf(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find('/') + 1); }

// The session directories the archive touches, each open and locked, so that no session can
// take them meanwhile; an entry whose session turns out to be locked is one in progress.
class SessionLocks {
public:
    explicit SessionLocks(int records) : records_(records) {}

    // The descriptor of the entry's session directory, locked, or -1 (its session holds it).
    int Lock(const std::string& session) {
        if (const auto held = held_.find(session); held != held_.end()) return held->second->Get();
        auto descriptor = std::make_unique<Descriptor>(
            openat(records_, session.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!descriptor->Valid() || TryLockSession(descriptor->Get()) != 0) return -1;
        const int value = descriptor->Get();
        held_.emplace(session, std::move(descriptor));
        return value;
    }

private:
    int records_;
    std::map<std::string, std::unique_ptr<Descriptor>> held_;
};

std::vector<std::string> ListedMembers(const std::string& listing) {
    std::vector<std::string> members;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '/') line.pop_back();
        members.push_back(line);
    }
    return members;
}

// The archive made and read back: every member there, each the same as its file. Empty, or why not.
std::string MakeArchive(const std::string& directory, const std::string& archive,
                        const std::vector<std::string>& members) {
    const std::string file = "--file=" + archive;
    const std::string within = "--directory=" + directory;
    std::string names;
    for (const std::string& member : members) names += member + '\0';
    // --force-local: a colon in the name is part of it, not a host. --null: the names verbatim.
    if (RunProgram({"tar", "--create", "--auto-compress", "--force-local", file, within, "--no-recursion", "--null",
                    "--files-from=-"},
                   names)
            .status != 0) {
        return "tar could not make the archive";
    }
    const ProgramRun listed = RunProgram({"tar", "--list", "--force-local", "--quoting-style=literal", file}, "");
    if (listed.status != 0) return "the archive cannot be read back";
    if (ListedMembers(listed.output) != members) return "the archive read back does not hold what was put in";
    if (RunProgram({"tar", "--diff", "--force-local", file, within}, "").status != 0) {
        return "the archive read back differs from the files";
    }
    return "";
}

bool SameFile(int directory, const std::string& name, const FileIdentity& identity) {
    struct stat status {};
    if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.inode && status.st_size == identity.size &&
           status.st_ctim.tv_sec == identity.changed_seconds && status.st_ctim.tv_nsec == identity.changed_nanoseconds;
}

}  // namespace

int ArchiveRecords(const std::string& directory, const std::string& archive, bool dry_run) {
    RecordsScan scan = ScanRecordsDirectory(directory);
    if (!scan.problem.empty()) return Fail(directory + ": " + scan.problem);
    std::vector<RecordsEntry>& entries = scan.entries;
    SortOldestFirst(entries);

    const Descriptor records(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!records.Valid()) return Fail(directory + ": " + std::strerror(errno));
    // Only the sessions the plan touches are locked, and only now: a session that has taken its
    // lock since the scan is one in progress after all, and the plan is made again without it.
    SessionLocks locks(records.Get());
    const std::time_t now = std::time(nullptr);
    ArchivePlan plan = PlanArchive(entries, now);
    bool replan = false;
    for (const ArchiveStep& step : plan.steps) {
        RecordsEntry& entry = entries[step.entry];
        const std::string session = step.action == ArchiveAction::kRemove    ? entry.path
                                    : step.action == ArchiveAction::kArchive ? SessionOf(entry.path)
                                                                             : "";
        if (!session.empty() && locks.Lock(session) < 0) {
            entry.state = EntryState::kInProgress;
            replan = true;
        }
    }
    if (replan) plan = PlanArchive(entries, now);

    struct stat existing {};
    if (fstatat(AT_FDCWD, archive.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return Fail(archive + " exists already; it is not overwritten");
    }
    if (dry_run) {
        std::fputs(ArchivePlanText(plan, entries, false).c_str(), stdout);
        if (plan.members.empty()) std::printf("no saved application: no archive would be made\n");
        return 0;
    }

    if (!plan.members.empty()) {
        // Made here, so that an archive that appears meanwhile is not overwritten; only its owner
        // reads it, as it holds applicants' answers.
        const std::string absolute = std::filesystem::absolute(archive).string();
        Descriptor made(open(absolute.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!made.Valid()) return Fail(archive + ": " + std::strerror(errno));
        made.Close();
        if (const std::string problem =
                MakeArchive(std::filesystem::absolute(directory).string(), absolute, plan.members);
            !problem.empty()) {
            unlink(absolute.c_str());
            return Fail(archive + ": " + problem + "; nothing was removed");
        }
    }

    int status = 0;
    std::map<std::string, bool> emptied;
    for (const ArchiveStep& step : plan.steps) {
        const RecordsEntry& entry = entries[step.entry];
        if (step.action == ArchiveAction::kArchive) {
            const std::string session = SessionOf(entry.path);
            const int within = session.empty() ? records.Get() : locks.Lock(session);
            const std::string name = session.empty() ? entry.path : NameOf(entry.path);
            if (!SameFile(within, name, entry.identity)) {
                status = Fail(entry.path + " has changed since it was archived; it is left");
            } else if (unlinkat(within, name.c_str(), 0) != 0) {
                status = Fail(entry.path + ": " + std::strerror(errno));
            } else if (!session.empty()) {
                emptied[session] = true;
            }
        } else if (step.action == ArchiveAction::kRemove) {
            if (unlinkat(records.Get(), entry.path.c_str(), AT_REMOVEDIR) != 0) {
                status = Fail(entry.path + ": " + std::strerror(errno));
            }
        }
    }
    // A session directory goes once its record has, unless something else is left in it.
    for (const auto& [session, removed] : emptied) {
        if (removed && unlinkat(records.Get(), session.c_str(), AT_REMOVEDIR) != 0 && errno != ENOTEMPTY &&
            errno != EEXIST) {
            status = Fail(session + ": " + std::strerror(errno));
        }
    }
    std::fputs(ArchivePlanText(plan, entries, true).c_str(), stdout);
    if (plan.members.empty()) std::printf("no saved application: no archive made\n");
    return status;
}
