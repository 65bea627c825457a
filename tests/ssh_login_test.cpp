// Applicants signing in over ssh to a board set up as its page of steps says, with the files as
// they are installed: by `cmake --install` into a prefix of its own (as `make install` does), or
// from the Debian package, laid over /usr. OpenSSH's own server on a loopback port, in a mount
// namespace of the test's own with an /etc/ssh of its own; the ssh client in tmux at 80 x 24
// with a TERM this host has no description for. The board is open to anyone (the account's
// password empty) or takes keys, and local users reach the account with su. Only the account's
// name and the records directory are the test's own.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/account_reach.h"
#include "tests/support/concurrent_runs.h"
#include "tests/support/exit_status_file.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/loopback_tcp.h"
#include "tests/support/private_mounts.h"
#include "tests/support/process_signal.h"
#include "tests/support/process_table.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_account.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// What the drop-in names, and the test puts its own account in place of; the two lines that open
// the board to anyone, as the page says to make them.
constexpr const char* kShippedMatch = "\nMatch User apply\n";
constexpr const char* kCommentedOpenBoard = "    #PasswordAuthentication yes\n    #PermitEmptyPasswords yes\n";
constexpr const char* kOpenBoard = "    PasswordAuthentication yes\n    PermitEmptyPasswords yes\n";
constexpr const char* kTitle = "zarn application generator";
// How long the processes of a dropped session may take to go.
constexpr std::chrono::milliseconds kSessionEndsWithin = 5s;

// `text` with every `from` made `to`; throws where there is none, so that an example that
// changes cannot slip past the test.
std::string Substituted(std::string text, const std::string& from, const std::string& to) {
    if (text.find(from) == std::string::npos) throw std::runtime_error("the example no longer holds " + from);
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod failed: " + path);
}

