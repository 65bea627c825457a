/*
 * Reads processes from the text files under /proc, one at a time, and builds the searches by
 * parent and by user on that. A list is no snapshot of one instant: processes may start or end
 * while it is made, and one that goes before it is read is left out.
 */
#include "tests/support/process_table.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/temp_directory.h"

std::optional<ProcessEntry> ReadProcess(pid_t pid) {
    const std::string directory = "/proc/" + std::to_string(pid);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::string stat = ReadFileBytes(directory + "/stat");
    // The last parenthesis ends the name even if the name holds some: "7 (a) b) S 1" leaves " S
    // 1".
    const std::size_t after_name = stat.rfind(')');
    const std::string status = ReadFileBytes(directory + "/status");
    const std::size_t uid_line = status.find("\nUid:");
    if (after_name == std::string::npos || uid_line == std::string::npos) return std::nullopt;  // gone meanwhile
    ProcessEntry process;
    process.pid = pid;
    std::istringstream fields(stat.substr(after_name + 1));
    std::string state;
    if (!(fields >> state >> process.parent)) return std::nullopt;
    process.state = state.empty() ? '?' : state[0];
    // Five characters skip the line break and "Uid:"; strtoul then stops after the first number,
    // the real id.
    process.uid = static_cast<uid_t>(std::strtoul(status.c_str() + uid_line + 5, nullptr, 10));
    return process;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return entries;
    while (const dirent* entry = readdir(processes)) {
        // Names that are no number, such as "self", give 0 and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        if (const std::optional<ProcessEntry> process = ReadProcess(pid)) entries.push_back(*process);
    }
    closedir(processes);
    return entries;
}

std::vector<pid_t> DescendantsOf(pid_t ancestor) {
    const std::vector<ProcessEntry> processes = ListProcesses();
    // The vector is both result and queue. If 20 is a child of 10 and 30 of 20, it grows from 10
    // to 10, 20, 30, and the ancestor is dropped at the end. No pid enters twice, so the loop
    // ends.
    std::vector<pid_t> found{ancestor};
    for (std::size_t next = 0; next < found.size(); ++next) {
        for (const ProcessEntry& process : processes) {
            if (process.parent == found[next] && std::find(found.begin(), found.end(), process.pid) == found.end()) {
                found.push_back(process.pid);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

std::vector<pid_t> ProcessesOfUser(uid_t uid) {
    std::vector<pid_t> found;
    for (const ProcessEntry& process : ListProcesses()) {
        if (process.uid == uid && process.state != 'Z') found.push_back(process.pid);
    }
    return found;
}

bool ProcessRuns(pid_t pid) {
    const std::optional<ProcessEntry> process = ReadProcess(pid);
    return process && process->state != 'Z';
}

long CurrentSystemCall(pid_t pid) {
    const std::string text = ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall");
    // Text such as "running", or "-1" for a process blocked outside a system call, does not start
    // with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
    return std::atol(text.c_str());
}

std::vector<std::string> DescriptorPaths(pid_t pid) {
    std::vector<std::string> paths;
    const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(directory.c_str());
    if (descriptors == nullptr) return paths;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] != '.') paths.push_back(directory + "/" + entry->d_name);
    }
    closedir(descriptors);
    return paths;
}
