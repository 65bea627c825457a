#pragma once

// A file the program is still writing under a name of its own, to be removed if the process is
// killed by a signal before it is finished. One at a time.

// `path` must stay valid until the mark is cleared.
void MarkUnfinishedFile(const char* path);
void ClearUnfinishedFile();
// Removes the marked file, if any; safe inside a signal handler.
void RemoveUnfinishedFile();
