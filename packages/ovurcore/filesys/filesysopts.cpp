#include "ovurcore/filesys/filesysopts.hpp"

#include <cstring>

FILESYSOPTS gFileSysOpts = {
    static_cast<int>(sizeof(FILESYSOPTS)), // size
    nullptr,                               // allocator
    8,                                     // MaxOpenFiles
    128,                                   // MaxFileOps
    2,                                     // nSearchLocs
    1024,                                  // nSearchPathLength
    4,                                     // MaxDevices
    8192,                                  // ThreadStackSize
    nullptr,                               // decompresssize
    nullptr,                               // decompress
    32768,                                 // LargeReadSliceSize
    128,                                   // AllocAlignBoundary
    0,                                     // DiscType
    0,                                     // IsDiscBootable
    "",                                    // DemoCdRoot
    1024,                                  // MaxNumDiscFiles
    5381,                                  // hashseed
    nullptr,                               // dfTable
    0,                                     // bUseTMFSRootDirAsAppRootDir
    3,                                     // mErrorRetryCount
};

Qiv::Allocator::TagValuePair FileAlignTvp = {Qiv::Allocator::ATT_ALIGNMENT, {128}, nullptr};

namespace {

// Bytes of the caller's record to copy. The console's whole record was 80
// bytes; callers that still give that size mean the whole record.
int RecordBytes(int size) {
    if (size == FILESYSOPTS_CONSOLE_SIZE)
        return static_cast<int>(sizeof(FILESYSOPTS));
    return size < 0 ? 0 : size;
}

} // namespace

int FILE_getopts(FILESYSOPTS *opts) {
    if (!opts)
        return 0;
    int n = RecordBytes(opts->size);
    if (n > static_cast<int>(sizeof(FILESYSOPTS))) {
        // Only the record's own fields are filled; the caller's extra bytes read 0.
        memset(reinterpret_cast<char *>(opts) + sizeof(FILESYSOPTS), 0,
               static_cast<size_t>(n) - sizeof(FILESYSOPTS));
        n = static_cast<int>(sizeof(FILESYSOPTS));
    }
    int callerSize = opts->size;
    memcpy(opts, &gFileSysOpts, static_cast<size_t>(n));
    if (n >= static_cast<int>(sizeof(int)))
        opts->size = callerSize;
    return 1;
}

int FILE_setopts(const FILESYSOPTS *opts) {
    if (!opts)
        return 0;
    int n = RecordBytes(opts->size);
    if (n > static_cast<int>(sizeof(FILESYSOPTS)))
        n = static_cast<int>(sizeof(FILESYSOPTS));
    if (n < static_cast<int>(sizeof(FILESYSOPTS)))
        memset(&gFileSysOpts, 0, sizeof(gFileSysOpts));
    memcpy(&gFileSysOpts, opts, static_cast<size_t>(n));
    if (!gFileSysOpts.DemoCdRoot)
        gFileSysOpts.DemoCdRoot = "";
    FileAlignTvp.mValue.mSize = gFileSysOpts.AllocAlignBoundary;
    return 1;
}
