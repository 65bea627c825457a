// The tmux driver the terminal tests share: it must leave nothing behind on the machine.

#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/process_table.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wait_until.h"

namespace {

TEST(TmuxSession, LeavesNoServerSocketOrDirectoryBehind) {
    TempDirectory directory;
    struct Case {
        const char* what;
        const char* command;
    };
    // One whose command runs on, and one whose command has ended (the pane stays open).
    for (const Case& session : {Case{"running", "sleep 30"}, Case{"ended", "true"}}) {
        SCOPED_TRACE(session.what);
        std::string socket;
        std::optional<pid_t> server;
        {
            TmuxSession tmux(session.command, directory.Path());
            socket = tmux.SocketPath();
            server = tmux.ServerPid();
            ASSERT_TRUE(server) << "the tmux server is not found";
            ASSERT_TRUE(ProcessRuns(*server));
        }
        struct stat status;
        EXPECT_NE(lstat(socket.c_str(), &status), 0) << socket;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
        EXPECT_TRUE(WaitUntil(
            "the tmux server to end", [&] { return !ProcessRuns(*server); }, std::chrono::seconds(5)));
    }
}

}  // namespace
