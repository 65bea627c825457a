#pragma once

// A user account made for one test, as a board makes the one its applicants sign in with, and
// the group of the board's operators, the user a member of it. Both are removed at the end, once
// every process of the user has been ended. Needs root.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>

struct TestAccountOptions {
    std::string shell = "/bin/sh";
    // Made here, the user's own; otherwise the test makes it as it needs it.
    bool make_home = true;
    // An empty password (`passwd -d`), which lets anyone sign in; otherwise "*": no password
    // signs in, keys do.
    bool empty_password = false;
};

class TestAccount {
public:
    explicit TestAccount(const std::string& home, const TestAccountOptions& options = {});
    ~TestAccount();
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    const std::string& User() const { return user_; }
    const std::string& BoardGroup() const { return board_group_; }
    const std::string& Home() const { return home_; }
    uid_t Uid() const { return uid_; }
    gid_t UserGid() const { return user_gid_; }
    gid_t BoardGid() const { return board_gid_; }

    // Success once no process runs as the user; a timeout if some still do after Patient(`timeout`).
    testing::AssertionResult WaitUntilNoProcesses(std::chrono::milliseconds timeout) const;

private:
    void Make(const TestAccountOptions& options);
    void Remove();
    void EndProcesses() const;

    std::string user_;
    std::string board_group_;
    std::string home_;
    bool user_made_ = false;
    bool group_made_ = false;
    uid_t uid_ = 0;
    gid_t user_gid_ = 0;
    gid_t board_gid_ = 0;
};
