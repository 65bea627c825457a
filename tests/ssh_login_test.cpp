// Applicants signing in over ssh to a board set up with the shipped drop-in and session script:
// OpenSSH's own server on a loopback port, the ssh client in tmux at 80 x 24 with a TERM this host
// has no description for. The examples are used as shipped, only the records directory, the
// account and the paths of the programs put in.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/concurrent_runs.h"
#include "tests/support/exit_status_file.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/loopback_tcp.h"
#include "tests/support/process_table.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_account.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

const std::string kExamples = std::string(ZARN_SOURCE_DIR) + "/docs/examples/";
// What the examples name, and the test puts its own in place of.
constexpr const char* kShippedRecordsDirectory = "/srv/zarn";
constexpr const char* kShippedProgram = "/usr/bin/zarnapp";
constexpr const char* kShippedSessionScript = "/usr/local/sbin/zarnapp-session";
constexpr const char* kShippedMatch = "\nMatch User apply\n";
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
    return RunCommand("timeout 10 " + client_command + " < /dev/null 2>&1; echo \"status $?\"");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// An applicant at a terminal: the ssh client in its own tmux at 80 x 24; the client's exit status
// lands in the pane directory's "status".
struct ApplicantTerminal {
    explicit ApplicantTerminal(const std::string& client_command)
        : tmux("TERM=xterm-ghostty " + client_command + "; echo $? > status; exec sleep 600", pane_directory.path(),
               "tmux-256color", 80, 24) {}
    std::string WaitForStatus() { return WaitForExitStatus(pane_directory, 15000ms); }

    TempDirectory pane_directory;
    TmuxSession tmux;
};

class SshLogin : public ::testing::Test {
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
        ASSERT_EQ(chmod(directory_->path().c_str(), 0755), 0);
        account_ = std::make_unique<TestAccount>(directory_->File("home"));

        // As the drop-in's comments set it up: the board's group, setgid, 2770.
        records_ = directory_->File("srv");
        ASSERT_EQ(mkdir(records_.c_str(), 0700), 0);
        ASSERT_EQ(chown(records_.c_str(), 0, account_->board_gid()), 0);
        ASSERT_EQ(chmod(records_.c_str(), 02770), 0);

        const std::string bin = directory_->File("bin");
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        const std::string program = bin + "/zarnapp";
        std::filesystem::copy_file(ZARNAPP_BINARY, program);
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        const std::string session_script = bin + "/zarnapp-session";
        WriteFile(
            session_script,
            Substituted(Substituted(ReadFileBytes(kExamples + "zarnapp-session"), kShippedRecordsDirectory, records_),
                        kShippedProgram, program),
            0755);
        drop_in_ = ReadFileBytes(kExamples + "sshd_config");
        const std::string drop_in = directory_->File("zarnapp.conf");
        WriteFile(drop_in,
                  Substituted(Substituted(drop_in_, kShippedMatch, "\nMatch User " + account_->user() + "\n"),
                              kShippedSessionScript, session_script),
                  0644);
        sshd_ = std::make_unique<LoopbackSshd>(directory_->path(), *account_, drop_in);
    }

    // Every record, found by the listing command the drop-in documents.
    std::vector<std::string> ListedRecords() const {
        std::smatch listing;
        if (!std::regex_search(drop_in_, listing, std::regex("#\\s+(find /srv/zarn [^\n]*)"))) {
            ADD_FAILURE() << "the drop-in documents no listing command";
            return {};
        }
        return Lines(RunCommand(Substituted(listing[1], kShippedRecordsDirectory, ShellQuote(records_))));
    }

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
        EXPECT_EQ(status.st_uid, account_->uid()) << session;
        EXPECT_EQ(status.st_gid, account_->board_gid()) << session;
        ASSERT_EQ(stat(record.c_str(), &status), 0) << record;
        EXPECT_EQ(status.st_mode & 07777, 0640u) << record;
        EXPECT_EQ(status.st_uid, account_->uid()) << record;
        EXPECT_EQ(status.st_gid, account_->board_gid()) << record;
        // Nothing beside the record: no temporary file.
        EXPECT_EQ(DirectoryEntries(session), std::vector<std::string>{record.substr(record.rfind('/') + 1)});
    }

    // Destroyed in reverse: the server, then the account with its processes, then the files.
    std::unique_ptr<TempDirectory> directory_;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<LoopbackSshd> sshd_;
    std::string records_;
    std::string drop_in_;
};

