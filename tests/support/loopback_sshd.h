#pragma once

// OpenSSH's server on a free port of 127.0.0.1, with a host key and a configuration of its own in
// `directory` (the host's /etc/ssh is never read): for the one account it lets in, `drop_in`
// included first, and after it no passwords, every forwarding allowed and sftp served inside the
// server, as a host's own configuration may have them. With `mount_namespace` (a
// /proc/PID/ns/mnt), the server runs in that mount namespace. It is stopped at the end with
// every process it started. Needs root.

#include <sys/types.h>

#include <string>

#include "tests/support/test_account.h"

class LoopbackSshd {
public:
    static constexpr const char* kProgram = "/usr/sbin/sshd";

    // Makes a known-hosts file for the client.
    LoopbackSshd(const std::string& directory, const TestAccount& account, const std::string& drop_in,
                 const std::string& mount_namespace = "");
    ~LoopbackSshd();
    LoopbackSshd(const LoopbackSshd&) = delete;
    LoopbackSshd& operator=(const LoopbackSshd&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // What the server has logged so far.
    std::string Log() const;
    // The shell command that signs in, asking for no password, trusting only this server's host
    // key and reading no configuration: `options` go before the destination, `remote_command`
    // after.
    std::string ClientCommand(const std::string& options, const std::string& remote_command = "") const;

private:
    bool Start();
    void Stop();

    std::string directory_;
    std::string user_;
    std::string log_;
    std::string mount_namespace_;
    int port_ = 0;
    pid_t pid_ = -1;
};
