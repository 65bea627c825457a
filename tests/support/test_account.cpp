#include "tests/support/test_account.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/support/process_signal.h"
#include "tests/support/process_table.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Tests run side by side, and all of them edit /etc/passwd and /etc/group: a command that finds
// the files locked by another is tried again.
bool RunAccountCommand(const std::string& command, std::string& output) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        output = RunCommand(command + " 2>&1; echo \"status $?\"");
        if (output.size() >= 9 && output.compare(output.size() - 9, 9, "status 0\n") == 0) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

void RunOrThrow(const std::string& command) {
    std::string output;
    if (!RunAccountCommand(command, output)) throw std::runtime_error(command + ": " + output);
}

// Unique to this process and run, so that tests side by side and a run cut short earlier never
// meet; at most 32 characters, as useradd takes.
std::string UniqueSuffix() {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%d-%04x", static_cast<int>(getpid()),
                  static_cast<unsigned>(std::random_device{}() & 0xffff));
    return suffix;
}

}  // namespace

TestAccount::TestAccount(const std::string& home, const TestAccountOptions& options) : home_(home) {
    const std::string suffix = UniqueSuffix();
    user_ = "zarnapply-" + suffix;
    board_group_ = "zarnboard-" + suffix;
    try {
        Make(options);
    } catch (...) {
        Remove();
        throw;
    }
}

void TestAccount::Make(const TestAccountOptions& options) {
    RunOrThrow("groupadd " + ShellQuote(board_group_));
    group_made_ = true;
    RunOrThrow("useradd -M -U -G " + ShellQuote(board_group_) + " -d " + ShellQuote(home_) + " -s " +
               ShellQuote(options.shell) + " -p '*' " + ShellQuote(user_));
    user_made_ = true;
    if (options.empty_password) RunOrThrow("passwd -q -d " + ShellQuote(user_));
    const passwd* account = getpwnam(user_.c_str());
    const group* board = getgrnam(board_group_.c_str());
    if (account == nullptr || board == nullptr) throw std::runtime_error("the new account is not found");
    uid_ = account->pw_uid;
    user_gid_ = account->pw_gid;
    board_gid_ = board->gr_gid;
    if (options.make_home && (mkdir(home_.c_str(), 0755) != 0 || chown(home_.c_str(), uid_, user_gid_) != 0)) {
        throw std::runtime_error("making the home directory failed: " + home_);
    }
}

TestAccount::~TestAccount() { Remove(); }

// What a test has removed itself already, as a board's page says to, is left.
void TestAccount::Remove() {
    std::string output;
    if (user_made_ && getpwnam(user_.c_str()) != nullptr) {
        EndProcesses();
        if (!RunAccountCommand("userdel " + ShellQuote(user_), output)) std::fprintf(stderr, "%s", output.c_str());
    }
    if (group_made_ && getgrnam(board_group_.c_str()) != nullptr &&
        !RunAccountCommand("groupdel " + ShellQuote(board_group_), output)) {
        std::fprintf(stderr, "%s", output.c_str());
    }
}

void TestAccount::EndProcesses() const {
    if (uid_ == 0) return;  // never found: root's processes are not this account's
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> left = ProcessesOfUser(uid_);
        if (left.empty()) return;
        for (pid_t pid : left) SignalOwnProcess(pid, SIGKILL);
        std::this_thread::sleep_for(20ms);
    }
}

testing::AssertionResult TestAccount::WaitUntilNoProcesses(std::chrono::milliseconds timeout) const {
    return WaitUntil(
        "no process of " + user_ + " left", [&] { return ProcessesOfUser(uid_).empty(); }, timeout, 20ms);
}
