/*
 * Forks a child that makes a mount namespace, mounts the overlay there and then sleeps, since the
 * namespace is reached through that child's /proc entry. The child reports over a pipe, and the
 * constructor waits for the report, so `problem_` is settled before a caller can use Inside.
 */
#include "tests/support/usr_overlay.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/tmux_session.h"

UsrOverlay::UsrOverlay(const std::string& unpacked) {
    // The leftmost layer wins, so the package's files hide those of the same name in /usr.
    const std::string options = "lowerdir=" + unpacked + "/usr:/usr";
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
        // Without MS_PRIVATE the overlay could propagate back to the namespace the child came
        // from.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("overlay", "/usr", "overlay", 0, options.c_str()) != 0) {
            error = errno;
        }
        if (write(ready[1], &error, sizeof error) != static_cast<ssize_t>(sizeof error) || error != 0) _exit(1);
        for (;;) pause();
    }
    // With this copy of the write end closed, a child that dies unreported ends the read instead
    // of blocking it.
    close(ready[1]);
    int error = -1;
    if (holder_ < 0 || read(ready[0], &error, sizeof error) != static_cast<ssize_t>(sizeof error) || error != 0) {
        problem_ = "no overlay of the package on /usr in a mount namespace of its own: " +
                   std::string(error > 0 ? std::strerror(error) : "the process that makes it failed");
    }
    close(ready[0]);
}

UsrOverlay::~UsrOverlay() {
    // kill with -1 would signal every process it may.
    if (holder_ <= 0) return;
    kill(holder_, SIGKILL);
    int status = 0;
    waitpid(holder_, &status, 0);
}

std::string UsrOverlay::Namespace() const { return "/proc/" + std::to_string(holder_) + "/ns/mnt"; }

std::string UsrOverlay::Inside(const std::string& command) const {
    return "nsenter --mount=" + ShellQuote(Namespace()) + " -- sh -c " + ShellQuote(command);
}