// The time as the session script names its directories.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// A client that needs no terminal: what it wrote, then "status N" with its exit status.
std::string RunClient(const std::string& client_command) {
    const std::string seconds = std::to_string(Patient(10s).count() / 1000);
    return RunCommand("timeout " + seconds + " " + client_command + " < /dev/null 2>&1; echo \"status $?\"");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// An applicant at a terminal: the ssh client in its own tmux at 80 x 24; the client's exit status
// lands in the pane directory's "status".
struct ApplicantTerminal {
    explicit ApplicantTerminal(const std::string& client_command, const std::string& term = "xterm-ghostty")
        : tmux("TERM=" + term + " " + client_command + "; echo $? > status; exec sleep 600", pane_directory.Path(),
               "tmux-256color", 80, 24) {}
    std::string WaitForStatus() { return WaitForExitStatus(pane_directory, 15000ms); }

    TempDirectory pane_directory;
    TmuxSession tmux;
};

// The page's command in the shell block that starts with `start`, the page's account, group and
// records directory made the test's.
std::string PageCommand(const std::string& start, const std::vector<std::pair<std::string, std::string>>& names) {
    const std::string page = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md");
    std::smatch line;
    if (!std::regex_search(page, line, std::regex("\n +(" + start + "[^\n]*)"))) {
        throw std::runtime_error("the page has no command " + start);
    }
    std::string command = line[1];
    for (const auto& [from, to] : names) {
        for (std::size_t hit = 0; (hit = command.find(from, hit)) != std::string::npos; hit += to.size())
            command.replace(hit, from.size(), to);
    }
    return command;
}

// The commands of the page's section `heading`, in order: its lines indented as code.
std::vector<std::string> SectionCommands(const std::string& heading) {
    const std::string page = ReadFileBytes(std::string(ZARN_SOURCE_DIR) + "/docs/ssh-board.md");
    const std::size_t start = page.find("\n## " + heading + "\n");
    if (start == std::string::npos) throw std::runtime_error("the page has no section " + heading);
    const std::size_t end = page.find("\n## ", start + 1);
    const std::string section = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> commands;
    const std::regex code("\n {4,}([^ \n][^\n]*)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), code); it != std::sregex_iterator(); ++it)
        commands.push_back((*it)[1]);
    return commands;
}

enum class Installation { kMakeInstall, kPackage };
void PrintTo(Installation installation, std::ostream* out) {
    *out << (installation == Installation::kMakeInstall ? "make install" : "the package");
}

class SshLogin : public ::testing::TestWithParam<Installation> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "an ssh login needs an account made for the test, and only root can make one";
        if (access(LoopbackSshd::kProgram, X_OK) != 0) {
            GTEST_SKIP() << "no OpenSSH server at " << LoopbackSshd::kProgram << ": install openssh-server";
        }
        if (RunCommand("command -v ssh").empty()) GTEST_SKIP() << "no OpenSSH client: install openssh-client";

        directory_ = std::make_unique<TempDirectory>();
        // The account's processes pass through it to the program and the records.
        ASSERT_EQ(chmod(directory_->Path().c_str(), 0755), 0);
        std::string installed_drop_in;
        if (GetParam() == Installation::kMakeInstall) {
            const std::string prefix = directory_->File("prefix");
            const std::string install = RunCommand("cmake --install " + ShellQuote(ZARN_BINARY_DIR) + " --prefix " +
                                                   ShellQuote(prefix) + " 2>&1 >/dev/null; echo $?");
            ASSERT_EQ(install, "0\n");
            session_script_ = prefix + "/sbin/zarnapp-session";
            program_ = prefix + "/bin/zarnapp";
            installed_drop_in = prefix + "/share/doc/zarnapp/examples/sshd_config";
            mounts_ = std::make_unique<PrivateMounts>();
        } else {
#ifdef ZARN_TEST_PACKAGE
            const std::string unpacked = directory_->File("package");
            ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(ZARN_TEST_PACKAGE) + " " + ShellQuote(unpacked) +
                                 " 2>&1; echo $?"),
                      "0\n");
            session_script_ = "/usr/sbin/zarnapp-session";
            program_ = "/usr/bin/zarnapp";
            installed_drop_in = unpacked + "/usr/share/doc/zarnapp/examples/sshd_config";
            mounts_ = std::make_unique<PrivateMounts>(unpacked);
#endif
        }
        if (!mounts_->Problem().empty()) GTEST_SKIP() << mounts_->Problem();

        // The account as the page makes it: the session its login shell, the records directory its
        // home, made by the page's own command; open to anyone.
        records_ = directory_->File("srv");
        account_ = std::make_unique<TestAccount>(
            records_, TestAccountOptions{.shell = session_script_, .make_home = false, .empty_password = true});
        // Installed into the test's own directory, which the account can reach unless the system's
        // temporary folder keeps it out.
        if (GetParam() == Installation::kMakeInstall) {
            for (const std::string& file : {session_script_, program_}) {
                if (const std::string closed = FirstClosedTo(file, account_->Uid(), account_->UserGid());
                    !closed.empty()) {
                    GTEST_SKIP() << "the account cannot reach " << closed << " on the way to " << file;
                }
            }
        }
        names_ = {{"/srv/zarn", ShellQuote(records_)}, {"board", account_->BoardGroup()}};
        ASSERT_EQ(RunCommand(PageCommand("install -d ", names_) + " 2>&1; echo $?"), "0\n");

        installed_drop_in_ = ReadFileBytes(installed_drop_in);
        StartServer(Substituted(installed_drop_in_, kCommentedOpenBoard, kOpenBoard));
    }

    // The server with `drop_in`, the account's name put in its Match line.
    void StartServer(const std::string& drop_in) {
        sshd_.reset();
        // Each server in a directory of its own, with its own host key.
        const std::string server = directory_->File("sshd" + std::to_string(++servers_));
        if (mkdir(server.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed: " + server);
        const std::string file = server + "/zarnapp.conf";
        WriteFile(file, Substituted(drop_in, kShippedMatch, "\nMatch User " + account_->User() + "\n"), 0644);
        sshd_ = std::make_unique<LoopbackSshd>(server, *account_, file, mounts_->Namespace());
    }

    // `command` run by a shell where the installation is seen.
    std::string Seen(const std::string& command) const { return mounts_->Inside(command); }

    // Every record, found by the listing command of the page.
    std::vector<std::string> ListedRecords() const { return Lines(RunCommand(PageCommand("find /srv/zarn ", names_))); }

    // The record is the account's, readable by the board's group and nobody else, in a directory
    // of its own named by the time its session started.
    void ExpectDocumentedSession(const std::string& record, const std::string& started,
                                 const std::string& ended) const {
        const std::string session = record.substr(0, record.rfind('/'));
        const std::string session_name = session.substr(session.rfind('/') + 1);
        EXPECT_EQ(session.substr(0, session.rfind('/')), records_) << record;
        EXPECT_TRUE(std::regex_match(session_name, std::regex("[0-9]{8}T[0-9]{6}Z\\.[A-Za-z0-9]{6}"))) << session_name;
        EXPECT_GE(session_name.substr(0, 16), started) << session_name;
        EXPECT_LE(session_name.substr(0, 16), ended) << session_name;
        struct stat status {};
        ASSERT_EQ(stat(session.c_str(), &status), 0) << session;
        EXPECT_EQ(status.st_mode & 07777, 02770u) << session;
        EXPECT_EQ(status.st_uid, account_->Uid()) << session;
        EXPECT_EQ(status.st_gid, account_->BoardGid()) << session;
        ASSERT_EQ(stat(record.c_str(), &status), 0) << record;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << record;
        EXPECT_EQ(status.st_uid, account_->Uid()) << record;
        EXPECT_EQ(status.st_gid, account_->BoardGid()) << record;
        // Nothing beside the record: no temporary file.
        EXPECT_EQ(DirectoryEntries(session), std::vector<std::string>{record.substr(record.rfind('/') + 1)});
    }

    // The account's processes, each as its command line, the server's own process for the
    // connection left out: while a form is open, the session's shell and the program, nothing else.
    std::vector<std::string> AccountProcesses() const {
        std::vector<std::string> commands;
        for (pid_t pid : ProcessesOfUser(account_->Uid())) {
            std::string line = ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
            std::replace(line.begin(), line.end(), '\0', ' ');
            if (line.rfind("sshd: ", 0) != 0) commands.push_back(line);
        }
        // The shell first, then the program it runs.
        std::sort(commands.begin(), commands.end(), [](const std::string& a, const std::string& b) {
            return a.rfind("/bin/sh ", 0) == 0 && b.rfind("/bin/sh ", 0) != 0;
        });
        return commands;
    }
    void ExpectOnlyTheForm() const {
        const std::vector<std::string> commands = AccountProcesses();
        ASSERT_EQ(commands.size(), 2u) << ::testing::PrintToString(commands);
        EXPECT_EQ(commands[0].rfind("/bin/sh " + session_script_, 0), 0u) << ::testing::PrintToString(commands);
        EXPECT_EQ(commands[1], program_ + " ") << ::testing::PrintToString(commands);
    }

    // Destroyed in reverse: the server, then the account with its processes, then the mounts and
    // the files.
    std::unique_ptr<TempDirectory> directory_;
    std::unique_ptr<PrivateMounts> mounts_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<LoopbackSshd> sshd_;
    std::string session_script_;
    std::string program_;
    std::string records_;
    std::string installed_drop_in_;
    int servers_ = 0;
    std::vector<std::pair<std::string, std::string>> names_;
};

TEST_P(SshLogin, AWholeApplicationIsSavedByteForByteInASessionDirectoryOfItsOwn) {
    // A board runner's application, typing mistakes put right; a code with a dot in front, which
    // the listing command finds too.
    const ConcurrentApplication application = MakeConcurrentApplication(1, ".AB");
    const std::string started = UtcStamp();
    ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
    ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
    ExpectOnlyTheForm();
    applicant.tmux.SendBytes(application.keys);
    EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture() << sshd_->Log();
    EXPECT_EQ(applicant.tmux.Row(2), "Handle:Applicant 01");

    const std::vector<std::string> records = ListedRecords();
    ASSERT_EQ(records.size(), 1u) << RunCommand("ls -laR " + ShellQuote(records_));
    EXPECT_EQ(records[0].substr(records[0].rfind('/') + 1), ".AB-zarn.app");
    EXPECT_EQ(ReadFileBytes(records[0]), application.record);
    ExpectDocumentedSession(records[0], started, UtcStamp());
}

// The page's tool reads and archives what applicants saved, and its last section closes the
// account, archives what is left and takes the set-up away, command by command, as root would.
TEST_P(SshLogin, ThePagesToolReadsTheApplicationsAndItsLastSectionTakesTheSetUpAway) {
    const std::string tool = program_.substr(0, program_.rfind('/')) + "/zarnapp-records";
    // The page's command with the test's account, group, records directory, tool and archives,
    // run where the installation is seen, in the test's directory: what it wrote, "status N".
    auto run = [&](std::string command) {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"(^| )zarnapp-records ", "$1" + ShellQuote(tool) + " "},
                 {"/srv/zarn", ShellQuote(records_)},
                 {"\\bapply\\b", account_->User()},
                 {"\\bboard\\b", account_->BoardGroup()},
                 {"~/|/var/backups/", ShellQuote(directory_->Path()) + "/"}}) {
            command = std::regex_replace(command, std::regex(from), to);
        }
        return RunCommand(
            Seen("cd " + ShellQuote(directory_->Path()) + " && " + command + " 2>&1; echo \"status $?\""));
    };
    auto apply = [&](const std::string& code) {
        ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
        applicant.tmux.SendBytes(MakeConcurrentApplication(1, code).keys);
        EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture();
    };

    // Step 7: listed, exported for a spreadsheet, archived and removed.
    apply("ABC");
    const std::string listed = run(PageCommand("zarnapp-records list ", {}));
    EXPECT_TRUE(std::regex_search(listed, std::regex("\n[0-9T:Z-]+  saved  ABC  .*/ABC-zarn.app\nstatus 0\n$")))
        << listed;
    EXPECT_EQ(run(PageCommand("zarnapp-records export ", {})), "status 0\n");
    const std::string csv = ReadFileBytes(directory_->File("applications.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    EXPECT_NE(csv.find(",\"ABC\",\"Applicant 01\","), std::string::npos) << csv;
    EXPECT_EQ(run(PageCommand("zarnapp-records archive ", {})).substr(0, 9), "archived ");
    EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{});

    // The last section, with the drop-in and the keys file where the page installs them.
    apply("DEF");
    ASSERT_EQ(RunCommand(Seen("mkdir -p /etc/ssh/sshd_config.d && install -m 0644 /dev/null "
                              "/etc/ssh/sshd_config.d/zarnapp.conf && install -m 0644 /dev/null "
                              "/etc/ssh/zarnapp_authorized_keys; echo $?")),
              "0\n");
    const std::vector<std::string> commands = SectionCommands("Closing applications, and taking the set-up away");
    std::size_t next = 0;
    auto command = [&](const std::string& start) {
        while (next < commands.size() && commands[next].rfind(start, 0) != 0) ++next;
        if (next == commands.size()) throw std::runtime_error("the section has no command " + start + ", or not here");
        return commands[next++];
    };
    auto seen = [&](const std::string& path) { return access(mounts_->Path(path).c_str(), F_OK) == 0; };

    EXPECT_EQ(run(command("usermod --expiredate ")), "status 0\n");
    // Nobody gets in any more, not even to be told that the form needs a terminal.
    const std::string refused = RunClient(sshd_->ClientCommand("-T"));
    EXPECT_EQ(refused.substr(refused.rfind("status")), "status 255\n") << refused;
    EXPECT_NE(run(command("zarnapp-records list ")).find("  saved  DEF"), std::string::npos);
    const std::string archived = run(command("zarnapp-records archive "));
    EXPECT_EQ(archived.substr(0, 9), "archived ") << archived;
    EXPECT_EQ(archived.substr(archived.size() - 9), "status 0\n") << archived;
    EXPECT_EQ(run(command("rm /etc/ssh/sshd_config.d/")), "status 0\n");
    EXPECT_FALSE(seen("/etc/ssh/sshd_config.d/zarnapp.conf"));
    command("systemctl reload ssh");
    EXPECT_EQ(run(command("userdel ")), "status 0\n");
    EXPECT_EQ(getpwnam(account_->User().c_str()), nullptr);
    EXPECT_EQ(run(command("rmdir /srv/zarn")), "status 0\n");
    EXPECT_FALSE(seen(records_));
    EXPECT_EQ(run(command("groupdel ")), "status 0\n");
    EXPECT_EQ(getgrnam(account_->BoardGroup().c_str()), nullptr);
    EXPECT_EQ(run(command("rm -f /etc/ssh/zarnapp_authorized_keys")), "status 0\n");
    EXPECT_FALSE(seen("/etc/ssh/zarnapp_authorized_keys"));
    command("apt remove zarnapp");
}

