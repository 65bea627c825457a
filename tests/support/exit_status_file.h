#pragma once

#include <chrono>
#include <string>

#include "tests/support/temp_directory.h"

// The exit status a pane's shell wrote to the file "status" in `directory` once the program
// ended, or "<still running: ...>", saying how long it waited, if none came within
// Patient(`timeout`) (tests/support/wait_until.h).
std::string WaitForExitStatus(const TempDirectory& directory,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// The whole content of the file `name` in `directory` once it is there, or "<missing>" if it did
// not come within Patient(`timeout`). A pane writes each file before the next, so a test must wait for the
// very file it reads, not for one written before it.
std::string WaitForFile(const TempDirectory& directory, const std::string& name,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// A shell command that saves `stty -a` in the file `name`, which appears only once it is whole.
std::string SaveTerminalSettings(const std::string& name);
