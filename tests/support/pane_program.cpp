/*
 * Wraps a command in shell steps that record the terminal's settings before and after it, then
 * compares the two records. The shell writes them to its working directory, so that must be the
 * directory later given to the check.
 */
#include "tests/support/pane_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/exit_status_file.h"
#include "tests/support/tmux_session.h"

namespace {

std::string SettingsWithoutSize(const std::string& stty_output) {
    // `stty -a` prints the window size before "line =". Without that text find gives npos, which
    // min turns into the length, so the result is empty instead of substr throwing.
    return stty_output.substr(std::min(stty_output.size(), stty_output.find("line =")));
}

}  // namespace

std::string CommandBetweenSettings(const std::string& command) {
    return "stty -a > stty.before; " + command + "; status=$?; " + SaveTerminalSettings("stty.after") +
           "; echo $status > status; exec sleep 600";
}

std::string ProgramCommand(const std::string& environment) {
    return CommandBetweenSettings(environment + " " + ShellQuote(ZARNAPP_BINARY));
}

void ExpectTerminalRestored(const TempDirectory& directory) {
    const std::string before = ReadFileBytes(directory.File("stty.before"));
    ASSERT_NE(before, "<missing>");
    // Some shells save these after the status a test waited for.
    const std::string after = WaitForFile(directory, "stty.after");
    ASSERT_NE(after, "<missing>");
    EXPECT_EQ(SettingsWithoutSize(after), SettingsWithoutSize(before));
}
