#pragma once

// OpenSSH's server on a free port of 127.0.0.1, with a host key and a configuration of its own in
// `directory` (the host's /etc/ssh is never read): public keys only, for the one account it lets
// in, `drop_in` included first, and after it every forwarding allowed, as a host's own
// configuration may allow it. It is stopped at the end with every process it started. Needs root.

#include <sys/types.h>

#include <string>

#include "tests/support/test_account.h"

class LoopbackSshd {
public:
    static constexpr const char* kProgram = "/usr/sbin/sshd";

    // Makes a client key the account accepts, and a known-hosts file for the client.
    LoopbackSshd(const std::string& directory, const TestAccount& account, const std::string& drop_in);
    ~LoopbackSshd();
    LoopbackSshd(const LoopbackSshd&) = delete;
    LoopbackSshd& operator=(const LoopbackSshd&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // What the server has logged so far.
    std::string Log() const;
    // The shell command that signs in with the client key, trusting only this server's host key
    // and reading no configuration: `options` go before the destination, `remote_command` after.
    std::string ClientCommand(const std::string& options, const std::string& remote_command = "") const;

private:
    bool Start();
    void Stop();

    std::string directory_;
    std::string user_;
    std::string log_;
    int port_ = 0;
    pid_t pid_ = -1;
};
