/*
 * Runs a private sshd as a child process for as long as the object lives. The constructor writes
 * the host key and configuration, then calls Start until a server reports that it listens, and
 * only then writes the known-hosts file, which needs the port. The child's output goes to a log
 * file, and that log is how the parent learns that the server is ready. pid_ ties the methods
 * together: it is positive while there is a child to end and reap, and -1 otherwise.
 */
#include "tests/support/loopback_sshd.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback_tcp.h"
#include "tests/support/process_signal.h"
#include "tests/support/process_table.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A file that could not be opened fails here too, since the stream is already in a failed
    // state; the destructor would hide a late write error.
    if (!file.flush()) throw std::runtime_error("writing " + path + " failed");
}

void MakeKey(const std::string& path) {
    // With -q a success prints nothing, so the output is exactly the "0" of echo; anything more is
    // an error message. Input from /dev/null keeps a question about overwriting an existing key
    // from waiting for an answer.
    const std::string output =
        RunCommand("ssh-keygen -q -t ed25519 -N '' -C '' -f " + ShellQuote(path) + " 2>&1 < /dev/null; echo $?");
    if (output != "0\n") throw std::runtime_error("ssh-keygen failed: " + output);
}

}  // namespace

// sshd keeps the first value it reads for most keywords, which is why the order of the
// configuration lines matters.
LoopbackSshd::LoopbackSshd(const std::string& directory, const TestAccount& account, const std::string& drop_in,
                           const std::string& mount_namespace)
    : directory_(directory), user_(account.User()), log_(directory + "/sshd.log"), mount_namespace_(mount_namespace) {
    MakeKey(directory_ + "/host_key");
    // The drop-in comes first, as Debian's sshd_config includes sshd_config.d, and it must hold
    // against what a host's own configuration allows after it.
    const std::string config = "Include " + drop_in + "\n" +
                               "ListenAddress 127.0.0.1\n"
                               "HostKey " +
                               directory_ + "/host_key\n" + "PidFile " + directory_ + "/sshd.pid\n" + "AllowUsers " +
                               user_ + "\n" +
                               "UsePAM no\n"
                               "PasswordAuthentication no\n"
                               "PermitEmptyPasswords no\n"
                               "KbdInteractiveAuthentication no\n"
                               "StrictModes yes\n"
                               "AllowTcpForwarding yes\n"
                               "AllowStreamLocalForwarding yes\n"
                               "AllowAgentForwarding yes\n"
                               "X11Forwarding yes\n"
                               "PermitTunnel yes\n"
                               "AcceptEnv LANG LC_*\n"
                               "Subsystem sftp internal-sftp\n";
    WriteFile(directory_ + "/sshd_config", config);
    // sshd needs the directory of its privilege separation, which the system's service makes.
    mkdir("/run/sshd", 0755);
    // Another process may take the free port before the server does: then another one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!Start()) continue;
        try {
            WriteFile(directory_ + "/known_hosts",
                      "[127.0.0.1]:" + std::to_string(port_) + " " + ReadFileBytes(directory_ + "/host_key.pub"));
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the running
            // server has to be stopped here.
            Stop();
            throw;
        }
        return;
    }
    throw std::runtime_error("sshd did not start:\n" + Log());
}

LoopbackSshd::~LoopbackSshd() { Stop(); }

// Makes one attempt on a newly chosen port. True means that the server listens and pid_ is its
// process; false means that the child is gone, reaped, and pid_ is -1, so the caller can simply
// try again.
bool LoopbackSshd::Start() {
    port_ = FreeLoopbackPort();
    const std::string port = std::to_string(port_);
    const std::string config = directory_ + "/sshd_config";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (!mount_namespace_.empty()) {
            // The namespace is entered before the log and the configuration are opened, so
            // `directory_` must lead to the same files there as it does for the parent, which
            // reads the log from outside.
            const int name_space = open(mount_namespace_.c_str(), O_RDONLY | O_CLOEXEC);
            if (name_space < 0 || setns(name_space, CLONE_NEWNS) != 0) _exit(127);
        }
        const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0 ||
            dup2(log, STDERR_FILENO) < 0) {
            // _exit, not exit: the child is a copy of the test process and must not run its exit
            // handlers or flush its buffers a second time.
            _exit(127);
        }
        // -D keeps sshd in the foreground, so that pid_ stays the server's own process, and -e
        // sends its log to standard error, by now the log file.
        execl(kProgram, kProgram, "-D", "-e", "-f", config.c_str(), "-p", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The port is part of the text, so a line left by an earlier attempt does not match before the
    // child empties the log. The closing full stop keeps port 4000 from matching 40001.
    const std::string listening = "Server listening on 127.0.0.1 port " + port + ".";
    bool ended = false;
    const auto listening_or_ended = [&] {
        if (Log().find(listening) != std::string::npos) return true;
        int status = 0;
        // WNOHANG only looks; once it returns pid_ the child has been reaped, and its number may
        // go to another process.
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        return ended;
    };
    if (WaitUntil("sshd to listen", listening_or_ended, 10s) && !ended) return true;
    if (ended) {
        // Already reaped, so there must be no signal or second wait for this number.
        pid_ = -1;
    } else {
        Stop();
    }
    return false;
}

void LoopbackSshd::Stop() {
    if (pid_ <= 0) return;
    // The server's children (one per connection, and theirs) first, while they can still be found
    // by their parent; then the server.
    for (int round = 0; round < 10; ++round) {
        const std::vector<pid_t> children = DescendantsOf(pid_);
        if (children.empty()) break;
        for (pid_t child : children) SignalOwnProcess(child, SIGKILL);
        std::this_thread::sleep_for(20ms);
    }
    SignalOwnProcess(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string LoopbackSshd::Log() const { return ReadFileBytes(log_); }

// `options` and `remote_command` go in as they stand, so they may hold several words, and the
// caller must quote them for the local shell. BatchMode makes ssh fail where it would otherwise
// ask.
std::string LoopbackSshd::ClientCommand(const std::string& options, const std::string& remote_command) const {
    return "ssh -F /dev/null -o BatchMode=yes -o LogLevel=ERROR -o StrictHostKeyChecking=yes -o "
           "GlobalKnownHostsFile=/dev/null"
           " -o UserKnownHostsFile=" +
           ShellQuote(directory_ + "/known_hosts") + " -p " + std::to_string(port_) + " " + options + " " +
           ShellQuote(user_ + "@127.0.0.1") + (remote_command.empty() ? "" : " " + remote_command);
}
