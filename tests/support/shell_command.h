#pragma once

// Shell commands for the tests: each runs another process, so a test that uses them is not a unit
// test.

#include <string>

// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command);
// Shell-quotes one word.
std::string ShellQuote(const std::string& word);
