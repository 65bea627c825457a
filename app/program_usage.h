#pragma once

// What `zarnapp --help` prints: the options, where the record goes, and the manual page for the rest.
extern const char kProgramUsage[];

// Said beside the refusal of input that is not a terminal.
extern const char kAnswersFromAFile[];
