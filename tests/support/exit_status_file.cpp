#include "tests/support/exit_status_file.h"

#include <thread>

std::string WaitForExitStatus(const TempDirectory& directory, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = ReadFileBytes(directory.File("status"));
        if (status != "<missing>" && !status.empty()) return status.substr(0, status.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<still running>";
}
