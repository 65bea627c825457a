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

std::string WaitForFile(const TempDirectory& directory, const std::string& name, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string content = ReadFileBytes(directory.File(name));
        if (content != "<missing>" || std::chrono::steady_clock::now() >= deadline) return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string SaveTerminalSettings(const std::string& name) {
    return "stty -a > " + name + ".part && mv " + name + ".part " + name;
}