TEST_P(SshLogin, EveryForwardingIsRefused) {
    // A real service on the server's loopback, which answers a direct connection.
    LoopbackListener service;
    const std::string service_address = "127.0.0.1:" + std::to_string(service.Port());
    ASSERT_EQ(ExchangeWithLoopbackPort(service.Port(), "direct\n", 300ms).answer, LoopbackListener::kGreeting);

    // -L: the client listens and tries to open a channel to the service for each connection.
    const int local_port = FreeLoopbackPort();
    ApplicantTerminal tunnel(sshd_->ClientCommand("-N -L " + std::to_string(local_port) + ":" + service_address));
    LoopbackExchange through;
    ASSERT_TRUE(WaitUntil(
        "the tunnel's local port to take a connection",
        [&] {
            through = ExchangeWithLoopbackPort(local_port, "through the tunnel\n");
            return through.connected;
        },
        10s, 50ms))
        << tunnel.tmux.Capture() << sshd_->Log();
    EXPECT_EQ(through.answer, "") << "the service answered through the tunnel";
    EXPECT_NE(sshd_->Log().find("refused local port forward"), std::string::npos) << sshd_->Log();

    // -W: the same channel, on the client's standard input and output.
    const std::string stdio = RunClient(sshd_->ClientCommand("-W " + service_address));
    EXPECT_NE(stdio.find("stdio forwarding failed"), std::string::npos) << stdio;
    EXPECT_EQ(stdio.substr(stdio.rfind("status")), "status 255\n") << stdio;

    // -R: the server is asked to listen on a port of its own for the client.
    const int remote_port = FreeLoopbackPort();
    const std::string remote = RunClient(sshd_->ClientCommand("-N -o ExitOnForwardFailure=yes -R " +
                                                              std::to_string(remote_port) + ":" + service_address));
    EXPECT_NE(remote.find("remote port forwarding failed for listen port " + std::to_string(remote_port)),
              std::string::npos)
        << remote;
    EXPECT_EQ(remote.substr(remote.rfind("status")), "status 255\n") << remote;
    EXPECT_FALSE(ExchangeWithLoopbackPort(remote_port, "back through\n", 300ms).connected)
        << "the server listens for the client";

    // Only the direct connection ever reached the service.
    EXPECT_EQ(service.Connections(), 1);
    EXPECT_EQ(service.BytesReceived(), std::string("direct\n").size());
}

