#pragma once

// What a test runs as a second account must lie where that account can reach it. A build tree
// need not: a clone in root's home or under `mktemp -d` sits in a directory only its owner may
// enter. So the test copies what the account runs into a directory of its own that the account
// may search, and skips, naming the directory in the way, where the account still cannot reach it.

#include <sys/types.h>

#include <string>
#include <vector>

class AccountReach {
public:
    // Copies each of `files` (the program, a script it runs) into `directory`, keeping its mode,
    // and checks that the account `uid` (with group `gid`) may run every copy.
    AccountReach(const std::vector<std::string>& files, const std::string& directory, uid_t uid, gid_t gid);

    // The copy of `files[index]`.
    const std::string& Copy(std::size_t index) const { return copies_.at(index); }
    // Empty where the account reaches every copy; otherwise what stands in the way, for the skip.
    const std::string& Problem() const { return problem_; }

private:
    std::vector<std::string> copies_;
    std::string problem_;
};

// The first directory on the way to `path` that the account `uid` (with group `gid` alone) may not
// search, or `path` itself if it may not run it; empty where it may. Run in a child that becomes
// the account, so the kernel's own permission check decides. Needs root for another account.
std::string FirstClosedTo(const std::string& path, uid_t uid, gid_t gid);
