#pragma once

#include <string>
#include <string_view>
#include <vector>

// How a program run by RunProgram ended, and what it wrote to standard output.
struct ProgramRun {
    int status = -1;  // its exit status; -1 when it could not be started or a signal ended it
    std::string output;
};

// Runs arguments[0], found on PATH, with `arguments` as they stand (no shell sees them), `input`
// on its standard input (nothing when empty) and its standard error ours, and waits for it. The
// program writes nothing to standard output while it reads its input.
ProgramRun RunProgram(const std::vector<std::string>& arguments, std::string_view input);
