#pragma once

// A mount namespace of the test's own, for the processes that enter it: there /etc/ssh is an
// empty directory (a tmpfs) for files that sshd wants where the shipped examples put them, and,
// given an unpacked Debian package, the package's files lie over /usr as if it were installed.
// The rest of the system sees nothing of either. Needs root, and overlayfs for a package.

#include <sys/types.h>

#include <string>

class PrivateMounts {
public:
    // `unpacked_package`, when not empty, is the root the package was unpacked into (dpkg-deb -x).
    explicit PrivateMounts(const std::string& unpacked_package = "");
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    // Empty once the mounts are in place; otherwise why they are not.
    const std::string& Problem() const { return problem_; }
    // The namespace, for setns(2): /proc/PID/ns/mnt.
    std::string Namespace() const;
    // `command`, to be run by a shell, run inside the namespace.
    std::string Inside(const std::string& command) const;
    // The absolute `path` as the namespace sees it, for the test's own file calls.
    std::string Path(const std::string& path) const;

private:
    pid_t holder_ = -1;
    std::string problem_;
};
