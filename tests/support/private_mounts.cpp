/*
 * Forks a child that enters a new mount namespace, mounts there and sleeps, which keeps the
 * namespace alive. The parent learns the outcome through a pipe. The paths handed out go through
 * the child's pid, so they hold until the destructor kills it.
 */
#include "tests/support/private_mounts.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/process_signal.h"
#include "tests/support/tmux_session.h"

PrivateMounts::PrivateMounts(const std::string& unpacked_package) {
    // The leftmost layer wins, so package files hide those of the real /usr. With no upper layer
    // the merged tree is read-only.
    const std::string overlay = "lowerdir=" + unpacked_package + "/usr:/usr";
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        problem_ = "pipe failed";
        return;
    }
    holder_ = fork();
    if (holder_ == 0) {
        // A process that holds the namespace until it is killed; it reports the errno of the
        // first step that failed, or 0.
        int error = 0;
        // Propagation is turned off first, or the new mounts could spread to the rest of the
        // system.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/etc/ssh", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0 ||
            (!unpacked_package.empty() && mount("overlay", "/usr", "overlay", 0, overlay.c_str()) != 0)) {
            error = errno;
        }
        if (write(ready[1], &error, sizeof error) != static_cast<ssize_t>(sizeof error) || error != 0) _exit(1);
        for (;;) pause();
    }
    // With this end closed, a child that dies unreported makes the read return 0 instead of
    // blocking.
    close(ready[1]);
    int error = -1;
    if (holder_ < 0 || read(ready[0], &error, sizeof error) != static_cast<ssize_t>(sizeof error) || error != 0) {
        problem_ = "no mount namespace of its own with a fresh /etc/ssh and the package over /usr: " +
                   std::string(error > 0 ? std::strerror(error) : "the process that makes it failed");
    }
    close(ready[0]);
}

PrivateMounts::~PrivateMounts() {
    if (holder_ <= 0) return;
    SignalOwnProcess(holder_, SIGKILL);
    int status = 0;
    waitpid(holder_, &status, 0);
}

std::string PrivateMounts::Namespace() const { return "/proc/" + std::to_string(holder_) + "/ns/mnt"; }

std::string PrivateMounts::Inside(const std::string& command) const {
    return "nsenter --mount=" + ShellQuote(Namespace()) + " -- sh -c " + ShellQuote(command);
}

std::string PrivateMounts::Path(const std::string& path) const {
    return "/proc/" + std::to_string(holder_) + "/root" + path;
}
