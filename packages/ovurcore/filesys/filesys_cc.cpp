/*
 * Hands each _FILESYS_ call to the global FILESYS_ function of the same suffix and returns its
 * result untouched. In a read, the 32-bit position and size widen to int64_t.
 */
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesys_c.hpp"

int _FILESYS_opstatus(int id) {
    return ::FILESYS_opstatus(id);
}
int _FILESYS_completeop(int id) {
    return ::FILESYS_completeop(id);
}
int _FILESYS_open(const char *name, int flags, int priority, void *userdata) {
    return ::FILESYS_open(name, flags, priority, userdata);
}
int _FILESYS_close(int handle, int priority, void *userdata) {
    return ::FILESYS_close(handle, priority, userdata);
}
int _FILESYS_read(int handle, int position, void *buffer, int size, int priority, void *userdata) {
    return ::FILESYS_read(handle, position, buffer, size, priority, userdata);
}
