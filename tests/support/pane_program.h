#pragma once

// The program run in a tmux pane between two snapshots of the terminal's settings, and the check
// that it gave the terminal back as it found it.

#include <string>

#include "tests/support/temp_directory.h"

// A pane's command: saves `stty -a` in stty.before, runs `command`, saves the settings in
// stty.after, then writes the exit status to "status", last, so that a status seen means both
// snapshots are there; the pane stays open so that its screen can be read.
std::string CommandBetweenSettings(const std::string& command);

// The same with the built program as the command, `environment` (VAR=value ...) before it.
std::string ProgramCommand(const std::string& environment = "");

// The settings in stty.after (waited for) are those in stty.before, less the window's size,
// which a test may have changed.
void ExpectTerminalRestored(const TempDirectory& directory);