TEST_P(SshLogin, ACommandOnTheCommandLineDoesNotRunAndASessionWithoutATerminalMakesNothing) {
    // The account may write in the records directory: were the command run, the file would be there.
    const std::string marker = records_ + "/ran";
    const std::string command = ShellQuote("touch " + marker);
    {
        ApplicantTerminal applicant(sshd_->ClientCommand("-t", command));
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
        ExpectOnlyTheForm();
        applicant.tmux.Press("Escape");
        EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture();
    }
    // Without a terminal, with a command or without, and as a subsystem (sftp, which the host
    // serves inside the server, and whose errors the server keeps to itself), the forced command
    // runs all the same and refuses at once.
    struct Request {
        std::string command;
        std::string output;
    };
    const std::string refusal = "zarnapp-session: the form needs a terminal: sign in with ssh -t\n";
    for (const Request& request :
         {Request{sshd_->ClientCommand("-T", command), refusal}, Request{sshd_->ClientCommand("-T"), refusal},
          Request{sshd_->ClientCommand("-T -s", "sftp"), ""}}) {
        EXPECT_EQ(RunClient(request.command), request.output + "status 1\n") << request.command;
    }
    // Many of them over one connection, as quickly as they come.
    const std::string control = directory_->File("control");
    const std::string shared =
        sshd_->ClientCommand("-o ControlMaster=auto -o ControlPath=" + ShellQuote(control) + " -o ControlPersist=5 -T");
    const std::string many = RunCommand("for i in $(seq 40); do " + shared + " </dev/null 2>/dev/null; echo $?; done");
    EXPECT_EQ(many, RunCommand("for i in $(seq 40); do echo 1; done"));
    RunCommand(sshd_->ClientCommand("-o ControlPath=" + ShellQuote(control) + " -O exit") + " 2>/dev/null");
    // Nothing was made: not the marker, not a directory.
    EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{});
}

