#pragma once

// What `zarnapp --help` prints: the options, the keys, where the record goes, the exit statuses.
extern const char ProgramUsage[];
