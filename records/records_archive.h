#pragma once

#include <string>

// `archive --to <archive> [--dry-run] <directory>`: the saved applications of `directory` put
// into a new tar archive, compressed as tar's --auto-compress takes the archive's name, read back
// and compared with the files, and only then removed, together with their session directories
// once empty and the empty abandoned sessions older than a day. A session that holds its lock is
// never touched; an existing archive is never overwritten. What it does goes to standard output,
// what fails to standard error. Returns the exit status: 0, or 3 when something failed.
int ArchiveRecords(const std::string& directory, const std::string& archive, bool dry_run);
