/*
 * Holds one path in a lock-free atomic; removal swaps it for null before unlinking, so a second
 * call finds nothing left to remove.
 */
#include "console/unfinished_file.h"

#include <unistd.h>

#include <atomic>

namespace {

std::atomic<const char*> unfinished_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from signal handlers");

}  // namespace

void MarkUnfinishedFile(const char* path) { unfinished_path.store(path); }

void ClearUnfinishedFile() { unfinished_path.store(nullptr); }

void RemoveUnfinishedFile() {
    const char* path = unfinished_path.exchange(nullptr);
    if (path != nullptr) unlink(path);
}
