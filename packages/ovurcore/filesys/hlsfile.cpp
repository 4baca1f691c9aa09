/*
 * Answers name queries with blocking calls; a size is found by opening, measuring and closing the
 * file within one atomic sequence.
 */
#include "ovurcore/filesys/hlsfile.hpp"

#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

namespace {

struct SizeQuery {
    const char *name;
    int64_t size;
};

int SizeSequence(int, void *userdata) {
    SizeQuery *q = static_cast<SizeQuery *>(userdata);
    int handle = FILESYS_opensync(q->name, OvurFile::OPEN_READONLY, 100);
    if (!handle)
        return 0;
    q->size = FILESYS_sizesync(handle, 99);
    FILESYS_closesync(handle, 99);
    return 1;
}

} // namespace

bool FILE_exists(const char *name) {
    return FILESYS_existssync(name, 100);
}

int64_t FILE_size(const char *name) {
    // The size starts at 0 and stays 0 when the open fails, since SizeSequence then returns before
    // writing it.
    SizeQuery q{name, 0};
    FILESYS_atomic(SizeSequence, FILE_nametodevice(name), 100, &q);
    return q.size;
}
