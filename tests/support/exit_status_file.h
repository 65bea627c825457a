#pragma once

#include <chrono>
#include <string>

#include "tests/support/temp_directory.h"

// The exit status a pane's shell wrote to the file "status" in `directory` once the program
// ended, or "<still running>" if none came within `timeout`.
std::string WaitForExitStatus(const TempDirectory& directory,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