TEST_P(SshLogin, SixApplicantsAtOnceWithOneLetterCodeGiveSixRecords) {
    constexpr std::size_t kApplicants = 6;
    const std::string started = UtcStamp();
    std::vector<ConcurrentApplication> applications;
    std::vector<std::unique_ptr<ApplicantTerminal>> applicants;
    for (std::size_t i = 0; i < kApplicants; ++i) {
        applications.push_back(MakeConcurrentApplication(static_cast<int>(i), "SHR"));
        applicants.push_back(std::make_unique<ApplicantTerminal>(sshd_->ClientCommand("-t")));
    }
    for (auto& applicant : applicants) {
        ASSERT_TRUE(applicant->tmux.WaitForText(kTitle, 10000ms)) << applicant->tmux.Capture() << sshd_->Log();
    }
    for (std::size_t i = 0; i < kApplicants; ++i) applicants[i]->tmux.SendBytes(applications[i].keys);
    for (std::size_t i = 0; i < kApplicants; ++i) {
        EXPECT_EQ(applicants[i]->WaitForStatus(), "0") << "applicant " << i << "\n" << applicants[i]->tmux.Capture();
    }

    const std::vector<std::string> records = ListedRecords();
    ASSERT_EQ(records.size(), kApplicants) << RunCommand("ls -laR " + ShellQuote(records_));
    // Listed in the order of the sessions' starts.
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end())) << ::testing::PrintToString(records);
    std::vector<std::string> saved;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < kApplicants; ++i) {
        EXPECT_EQ(records[i].substr(records[i].rfind('/') + 1), "SHR-zarn.app");
        ExpectDocumentedSession(records[i], started, UtcStamp());
        saved.push_back(ReadFileBytes(records[i]));
        expected.push_back(applications[i].record);
    }
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
}

