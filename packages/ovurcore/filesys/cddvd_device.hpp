#pragma once

// The disc device "cdrom0:". When the device starts it reads the disc's
// ISO 9660 directory tree once and keeps every file as a 32-bit hash of its
// path (upper case, '/' separators, leading '/'), sorted and made distinct;
// an open is then one hash and a binary search. Reads go straight into the
// caller's buffer for whole 64-byte aligned sectors, else through a
// one-sector buffer that remembers the last sector it held. A read the drive
// will not take raises a reset request that the main thread's synchronous
// task (CDVD_watchdogtimeout) serves.
#include <atomic>
#include <cstdint>

#include "Host/cdvd/sceCd.hpp"
#include "ovurcore/filesys/DeviceDriver.hpp"

// Entry of an optional prebuilt disc file table (the dfTable option); the
// table ends with an entry whose name is empty.
struct DISCFILE {
    const char *name; // ISO name with its two-character version suffix, e.g. "A.BIN;1"
    int pos;          // first sector
    int len;          // bytes
    const char *dir;  // directory with the 7-character device prefix and '\', e.g. "cdrom0:\GLOBAL\"
};

struct FILEINFO {
    uint32_t hashvalue;
    int sector;
    int size;
};
static_assert(sizeof(FILEINFO) == 12);

struct CDFILEHANDLE {
    CDFILEHANDLE *link;
    FILEINFO *fi; // null while free
    int offset;
};

// A file of the directory while it is being built.
struct NAMEDDIRFILE {
    char name[256]; // full path starting with '/'
    int sector;
    int size;
};
static_assert(sizeof(NAMEDDIRFILE) == 264);

struct READINFO {
    int bytes;          // bytes of the current piece
    int bytesremaining; // of the whole request
    int byteoffset;     // inside the first sector
    int sectorstart;    // disc sector of the piece
    int sectorcount;    // sectors of the piece
    uint8_t *buf;       // destination, advanced per piece
};

enum {
    CDINFO_STATUS_BUFFERED = 1,   // the piece goes through the sector buffer
    CDINFO_STATUS_RESETNEEDED = 2 // the drive must be reset
};

struct CDINFO {
    std::atomic<uint32_t> status;
    int numfiles;
    uint32_t hashseed;  // the seed that made all hashes distinct
    int sectbufsectnum; // sector held in the sector buffer, 0 for none
    sceCdRMode readmode;
    READINFO ri;
    CDFILEHANDLE *FreeHandleQueue;
    FILEINFO *dirinfo;
    CDFILEHANDLE *filehandlemem;
    int numhandles;
    uint8_t *sectbuf;
    int resetsignal; // kernel semaphore, -1 when none
    int resetfailed; // the last reset could not re-read the piece
    uint32_t dirbuffersize;
};

extern CDINFO Cdinfo;

class Ps2DvdFileDeviceDriver : public OvurFile::DeviceDriver {
public:
    Ps2DvdFileDeviceDriver() : DeviceDriver("cdrom0:") {}
    // 0 when the directory could not be read or holds too many files.
    int Init() override;
    void Restore() override;
    int Open(const char *name, int flags, int *parent) override;
    void Close(int handle) override;
    int64_t Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Getsize(int handle) override;
    int64_t QueryLocation(int handle) override;
};

extern Ps2DvdFileDeviceDriver Ps2Dvd_fdd;

// The directory of the disc was built: the device can open files.
bool CDVD_IsMounted();
// Why the last start of the device could not build the directory ("" when it did).
const char *CDVD_GetMountProblem();

bool CDVD_ResetNeeded();
// Re-initialises the drive and re-reads the piece that failed (main thread).
void CDVD_resettask();
// Synchronous task: runs the reset when one is needed.
void CDVD_watchdogtimeout(void *data, int lateness);

// Hash of a disc path with the given seed: from the last character to the
// first, h = h * 33 + c (c signed).
uint32_t CDVD_hashname(const char *path, uint32_t seed);

// Walks the directory tree held in `block` (`blockSectors` sectors read from
// disc sector `firstSector`), starting at the directory at `dirSector` of
// `dirLength` bytes, and records every file under `rootPath` ("/" or
// "/NAME/"). Damaged records, directories outside the block, repeated
// directories and files outside the volume are skipped with a message.
// Returns false when more than `maxFiles` files are found.
bool CDVD_walkdirectory(const uint8_t *block, uint32_t blockSectors, uint32_t firstSector, uint32_t dirSector,
                        uint32_t dirLength, uint32_t volumeSectors, const char *rootPath, NAMEDDIRFILE *table,
                        int maxFiles, int *numFiles);

// Drops repeated paths, hashes the rest into `out` (sorted by hash, all
// distinct) and gives the seed that did it. False when no seed separates
// them. The names in `table` are used up on success.
bool CDVD_hashdirectory(NAMEDDIRFILE *table, int *numFiles, uint32_t seed, FILEINFO *out,
                        uint32_t *finalSeed);
