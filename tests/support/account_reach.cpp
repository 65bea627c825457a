/*
 * Copies the files one at a time and tests each copy as the given account before going on to the
 * next. The constructor stops at the first failure and leaves the reason in problem_, so copies_
 * can then be shorter than the list of files. FirstClosedTo tests in a forked child whose standard
 * output is the answer: nothing printed means the path is open.
 */
#include "tests/support/account_reach.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

AccountReach::AccountReach(const std::vector<std::string>& files, const std::string& directory, uid_t uid, gid_t gid) {
    for (const std::string& file : files) {
        // Only the file name is kept, so two files of the same name would share one copy.
        const fs::path copy = fs::path(directory) / fs::path(file).filename();
        std::error_code error;
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
        if (error) {
            problem_ = "cannot copy " + file + " to " + copy.string() + ": " + error.message();
            return;
        }
        copies_.push_back(copy.string());
        if (const std::string closed = FirstClosedTo(copy.string(), uid, gid); !closed.empty()) {
            problem_ = "the account " + std::to_string(uid) + " cannot reach " + closed;
            problem_ += " on the way to " + copy.string() + ", the copy of " + file;
            return;
        }
    }
}

std::string FirstClosedTo(const std::string& path, uid_t uid, gid_t gid) {
    const ChildOutcome outcome = RunInChild([&] {
        const bool another = uid != geteuid();
        // The user ID goes last: once root is given up, the groups can no longer be changed.
        if (another && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            std::printf("%s (the account could not be taken on)", path.c_str());
            return;
        }
        fs::path way;
        // For /tmp/a/prog this tests /, /tmp and /tmp/a in turn.
        for (const fs::path& part : fs::path(path).parent_path()) {
            way /= part;
            if (access(way.c_str(), X_OK) != 0) {
                std::printf("%s", way.c_str());
                return;
            }
        }
        if (access(path.c_str(), X_OK) != 0) std::printf("%s", path.c_str());
    });
    if (!outcome.exited || outcome.exit_status != 0) return path + " (the check did not run)";
    return outcome.output;
}