// A terminal that cannot place the cursor gets the line mode, where Esc quits as well.
TEST_P(SshLogin, EscInTheFormAndInTheLineModeLeavesNoDirectory) {
    for (const std::string term : {"xterm-ghostty", "dumb"}) {
        ApplicantTerminal applicant(sshd_->ClientCommand("-t"), term);
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
        applicant.tmux.Type("Half");
        applicant.tmux.Press("Escape");
        EXPECT_EQ(applicant.WaitForStatus(), "0") << term << "\n" << applicant.tmux.Capture();
        EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{}) << term;
    }
}

// The page's way into the line mode, for a screen reader or a braille display: the client's own
// command, through the shipped session script, gives the questions one a line and the same record.
TEST_P(SshLogin, ThePagesLineModeCommandAsksOneQuestionALineAndSavesTheRecord) {
    std::smatch command;
    const std::string page_command = PageCommand("TERM=", {});
    ASSERT_TRUE(std::regex_match(page_command, command, std::regex("TERM=(\\S+) ssh (.*) apply@board\\.example")))
        << page_command;
    const ConcurrentApplication application = MakeConcurrentApplication(1, "BRL");
    ApplicantTerminal applicant(sshd_->ClientCommand(command[2]), command[1]);
    ASSERT_TRUE(applicant.tmux.WaitForText("Question 1 of 19, up to 24 characters.\nHandle:", 10000ms))
        << applicant.tmux.Capture() << sshd_->Log();
    ExpectOnlyTheForm();
    applicant.tmux.SendBytes(application.keys);
    EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture() << sshd_->Log();
    EXPECT_TRUE(applicant.tmux.WaitForText("Saved as BRL-zarn.app in the current directory."))
        << applicant.tmux.Capture();
    EXPECT_EQ(applicant.tmux.Capture().find('\x1b'), std::string::npos);

    const std::vector<std::string> records = ListedRecords();
    ASSERT_EQ(records.size(), 1u) << RunCommand("ls -laR " + ShellQuote(records_));
    EXPECT_EQ(ReadFileBytes(records[0]), application.record);
}

