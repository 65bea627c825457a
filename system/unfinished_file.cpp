#include "system/unfinished_file.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The mark outlives the writer's own copy of the name, so that a file it failed to remove is
// still removed if a signal ends the run while the failure is being reported.
char unfinished_copy[kUnfinishedPathCapacity + 1];
std::atomic<const char*> unfinished_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from signal handlers");

}  // namespace

void MarkUnfinishedFile(const char* path) {
    // Unmarked while the copy is changing, so a handler never sees half a name.
    unfinished_path.store(nullptr);
    const std::size_t length = std::strlen(path);
    if (length > kUnfinishedPathCapacity) return;
    std::memcpy(unfinished_copy, path, length + 1);
    unfinished_path.store(unfinished_copy);
}

void ClearUnfinishedFile() { unfinished_path.store(nullptr); }

void RemoveUnfinishedFile() {
    const char* path = unfinished_path.exchange(nullptr);
    if (path != nullptr) unlink(path);
}
