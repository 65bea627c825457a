/*
 * Polls a directory for files that a pane's shell writes, and builds the command that makes such a
 * file appear in one step.
 */
#include "tests/support/exit_status_file.h"

#include "tests/support/wait_until.h"

std::string WaitForExitStatus(const TempDirectory& directory, std::chrono::milliseconds timeout) {
    std::string status;
    const bool ended = static_cast<bool>(WaitUntil(
        "the exit status",
        [&] {
            status = ReadFileBytes(directory.File("status"));
            // The shell creates the file before the status is written, so an empty one means not
            // yet.
            return status != "<missing>" && !status.empty();
        },
        timeout));
    return ended ? status.substr(0, status.find('\n'))
                 : "<still running: no exit status within " + std::to_string(Patient(timeout).count()) + " ms>";
}

std::string WaitForFile(const TempDirectory& directory, const std::string& name, std::chrono::milliseconds timeout) {
    std::string content;
    WaitUntil(
        name, [&] { return (content = ReadFileBytes(directory.File(name))) != "<missing>"; }, timeout);
    return content;
}

std::string SaveTerminalSettings(const std::string& name) {
    // If stty fails, `&&` keeps the file from appearing.
    return "stty -a > " + name + ".part && mv " + name + ".part " + name;
}