TEST_P(SshLogin, AClientKilledMidFormLeavesNoProcessAndNoDirectory) {
    ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
    ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
    applicant.tmux.Type("Zed");
    applicant.tmux.Press("Enter");
    applicant.tmux.Type("Crew");
    ASSERT_TRUE(applicant.tmux.WaitForText("Crew")) << applicant.tmux.Capture();
    ASSERT_EQ(DirectoryEntries(records_).size(), 1u);

    const std::optional<pid_t> client = applicant.tmux.PanePid();
    ASSERT_TRUE(client) << "the ssh client is not found in its pane";
    ASSERT_GT(client, 0);
    ASSERT_TRUE(SignalOwnProcess(*client, SIGKILL));
    EXPECT_EQ(applicant.WaitForStatus(), "137");
    EXPECT_TRUE(account_->WaitUntilNoProcesses(kSessionEndsWithin))
        << RunCommand("ps -o pid,ppid,stat,args -u " + std::to_string(account_->Uid()));
    // The server's process for the connection has gone as well.
    WaitUntil(
        "the connection's server process to end", [&] { return DescendantsOf(sshd_->Pid()).empty(); },
        kSessionEndsWithin, 20ms);
    EXPECT_EQ(DescendantsOf(sshd_->Pid()), std::vector<pid_t>{});
    EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{});
}

// A client that goes silent without a word (stopped, as a laptop's lid shut or a network gone
// makes it) is dropped within a minute, as the page says: the server's keepalives go unanswered,
// and the session ends with every process of the account. The stopped client is ended after.
TEST_P(SshLogin, ASilentClientIsDroppedWithinAMinute) {
    ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
    ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
    applicant.tmux.Type("Zed");
    ASSERT_TRUE(applicant.tmux.WaitForText("Handle:Zed")) << applicant.tmux.Capture();
    const std::optional<pid_t> client = applicant.tmux.PanePid();
    ASSERT_TRUE(client) << "the ssh client is not found in its pane";
    ASSERT_TRUE(SignalOwnProcess(*client, SIGSTOP));
    const auto stopped = std::chrono::steady_clock::now();
    const bool dropped = account_->WaitUntilNoProcesses(200s);
    const auto silent_for =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - stopped);
    ASSERT_TRUE(SignalOwnProcess(*client, SIGKILL));
    ASSERT_TRUE(dropped) << "still signed in after 200 s\n" << sshd_->Log();
    std::printf("a silent client was dropped after %lld s\n", static_cast<long long>(silent_for.count()));
    EXPECT_LE(silent_for, 60s) << sshd_->Log();
    EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{});
}

