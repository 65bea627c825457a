#pragma once

// A file the program is still writing under a name of its own, to be removed if the process is
// killed by a signal before it is finished. One at a time.

// Keeps a copy of `path` (up to kUnfinishedPathCapacity bytes) until the mark is cleared.
inline constexpr unsigned kUnfinishedPathCapacity = 1023;
void MarkUnfinishedFile(const char* path);
void ClearUnfinishedFile();
// Removes the marked file, if any; safe inside a signal handler.
void RemoveUnfinishedFile();
