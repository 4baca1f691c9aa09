/*
 * Passes C-linkage calls on to the _FILESYS_ layer with arguments and results unchanged. The
 * underscore names are needed because an unqualified FILESYS_ call inside this namespace would
 * find the wrapper itself and recurse.
 */
#include "ovurcore/filesys/filesys_c.hpp"

namespace FilesysC {
extern "C" {

int FILESYS_opstatus(int id) {
    return _FILESYS_opstatus(id);
}
int FILESYS_completeop(int id) {
    return _FILESYS_completeop(id);
}
int FILESYS_open(const char *name, int flags, int priority, void *userdata) {
    return _FILESYS_open(name, flags, priority, userdata);
}
int FILESYS_close(int handle, int priority, void *userdata) {
    return _FILESYS_close(handle, priority, userdata);
}
int FILESYS_read(int handle, int position, void *buffer, int size, int priority, void *userdata) {
    return _FILESYS_read(handle, position, buffer, size, priority, userdata);
}
}
} // namespace FilesysC