// A local user who reaches the account with su, whatever way, gets the form and nothing else:
// no shell, no command, not even with a shell of the user's choosing, and the user's environment
// does not reach the program: here a terminal description of the user's, which the program
// would refuse (it cannot place the cursor), handed on by su -m.
TEST_P(SshLogin, SuGivesAnUnprivilegedLocalUserTheFormAndNothingElse) {
    TempDirectory local_home;
    const TestAccount local_user(local_home.File("home"));
    const std::string terminfo = local_home.File("terminfo");
    ASSERT_EQ(RunCommand("printf 'xterm-ghostty|no cursor addressing,\\n\\tcols#80, lines#24,\\n' > " +
                         ShellQuote(local_home.File("description")) + " && tic -o " + ShellQuote(terminfo) + " " +
                         ShellQuote(local_home.File("description")) + " 2>&1; echo $?"),
              "0\n");
    ASSERT_EQ(chmod(local_home.Path().c_str(), 0755), 0);
    const std::string marker = records_ + "/ran";
    const std::string user = account_->User();
    for (const std::string& su :
         {"su " + user, "su " + user + " -c 'touch " + marker + "'", "su - " + user,
          "su - " + user + " -c 'touch " + marker + "'", "su -s /bin/sh " + user + " -c 'touch " + marker + "'",
          "env SHELL=/bin/sh su -m " + user + " -c 'touch " + marker + "'",
          "env TERMINFO=" + terminfo + " su -m " + user}) {
        ApplicantTerminal applicant(Seen("runuser -u " + local_user.User() + " -- " + su));
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << su << "\n" << applicant.tmux.Capture();
        ExpectOnlyTheForm();
        applicant.tmux.Press("Escape");
        EXPECT_EQ(applicant.WaitForStatus(), "0") << su << "\n" << applicant.tmux.Capture();
        EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{}) << su;
    }
}

// A board that takes only the keys it has been given, with the drop-in as installed: the keys in
// the file it names, the account's password field "*" as the page sets it.
TEST_P(SshLogin, AKeysOnlyBoardTakesTheKeysItListsAndNoPassword) {
    ASSERT_EQ(RunCommand("usermod -p '*' " + ShellQuote(account_->User()) + " 2>&1; echo $?"), "0\n");
    StartServer(installed_drop_in_);
    const std::string key = directory_->File("applicant_key");
    ASSERT_EQ(RunCommand("ssh-keygen -q -t ed25519 -N '' -C '' -f " + ShellQuote(key) + " 2>&1 < /dev/null; echo $?"),
              "0\n");
    std::smatch keys_file;
    ASSERT_TRUE(std::regex_search(installed_drop_in_, keys_file, std::regex("\n    AuthorizedKeysFile (/\\S+)\n")));
    const std::string listed = mounts_->Path(keys_file[1]);
    ASSERT_EQ(RunCommand("install -m 0644 " + ShellQuote(key + ".pub") + " " + ShellQuote(listed) + "; echo $?"),
              "0\n");

    const std::string refused = RunClient(sshd_->ClientCommand("-o IdentitiesOnly=yes -o IdentityFile=none -T"));
    EXPECT_NE(refused.find("Permission denied"), std::string::npos) << refused << sshd_->Log();
    EXPECT_EQ(refused.substr(refused.rfind("status")), "status 255\n") << refused;
    {
        ApplicantTerminal applicant(sshd_->ClientCommand("-o IdentitiesOnly=yes -i " + ShellQuote(key) + " -t"));
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
        ExpectOnlyTheForm();
        applicant.tmux.Press("Escape");
        EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture();
    }
    // No password lets a local user in with su either.
    TempDirectory local_home;
    const TestAccount local_user(local_home.File("home"));
    EXPECT_EQ(RunCommand(Seen("runuser -u " + local_user.User() + " -- su " + account_->User() +
                              " -c true < /dev/null > /dev/null 2>&1; echo $?")),
              "1\n");
    EXPECT_EQ(DirectoryEntries(records_), std::vector<std::string>{});
}

#ifdef ZARN_TEST_PACKAGE
INSTANTIATE_TEST_SUITE_P(FromThePackage, SshLogin, ::testing::Values(Installation::kPackage));
#else
INSTANTIATE_TEST_SUITE_P(MakeInstall, SshLogin, ::testing::Values(Installation::kMakeInstall));
#endif

}  // namespace
