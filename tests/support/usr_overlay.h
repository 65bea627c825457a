#pragma once

// An unpacked Debian package laid over /usr in a mount namespace of its own, so that the
// processes that enter the namespace find the package's files where an installed package puts
// them, while the rest of the system sees nothing of it. Needs root and overlayfs.

#include <sys/types.h>

#include <string>

class UsrOverlay {
public:
    // `unpacked` is the root the package was unpacked into (dpkg-deb -x).
    explicit UsrOverlay(const std::string& unpacked);
    ~UsrOverlay();
    UsrOverlay(const UsrOverlay&) = delete;
    UsrOverlay& operator=(const UsrOverlay&) = delete;

    // Empty once the overlay is in place; otherwise why it is not.
    const std::string& problem() const { return problem_; }
    // The namespace, for setns(2): /proc/PID/ns/mnt.
    std::string Namespace() const;
    // `command`, to be run by a shell, run inside the namespace.
    std::string Inside(const std::string& command) const;

private:
    pid_t holder_ = -1;
    std::string problem_;
};
