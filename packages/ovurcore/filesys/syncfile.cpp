/*
 * Turns queued file operations into blocking calls. The wrappers queue their operation with a null
 * callback and pass its id to WaitAndComplete, which returns the result.
 */
#include "ovurcore/filesys/syncfile.hpp"

#include "ovurcore/filesys/filesys.hpp"

namespace {

// Id 0 means nothing was queued and gives 0 at once. Otherwise the wait must come first, as the
// result is collected afterwards.
int64_t WaitAndComplete(int id) {
    if (!id)
        return 0;
    FILESYS_waitop(id);
    return FILESYS_completeop64(id);
}

} // namespace

int FILESYS_opensync(const char *name, int flags, int priority) {
    return static_cast<int>(WaitAndComplete(FILESYS_open(name, flags, priority, nullptr)));
}

int64_t FILESYS_readsync(int handle, int64_t position, void *buffer, int64_t size, int priority) {
    return WaitAndComplete(FILESYS_readlarge(handle, position, buffer, size, priority, nullptr));
}

int64_t FILESYS_writesync(int handle, int64_t position, const void *buffer, int64_t size, int priority) {
    return WaitAndComplete(FILESYS_write(handle, position, buffer, size, priority, nullptr));
}

bool FILESYS_closesync(int handle, int priority) {
    // Collected like the others, though the result is dropped.
    WaitAndComplete(FILESYS_close(handle, priority, nullptr));
    return true;
}

int64_t FILESYS_sizesync(int handle, int priority) {
    return WaitAndComplete(FILESYS_size(handle, priority, nullptr));
}

bool FILESYS_existssync(const char *name, int priority) {
    return WaitAndComplete(FILESYS_exists(name, priority, nullptr)) != 0;
}