TEST_F(SshLogin, AWholeApplicationIsSavedByteForByteInASessionDirectoryOfItsOwn) {
    // A board runner's application, typing mistakes put right; a code with a dot in front, which
    // the listing command finds too.
    const ConcurrentApplication application = MakeConcurrentApplication(1, ".AB");
    const std::string started = UtcStamp();
    ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
    ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
    applicant.tmux.SendBytes(application.keys);
    EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture() << sshd_->Log();
    EXPECT_EQ(applicant.tmux.Row(2), "Handle:Applicant 01");

    const std::vector<std::string> records = ListedRecords();
    ASSERT_EQ(records.size(), 1u) << RunCommand("ls -laR " + ShellQuote(records_));
    EXPECT_EQ(records[0].substr(records[0].rfind('/') + 1), ".AB-zarn.app");
    EXPECT_EQ(ReadFileBytes(records[0]), application.record);
    ExpectDocumentedSession(records[0], started, UtcStamp());
}

TEST_F(SshLogin, EveryForwardingIsRefused) {
    // A real service on the server's loopback, which answers a direct connection.
    LoopbackListener service;
    const std::string service_address = "127.0.0.1:" + std::to_string(service.port());
    ASSERT_EQ(ExchangeWithLoopbackPort(service.port(), "direct\n", 300ms).answer, LoopbackListener::kGreeting);

    // -L: the client listens and tries to open a channel to the service for each connection.
    const int local_port = FreeLoopbackPort();
    ApplicantTerminal tunnel(sshd_->ClientCommand("-N -L " + std::to_string(local_port) + ":" + service_address));
    LoopbackExchange through;
    for (int attempt = 0; attempt < 200 && !through.connected; ++attempt) {
        std::this_thread::sleep_for(50ms);
        through = ExchangeWithLoopbackPort(local_port, "through the tunnel\n");
    }
    ASSERT_TRUE(through.connected) << tunnel.tmux.Capture() << sshd_->Log();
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
    EXPECT_EQ(service.connections(), 1);
    EXPECT_EQ(service.bytes_received(), std::string("direct\n").size());
}

TEST_F(SshLogin, ACommandOnTheCommandLineDoesNotRun) {
    // The account may write in the records directory: were the command run, the file would be there.
    const std::string marker = records_ + "/ran";
    const std::string command = ShellQuote("touch " + marker);
    {
        ApplicantTerminal applicant(sshd_->ClientCommand("-t", command));
        ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
        applicant.tmux.Press("Escape");
        EXPECT_EQ(applicant.WaitForStatus(), "0") << applicant.tmux.Capture();
    }
    // Without a terminal, and as a subsystem (whose errors the server keeps to itself), the
    // forced command runs all the same, and the program refuses to start.
    struct Request {
        std::string command;
        std::string output;
    };
    for (const Request& request :
         {Request{sshd_->ClientCommand("-T", command), "zarnapp: standard input and output must be a terminal\n"},
          Request{sshd_->ClientCommand("-T -s", "sftp"), ""}}) {
        EXPECT_EQ(RunClient(request.command), request.output + "status 1\n") << request.command;
    }
    EXPECT_EQ(ReadFileBytes(marker), "<missing>");
    // One session directory for each of the three, each empty.
    const std::vector<std::string> sessions = DirectoryEntries(records_);
    EXPECT_EQ(sessions.size(), 3u);
    for (const std::string& session : sessions) {
        EXPECT_EQ(DirectoryEntries(records_ + "/" + session), std::vector<std::string>{}) << session;
    }
}

TEST_F(SshLogin, SixApplicantsAtOnceWithOneLetterCodeGiveSixRecords) {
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

TEST_F(SshLogin, AClientKilledMidFormLeavesNoProcessAndNoRecord) {
    ApplicantTerminal applicant(sshd_->ClientCommand("-t"));
    ASSERT_TRUE(applicant.tmux.WaitForText(kTitle, 10000ms)) << applicant.tmux.Capture() << sshd_->Log();
    applicant.tmux.Type("Zed");
    applicant.tmux.Press("Enter");
    applicant.tmux.Type("Crew");
    ASSERT_TRUE(applicant.tmux.WaitForText("Crew")) << applicant.tmux.Capture();
    ASSERT_FALSE(ProcessesOfUser(account_->uid()).empty());

    const pid_t client = applicant.tmux.PanePid();
    ASSERT_GT(client, 0);
    ASSERT_EQ(kill(client, SIGKILL), 0);
    EXPECT_EQ(applicant.WaitForStatus(), "137");
    EXPECT_TRUE(account_->WaitUntilNoProcesses(kSessionEndsWithin))
        << RunCommand("ps -o pid,ppid,stat,args -u " + std::to_string(account_->uid()));
    // The server's process for the connection has gone as well.
    WaitUntil([&] { return DescendantsOf(sshd_->pid()).empty(); }, kSessionEndsWithin, 20ms);
    EXPECT_EQ(DescendantsOf(sshd_->pid()), std::vector<pid_t>{});

    EXPECT_EQ(ListedRecords(), std::vector<std::string>{});
    const std::vector<std::string> sessions = DirectoryEntries(records_);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(DirectoryEntries(records_ + "/" + sessions[0]), std::vector<std::string>{});
}

}  // namespace
