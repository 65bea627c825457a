#pragma once

// The processes running now, read from /proc: for tests that must find a program's children or
// make sure that no process of a user is left.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    uid_t uid = 0;     // real user id
    char state = '?';  // as /proc gives it: 'Z' for a zombie, ended but not yet waited for
};

// One process as /proc shows it now, if it is there.
std::optional<ProcessEntry> ReadProcess(pid_t pid);
std::vector<ProcessEntry> ListProcesses();
// Every process below `ancestor`: its children, theirs, and so on.
std::vector<pid_t> DescendantsOf(pid_t ancestor);
// The processes of `uid` that have not ended (zombies left out).
std::vector<pid_t> ProcessesOfUser(uid_t uid);
// Whether `pid` is a process that has not ended.
bool ProcessRuns(pid_t pid);
// The system call `pid` is in (or stopped at the entry of), or -1 while it runs in user space.
long CurrentSystemCall(pid_t pid);
// A name for each open descriptor of `pid`, "/proc/PID/fd/N": stat follows it to the open file,
// readlink gives the file's path.
std::vector<std::string> DescriptorPaths(pid_t pid);
