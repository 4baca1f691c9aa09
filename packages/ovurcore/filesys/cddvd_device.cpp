/*
 * Serves read-only files from a disc through a sorted table of path hashes, sectors and sizes.
 * Init fills the table, from a supplied file list or by walking the ISO 9660 directories, and
 * threads the handles onto a free list; until it succeeds, Open returns -1. Open finds an entry by
 * hash, and Read cuts a request into pieces planned in Cdinfo.ri, which go straight to the caller
 * or through a one-sector buffer. When a piece keeps failing, the reading thread raises a flag and
 * sleeps on a semaphore while the watchdog task resets the drive and reads that piece again.
 */
#include "ovurcore/filesys/cddvd_device.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Host/kernel/Kernel.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/OvurMutex.hpp"
#include "ovurcore/system/Print.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"

CDINFO Cdinfo;
Ps2DvdFileDeviceDriver Ps2Dvd_fdd;

namespace {

alignas(64) uint8_t cdbuffer[CDVD_SECTOR_SIZE];
char directorypath[256];

// Guards the free-handle queue (opens also run on callers' threads) and the
// one read in progress.
OvurSystem::Mutex gHandleLock;
OvurSystem::Mutex gReadLock;
bool gLocksMade = false;

void ClearInfo();

constexpr uint32_t kDirectorySectors = 500;
constexpr int kSafeReadAttempts = 30;  // the drive is re-initialised after every 10
constexpr int kIssueTries = 10;        // tries to get one read accepted
constexpr int kReadyPolls = 50;        // 2 ms apart
constexpr int kCompletionPolls = 5000; // 2 ms apart
constexpr int kResetRounds = 6;
constexpr int kMaxDepth = 64;

// Assembles a little-endian value byte by byte, so p needs no alignment, which the fields of a
// directory record do not offer. Bytes 10 27 00 00 give 0x2710, or 10000.
uint32_t Get32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool WaitReady() {
    for (int i = 0; i < kReadyPolls; ++i) {
        if (sceCdDiskReady(0) == CDVD_DISK_READY)
            return true;
        THREAD_yield(2);
    }
    return false;
}

bool WaitComplete() {
    for (int i = 0; i < kCompletionPolls; ++i) {
        if (sceCdSync(1) == 0)
            return true;
        THREAD_yield(2);
    }
    return false;
}

// Issues a read until the drive takes it; false when it never does.
bool IssueRead(uint32_t sector, uint32_t count, void *dest) {
    for (int i = 0; i < kIssueTries; ++i) {
        if (sceCdRead(sector, count, dest, &Cdinfo.readmode))
            return true;
        THREAD_yield(2);
    }
    return false;
}

// Why the directory could not be built; the first problem is kept.
char gMountProblem[256];

// The first message stays until Init clears the buffer, so a specific cause recorded deep in the
// build outlives the general ones its callers add later.
void MountProblem(const char *format, ...) {
    if (gMountProblem[0])
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(gMountProblem, sizeof(gMountProblem), format, args);
    va_end(args);
}

// Read used while building the directory. Bounded: a disc that cannot be
// read makes the build fail instead of retrying for ever.
bool ReadSectorsSafe(uint32_t sector, uint32_t count, void *dest) {
    // Each pass waits for the drive, issues the read, waits for its end and then checks the error;
    // a failure at any stage uses up one attempt. Passes 10 and 20, counted from 0, first
    // re-initialise the drive and set the disc type again.
    for (int attempt = 0; attempt < kSafeReadAttempts; ++attempt) {
        if (attempt && attempt % 10 == 0) {
            sceCdInit(CDVD_INIT_INIT);
            sceCdMmode(gFileSysOpts.DiscType);
        }
        if (!WaitReady() || !IssueRead(sector, count, dest) || !WaitComplete())
            continue;
        if (sceCdGetError() == CDVD_ERR_NONE)
            return true;
    }
    MountProblem("sectors %u-%u cannot be read", sector, sector + count - 1);
    return false;
}

// State shared by all levels of one directory walk. block holds blockSectors sectors starting at
// disc sector firstSector, visited has one bit per sector of it, and path is the current directory
// with its trailing slash, extended before a descent and cut back afterwards.
struct WalkContext {
    const uint8_t *block;
    uint32_t blockSectors;
    uint32_t firstSector;
    uint32_t volumeSectors;
    NAMEDDIRFILE *table;
    int maxFiles;
    int numFiles;
    uint8_t visited[(kDirectorySectors + 7) / 8];
    char path[256];
};

// Adds the files of one directory to the table and recurses into its subdirectories. Damage costs
// only the record, sector or directory concerned and still returns true; false means the table is
// full and ends the whole walk.
bool WalkDirectory(WalkContext &ctx, uint32_t dirSector, uint32_t dirLength, int depth) {
    if (dirSector < ctx.firstSector || dirSector - ctx.firstSector >= ctx.blockSectors) {
        PRINT_string(PRINT_ALERT,
                     "cdrom0: directory \"%s\" at sector %u lies outside the directory area; skipped\n",
                     ctx.path, dirSector);
        return true;
    }
    uint32_t first = dirSector - ctx.firstSector;
    // Rounds up without adding to dirLength first, which could wrap for a huge length: 4096 bytes
    // give 2 sectors, 4097 give 3.
    uint32_t sectors = dirLength / CDVD_SECTOR_SIZE + (dirLength % CDVD_SECTOR_SIZE ? 1 : 0);
    if (sectors > ctx.blockSectors - first) {
        PRINT_string(PRINT_ALERT, "cdrom0: directory \"%s\" runs past the directory area; cut short\n",
                     ctx.path);
        sectors = ctx.blockSectors - first;
    }
    // A damaged record can point back at a parent directory; the bit of the starting sector (byte
    // 1, bit 5 for first = 13) stops such a loop.
    if (ctx.visited[first / 8] & (1u << (first % 8))) {
        PRINT_string(PRINT_ALERT, "cdrom0: directory \"%s\" repeats sector %u; skipped\n", ctx.path,
                     dirSector);
        return true;
    }
    for (uint32_t s = 0; s < sectors; ++s)
        ctx.visited[(first + s) / 8] |= static_cast<uint8_t>(1u << ((first + s) % 8));

    const size_t pathLength = strlen(ctx.path);
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint8_t *sec = ctx.block + static_cast<size_t>(first + s) * CDVD_SECTOR_SIZE;
        uint32_t pos = 0;
        while (pos < CDVD_SECTOR_SIZE) {
            const uint8_t *rec = sec + pos;
            uint32_t len = rec[0];
            if (len == 0)
                break; // the directory goes on at its next sector
            // The order of the tests matters: len is known to be at least 34 and inside the sector
            // before rec[32], the name length, is read. Without a usable length the next record
            // cannot be found, so the rest of this sector is given up.
            if (len < 34 || pos + len > CDVD_SECTOR_SIZE || 33u + rec[32] > len || rec[32] == 0) {
                PRINT_string(PRINT_ALERT, "cdrom0: damaged record in directory \"%s\" (sector %u, byte %u)\n",
                             ctx.path, dirSector + s, pos);
                break;
            }
            pos += len;
            const char *name = reinterpret_cast<const char *>(rec + 33);
            size_t nameLength = rec[32];
            if (nameLength == 1 && (name[0] == 0 || name[0] == 1))
                continue; // "." and ".."
            if (memchr(name, 0, nameLength) || memchr(name, '/', nameLength) ||
                memchr(name, '\\', nameLength)) {
                PRINT_string(PRINT_ALERT, "cdrom0: bad name in directory \"%s\"; skipped\n", ctx.path);
                continue;
            }
            uint32_t extent = Get32(rec + 2);
            uint32_t size = Get32(rec + 10);
            if (rec[25] & 2) {
                if (pathLength + nameLength + 1 >= sizeof(ctx.path) || depth >= kMaxDepth) {
                    PRINT_string(PRINT_ALERT, "cdrom0: directory path \"%s%.*s\" too deep; skipped\n",
                                 ctx.path, static_cast<int>(nameLength), name);
                    continue;
                }
                memcpy(ctx.path + pathLength, name, nameLength);
                ctx.path[pathLength + nameLength] = '/';
                ctx.path[pathLength + nameLength + 1] = '\0';
                bool ok = WalkDirectory(ctx, extent, size, depth + 1);
                ctx.path[pathLength] = '\0';
                if (!ok)
                    return false;
                continue;
            }
            // The ";1" version suffix goes, and a '.' then left at the end.
            size_t base = nameLength;
            if (base >= 2 && name[base - 2] == ';')
                base -= 2;
            if (base && name[base - 1] == '.')
                --base;
            if (!base || pathLength + base >= sizeof(ctx.table[0].name)) {
                PRINT_string(PRINT_ALERT, "cdrom0: file name in \"%s\" empty or too long; skipped\n",
                             ctx.path);
                continue;
            }
            // First sector past the file, in 64 bits so that damaged fields cannot wrap: extent
            // 300 with 2049 bytes ends at 302. An empty file occupies no sector, so its extent is
            // not checked.
            uint64_t endSector =
                extent + (static_cast<uint64_t>(size) + CDVD_SECTOR_SIZE - 1) / CDVD_SECTOR_SIZE;
            if (size > 0x7FFFFFFFu || (size && endSector > ctx.volumeSectors)) {
                PRINT_string(PRINT_ALERT, "cdrom0: file \"%s%.*s\" lies outside the volume; skipped\n",
                             ctx.path, static_cast<int>(base), name);
                continue;
            }
            if (ctx.numFiles >= ctx.maxFiles) {
                MountProblem("the disc holds more than %d files", ctx.maxFiles);
                return false;
            }
            NAMEDDIRFILE &f = ctx.table[ctx.numFiles++];
            memcpy(f.name, ctx.path, pathLength);
            memcpy(f.name + pathLength, name, base);
            f.name[pathLength + base] = '\0';
            f.sector = static_cast<int>(extent);
            f.size = static_cast<int>(size);
        }
    }
    return true;
}

// Finds `name` among the directory records of one sector; false when absent.
bool FindDirectoryRecord(const uint8_t *sec, const char *name, uint32_t &extent, uint32_t &length) {
    size_t want = strlen(name);
    uint32_t pos = 0;
    while (pos < CDVD_SECTOR_SIZE) {
        const uint8_t *rec = sec + pos;
        uint32_t len = rec[0];
        // A zero length, which marks the end of a sector's records, also fails the first test, so
        // the search ends there and does not go on to the directory's next sector.
        if (len < 34 || pos + len > CDVD_SECTOR_SIZE || 33u + rec[32] > len)
            return false;
        if ((rec[25] & 2) && rec[32] == want && memcmp(rec + 33, name, want) == 0) {
            extent = Get32(rec + 2);
            length = Get32(rec + 10);
            return true;
        }
        pos += len;
    }
    return false;
}

// Turns a handle number into its slot, or null when it is out of range, nothing is mounted or the
// slot is free. A set fi is what marks a slot as open, so a closed handle is refused until its
// slot is opened again.
CDFILEHANDLE *HandleAt(int handle) {
    if (handle < 0 || handle >= Cdinfo.numhandles || !Cdinfo.filehandlemem)
        return nullptr;
    CDFILEHANDLE *h = &Cdinfo.filehandlemem[handle];
    return h->fi ? h : nullptr;
}

// Plans the next piece of the read in Cdinfo.ri.
void PlanPiece() {
    // Example with 2048-byte sectors: starting at byte 904 of a sector, a 5000-byte read first
    // takes the sector's last 1144 bytes through the buffer. The 3856 bytes left start on a sector
    // boundary: if buf is then 64-byte aligned, 2048 go straight to it and the last 1808 through
    // the buffer; otherwise both pieces are buffered. The drive writes whole sectors, so a shorter
    // tail read directly would overrun the caller's memory.
    READINFO &ri = Cdinfo.ri;
    if (ri.byteoffset != 0) {
        ri.bytes = std::min(ri.bytesremaining, CDVD_SECTOR_SIZE - ri.byteoffset);
        ri.sectorcount = 1;
        Cdinfo.status |= CDINFO_STATUS_BUFFERED;
    } else if (ri.bytesremaining < CDVD_SECTOR_SIZE) {
        ri.bytes = ri.bytesremaining;
        ri.sectorcount = 1;
        Cdinfo.status |= CDINFO_STATUS_BUFFERED;
    } else if ((reinterpret_cast<uintptr_t>(ri.buf) & 63) == 0) {
        ri.bytes = ri.bytesremaining & ~(CDVD_SECTOR_SIZE - 1);
        ri.sectorcount = ri.bytes / CDVD_SECTOR_SIZE;
        Cdinfo.status &= ~static_cast<uint32_t>(CDINFO_STATUS_BUFFERED);
    } else {
        ri.bytes = CDVD_SECTOR_SIZE;
        ri.sectorcount = 1;
        Cdinfo.status |= CDINFO_STATUS_BUFFERED;
    }
}

// Only the first piece can start inside a sector, hence the offset drops to 0. A piece that stops
// inside a sector is the last one, so stepping by sectorcount skips no data.
void Advance() {
    READINFO &ri = Cdinfo.ri;
    ri.buf += ri.bytes;
    ri.byteoffset = 0;
    ri.sectorstart += ri.sectorcount;
    ri.bytesremaining -= ri.bytes;
}

// Reads the planned pieces until done; false when the drive gave up.
bool DvdRead() {
    READINFO &ri = Cdinfo.ri;
    while (ri.bytesremaining > 0) {
        bool buffered = (Cdinfo.status & CDINFO_STATUS_BUFFERED) != 0;
        uint8_t *dest = buffered ? Cdinfo.sectbuf : ri.buf;
        bool good = false;
        int attempts = gFileSysOpts.mErrorRetryCount > 0 ? gFileSysOpts.mErrorRetryCount : 1;
        for (int i = 0; i < attempts && !good; ++i) {
            if (i)
                THREAD_yield(2);
            if (!sceCdRead(static_cast<uint32_t>(ri.sectorstart), static_cast<uint32_t>(ri.sectorcount), dest,
                           &Cdinfo.readmode))
                continue;
            // Data that still came with an error is not taken as read.
            good = WaitComplete() && sceCdGetError() == CDVD_ERR_NONE;
        }
        if (!good) {
            if (buffered)
                Cdinfo.sectbufsectnum = 0;
            // Failure is assumed until CDVD_resettask clears it, which also covers the case of
            // having no semaphore to wait on.
            Cdinfo.resetfailed = 1;
            if (Cdinfo.resetsignal >= 0) {
                // The flag goes up before the wake-up, so the woken thread finds work to do. This
                // thread then sleeps, which is why it cannot be the one that runs the reset.
                Cdinfo.status |= CDINFO_STATUS_RESETNEEDED;
                // The main thread runs the reset; wake it if it waits.
                SYNCTASK_wake();
                FILESYS_signalactivity();
                if (KernelWaitSema(Cdinfo.resetsignal) < 0)
                    Cdinfo.resetfailed = 1;
            }
            if (Cdinfo.resetfailed) {
                Cdinfo.sectbufsectnum = 0;
                PRINT_string(PRINT_ALERT, "cdrom0: sectors from %d cannot be read after drive resets\n",
                             ri.sectorstart);
                return false;
            }
        }
        // After a successful reset the piece is already in dest, read again by CDVD_resettask, so
        // both paths continue here without issuing another read.
        if (buffered) {
            memcpy(ri.buf, Cdinfo.sectbuf + ri.byteoffset, static_cast<size_t>(ri.bytes));
            Cdinfo.sectbufsectnum = ri.sectorstart;
        }
        Advance();
        if (ri.bytesremaining > 0)
            PlanPiece();
    }
    return true;
}

} // namespace

// Works from the last character to the first, so the result is the seed times 33^length plus a
// part that depends only on the path, modulo 2^32. "AB" gives 2243 with seed 0 (66 * 33 + 65) and
// 3332 with seed 1, a difference of 33^2. Bytes from 0x80 up count as negative.
uint32_t CDVD_hashname(const char *path, uint32_t seed) {
    uint32_t h = seed;
    for (size_t i = strlen(path); i-- > 0;)
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(path[i])));
    return h;
}

// Walks a directory tree already held in memory, without touching the drive. rootPath must end in
// a slash, since names are appended to it directly; *numFiles is set even when the walk fails.
bool CDVD_walkdirectory(const uint8_t *block, uint32_t blockSectors, uint32_t firstSector, uint32_t dirSector,
                        uint32_t dirLength, uint32_t volumeSectors, const char *rootPath, NAMEDDIRFILE *table,
                        int maxFiles, int *numFiles) {
    static_assert(kDirectorySectors <= 8 * sizeof(WalkContext::visited));
    WalkContext ctx;
    memset(&ctx, 0, sizeof(ctx));
    ctx.block = block;
    ctx.blockSectors = std::min(blockSectors, kDirectorySectors);
    ctx.firstSector = firstSector;
    ctx.volumeSectors = volumeSectors;
    ctx.table = table;
    ctx.maxFiles = maxFiles;
    snprintf(ctx.path, sizeof(ctx.path), "%s", rootPath && *rootPath ? rootPath : "/");
    bool ok = block && table && WalkDirectory(ctx, dirSector, dirLength, 0);
    *numFiles = ctx.numFiles;
    return ok;
}

// Reduces table to unique paths, finds a seed under which their hashes all differ, and writes the
// entries to out sorted by hash, as the binary search in Open requires. out needs room for the
// incoming *numFiles entries, and the names in table are destroyed on success.
bool CDVD_hashdirectory(NAMEDDIRFILE *table, int *numFiles, uint32_t seed, FILEINFO *out,
                        uint32_t *finalSeed) {
    int n = *numFiles;
    // The same path twice would collide under every seed: keep the first.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t h = CDVD_hashname(table[i].name, seed);
        bool repeat = false;
        for (int j = 0; j < kept && !repeat; ++j)
            repeat = out[j].hashvalue == h && strcmp(table[j].name, table[i].name) == 0;
        if (repeat) {
            PRINT_string(PRINT_ALERT, "cdrom0: \"%s\" is on the disc twice; the first is used\n",
                         table[i].name);
            continue;
        }
        if (kept != i)
            table[kept] = table[i];
        out[kept].hashvalue = h;
        ++kept;
    }
    n = kept;
    *numFiles = n;
    // Sort an index by hash so a collision can name both paths.
    int *order = static_cast<int *>(
        FILE_alloc(static_cast<uint32_t>(n ? n : 1) * sizeof(int), "Named Dir", 16, false));
    if (!order)
        return false;
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < n; ++i) {
            out[i].hashvalue = CDVD_hashname(table[i].name, seed);
            order[i] = i;
        }
        // Sorting indices leaves the table entries in place; equal hashes end up side by side, so
        // comparing neighbours finds any clash.
        std::sort(order, order + n, [out](int a, int b) { return out[a].hashvalue < out[b].hashvalue; });
        int clash = -1;
        for (int i = 1; i < n && clash < 0; ++i)
            if (out[order[i]].hashvalue == out[order[i - 1]].hashvalue)
                clash = i;
        if (clash < 0) {
            // The names are done with: their bytes keep each entry's hash for the reorder.
            for (int i = 0; i < n; ++i)
                table[i].name[0] = '\0';
            for (int i = 0; i < n; ++i)
                memcpy(table[i].name + 4, &out[i].hashvalue, 4);
            // out is overwritten in sorted order while its old contents are still needed: with
            // order {2, 0, 1}, writing out[0] destroys the hash of file 0 before out[1] asks for
            // it. The copy in the name bytes survives.
            for (int i = 0; i < n; ++i) {
                const NAMEDDIRFILE &f = table[order[i]];
                uint32_t h;
                memcpy(&h, f.name + 4, 4);
                out[i] = FILEINFO{h, f.sector, f.size};
            }
            FILE_free(order, static_cast<uint32_t>(n ? n : 1) * sizeof(int));
            *finalSeed = seed;
            return true;
        }
        // Paths of equal length collide under every seed (the seed only
        // scales 33^length): no new seed can separate them.
        const char *a = table[order[clash - 1]].name, *b = table[order[clash]].name;
        if (strlen(a) == strlen(b)) {
            MountProblem("\"%s\" and \"%s\" have the same name hash under every seed", a, b);
            break;
        }
        seed = seed * 101u + 7u;
    }
    FILE_free(order, static_cast<uint32_t>(n ? n : 1) * sizeof(int));
    MountProblem("no hash seed keeps the disc's file names apart");
    return false;
}

// Builds everything the other calls rely on, and can run again because it first discards the
// previous build. Returns 1 on success; on 0 no directory is installed and CDVD_GetMountProblem
// may hold the cause.
int Ps2DvdFileDeviceDriver::Init() {
    ClearInfo();
    gMountProblem[0] = '\0';
    if (!gLocksMade) {
        gHandleLock.Create();
        gReadLock.Create();
        gLocksMade = true;
    }
    Cdinfo.readmode = sceCdRMode{0, 1, 0, 0};
    Cdinfo.ri.sectorstart = 16;
    Cdinfo.resetsignal = -1;

    const uint32_t maxFiles = gFileSysOpts.MaxNumDiscFiles;
    // The upper limit keeps tableBytes below 8 MiB, so the multiplication that follows cannot
    // overflow 32 bits.
    if (maxFiles == 0 || maxFiles > 0x7FFFFF / sizeof(NAMEDDIRFILE)) {
        MountProblem("MaxNumDiscFiles %u is out of range", maxFiles);
        return 0;
    }
    uint32_t tableBytes = maxFiles * static_cast<uint32_t>(sizeof(NAMEDDIRFILE));
    NAMEDDIRFILE *table = static_cast<NAMEDDIRFILE *>(FILE_alloc(tableBytes, "Named Dir", 16, false));
    if (!table)
        return 0;
    memset(table, 0, tableBytes);
    int numFiles = 0;
    bool ok = true;

    if (const DISCFILE *df = gFileSysOpts.dfTable) {
        for (; ok && df->name && df->name[0]; ++df) {
            const char *dir = df->dir ? df->dir : "";
            size_t dirLength = strlen(dir), nameLength = strlen(df->name);
            // The first 7 characters of dir and the last 2 of the name are dropped further on;
            // testing for them first keeps the unsigned subtractions from wrapping.
            if (dirLength < 7 || nameLength < 2 || dirLength - 7 + nameLength - 2 >= sizeof(table[0].name) ||
                df->pos < 0 || df->len < 0) {
                PRINT_string(PRINT_ALERT, "cdrom0: bad entry \"%s\" in the disc file table; skipped\n",
                             df->name);
                continue;
            }
            if (numFiles >= static_cast<int>(maxFiles)) {
                MountProblem("the disc file table holds more than %u files", maxFiles);
                ok = false;
                break;
            }
            NAMEDDIRFILE &f = table[numFiles++];
            size_t k = 0;
            // A dir of "cdrom0:\DATA\" and a name of "A.BIN;1" become "/DATA/A.BIN", the form that
            // Open looks up.
            for (size_t i = 7; i < dirLength; ++i)
                f.name[k++] = dir[i] == '\\' ? '/' : dir[i];
            memcpy(f.name + k, df->name, nameLength - 2);
            f.name[k + nameLength - 2] = '\0';
            f.sector = df->pos;
            f.size = df->len;
        }
    } else {
        ok = ReadSectorsSafe(16, 1, cdbuffer);
        if (ok && (cdbuffer[0] != 1 || memcmp(cdbuffer + 1, "CD001", 5) != 0)) {
            MountProblem("sector 16 is not an ISO 9660 primary volume descriptor");
            ok = false;
        }
        uint32_t volumeSectors = Get32(cdbuffer + 80);
        // The root directory's own record starts at byte 156 of the descriptor, so 158 and 166 are
        // its extent and length, the same +2 and +10 as in WalkDirectory. The values are copied
        // out now because later reads reuse cdbuffer.
        uint32_t dirSector = Get32(cdbuffer + 158);
        uint32_t dirLength = Get32(cdbuffer + 166);
        snprintf(directorypath, sizeof(directorypath), "/");
        const char *demoRoot = gFileSysOpts.DemoCdRoot;
        // Passing this also proves that volumeSectors is at least 18, so the subtraction in the
        // next check cannot wrap.
        if (ok && (dirSector < 17 || dirSector >= volumeSectors)) {
            MountProblem("the root directory at sector %u lies outside the volume (%u sectors)", dirSector,
                         volumeSectors);
            ok = false;
        }
        // An image cut short shows at the volume's last sector.
        if (ok && !ReadSectorsSafe(volumeSectors - 1, 1, cdbuffer)) {
            // ReadSectorsSafe has already recorded its general message; without clearing it, the
            // more precise one would be dropped.
            gMountProblem[0] = '\0';
            MountProblem("the volume has %u sectors but the disc ends before its last one (cut short?)",
                         volumeSectors);
            ok = false;
        }
        if (ok && demoRoot && demoRoot[0]) {
            ok = ReadSectorsSafe(dirSector, 1, cdbuffer);
            if (ok && strlen(demoRoot) < sizeof(directorypath) - 2 &&
                FindDirectoryRecord(cdbuffer, demoRoot, dirSector, dirLength)) {
                // The prefix stays part of each stored path: with a demoRoot of "DEMO", a file is
                // opened as "/DEMO/A.BIN".
                snprintf(directorypath, sizeof(directorypath), "/%s/", demoRoot);
            } else if (ok) {
                MountProblem("the disc has no directory \"%s\" in its root", demoRoot);
                ok = false;
            }
            if (ok && (dirSector < 17 || dirSector >= volumeSectors)) {
                MountProblem("directory \"%s\" lies outside the volume", demoRoot);
                ok = false;
            }
        }
        if (ok) {
            // One read covers the start directory and the sectors after it. Subdirectories are
            // walked only if they begin inside this window, which is at most 500 sectors and stops
            // at the volume's end.
            uint32_t sectors = std::min(kDirectorySectors, volumeSectors - dirSector);
            uint32_t bytes = sectors * CDVD_SECTOR_SIZE;
            uint8_t *block = static_cast<uint8_t *>(FILE_alloc(bytes, "Directory", 64, false));
            ok = block && ReadSectorsSafe(dirSector, sectors, block);
            if (ok)
                ok = CDVD_walkdirectory(block, sectors, dirSector, dirSector, dirLength, volumeSectors,
                                        directorypath, table, static_cast<int>(maxFiles), &numFiles);
            FILE_free(block, bytes);
        }
    }

    if (ok) {
        const int handles = gFileSysOpts.MaxOpenFiles > 0 ? gFileSysOpts.MaxOpenFiles : 1;
        // One allocation holds the sorted entries followed by the handles; the extra 16 bytes pay
        // for rounding the handle array up to a 16-byte boundary (60 bytes of entries put it at
        // offset 64). The size is kept in dirbuffersize even if repeats shrink numFiles, because
        // FILE_free is given the size that was allocated.
        uint32_t bytes = static_cast<uint32_t>(numFiles) * sizeof(FILEINFO) +
                         static_cast<uint32_t>(handles) * static_cast<uint32_t>(sizeof(CDFILEHANDLE)) + 16;
        uint8_t *buffer = static_cast<uint8_t *>(FILE_alloc(bytes, "Directory buffer", 16, true));
        if (buffer) {
            memset(buffer, 0, bytes);
            FILEINFO *info = reinterpret_cast<FILEINFO *>(buffer);
            uint32_t seed = gFileSysOpts.hashseed;
            ok = CDVD_hashdirectory(table, &numFiles, seed, info, &seed);
            if (ok) {
                Cdinfo.dirinfo = info;
                Cdinfo.numfiles = numFiles;
                Cdinfo.hashseed = seed;
                size_t handleAt = (static_cast<size_t>(numFiles) * sizeof(FILEINFO) + 15) & ~size_t(15);
                Cdinfo.filehandlemem = reinterpret_cast<CDFILEHANDLE *>(buffer + handleAt);
                Cdinfo.numhandles = handles;
                // Linking from the last slot to the first leaves slot 0 at the head of the free
                // list.
                for (int i = handles; i-- > 0;) {
                    Cdinfo.filehandlemem[i].link = Cdinfo.FreeHandleQueue;
                    Cdinfo.FreeHandleQueue = &Cdinfo.filehandlemem[i];
                }
                Cdinfo.dirbuffersize = bytes;
            } else {
                FILE_free(buffer, bytes);
            }
        } else {
            ok = false;
        }
    }
    FILE_free(table, tableBytes);
    if (!ok) {
        MountProblem("the directory cannot be built (no memory for it)");
        Cdinfo.numfiles = 0;
        return 0;
    }
    Cdinfo.sectbuf = cdbuffer;
    Cdinfo.sectbufsectnum = 0;
    Cdinfo.resetsignal = KernelCreateSema(0, 1);
    SYNCTASK_add(CDVD_watchdogtimeout, 1, 0, nullptr);
    return 1;
}

void Ps2DvdFileDeviceDriver::Restore() {
    ClearInfo();
    sceCdInit(CDVD_INIT_EXIT);
}

namespace {

// Frees what a build made and clears the state; the drive is left alone.
void ClearInfo() {
    // A non-negative id alone does not prove that a semaphore was made, as 0 is also what zeroed
    // memory holds. Init sets sectbuf only once the directory is built, so it serves as the second
    // test.
    if (Cdinfo.resetsignal >= 0 && Cdinfo.sectbuf)
        KernelDeleteSema(Cdinfo.resetsignal);
    SYNCTASK_del(CDVD_watchdogtimeout);
    if (Cdinfo.dirinfo)
        FILE_free(Cdinfo.dirinfo, Cdinfo.dirbuffersize);
    Cdinfo.status = 0;
    Cdinfo.numfiles = 0;
    Cdinfo.hashseed = 0;
    Cdinfo.sectbufsectnum = 0;
    Cdinfo.readmode = sceCdRMode{};
    Cdinfo.ri = READINFO{};
    Cdinfo.FreeHandleQueue = nullptr;
    Cdinfo.dirinfo = nullptr;
    Cdinfo.filehandlemem = nullptr;
    Cdinfo.numhandles = 0;
    Cdinfo.sectbuf = nullptr;
    Cdinfo.resetsignal = -1;
    Cdinfo.resetfailed = 0;
    Cdinfo.dirbuffersize = 0;
}

} // namespace

// Read-only access must be asked for. The path is matched without its device prefix, with slashes
// for backslashes and in upper case: "cdrom0:\data\a.bin" is looked up as "/DATA/A.BIN". Returns
// -1 when nothing matches or no handle is free.
int Ps2DvdFileDeviceDriver::Open(const char *name, int flags, int *) {
    if (!(flags & OvurFile::OPEN_READONLY) || !name || !Cdinfo.dirinfo)
        return -1;
    if (strncmp(name, "cdrom0:", 7) == 0)
        name += 7;
    char path[256];
    size_t n = strlen(name);
    if (n >= sizeof(path))
        return -1;
    for (size_t i = 0; i <= n; ++i) {
        char c = name[i];
        if (c == '\\')
            c = '/';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        path[i] = c;
    }
    // The seed must be the one the table was finally built with, which CDVD_hashdirectory may have
    // changed from the configured one.
    uint32_t h = CDVD_hashname(path, Cdinfo.hashseed);
    FILEINFO *end = Cdinfo.dirinfo + Cdinfo.numfiles;
    FILEINFO *fi = std::lower_bound(Cdinfo.dirinfo, end, h,
                                    [](const FILEINFO &f, uint32_t v) { return f.hashvalue < v; });
    if (fi == end || fi->hashvalue != h)
        return -1;
    gHandleLock.Lock();
    CDFILEHANDLE *handle = Cdinfo.FreeHandleQueue;
    if (handle) {
        Cdinfo.FreeHandleQueue = handle->link;
        handle->link = nullptr;
        handle->fi = fi;
        handle->offset = 0;
    }
    gHandleLock.Unlock();
    return handle ? static_cast<int>(handle - Cdinfo.filehandlemem) : -1;
}

void Ps2DvdFileDeviceDriver::Close(int handle) {
    // A slot that is already free comes back as null, so closing twice in a row does not link it
    // into the queue twice, which would hand one slot to two opens.
    CDFILEHANDLE *h = HandleAt(handle);
    if (!h)
        return;
    gHandleLock.Lock();
    h->fi = nullptr;
    h->offset = 0;
    h->link = Cdinfo.FreeHandleQueue;
    Cdinfo.FreeHandleQueue = h;
    gHandleLock.Unlock();
}

// Returns the bytes delivered, cut at the end of the file, and moves the offset by that much; 0
// covers bad arguments, the end of the file and a read whose first piece failed.
int64_t Ps2DvdFileDeviceDriver::Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *, int) {
    CDFILEHANDLE *h = HandleAt(handle);
    if (!h || !buffer || size <= 0 || h->offset < 0 || h->offset >= h->fi->size)
        return 0;
    int64_t count = std::min<int64_t>(size, h->fi->size - h->offset);
    // Cdinfo.ri, the sector buffer and the buffered bit describe a single read, so the lock is
    // held until the last piece is done, including any wait for a drive reset.
    gReadLock.Lock();
    READINFO &ri = Cdinfo.ri;
    ri.bytesremaining = static_cast<int>(count);
    ri.buf = static_cast<uint8_t *>(buffer);
    // Offset 5000 is byte 904 of the file's third sector, so sectorstart becomes fi->sector + 2.
    ri.byteoffset = h->offset % CDVD_SECTOR_SIZE;
    ri.sectorstart = h->fi->sector + h->offset / CDVD_SECTOR_SIZE;
    PlanPiece();
    // The buffered sector can serve the first piece only. The size test leaves a run of several
    // sectors to the drive; a piece that passes lies within one sector, so sectorstart moves by
    // exactly 1.
    if (ri.sectorstart == Cdinfo.sectbufsectnum && ri.bytes <= CDVD_SECTOR_SIZE) {
        memcpy(ri.buf, Cdinfo.sectbuf + ri.byteoffset, static_cast<size_t>(ri.bytes));
        ri.buf += ri.bytes;
        ri.bytesremaining -= ri.bytes;
        ri.sectorstart += 1;
        ri.byteoffset = 0;
        if (ri.bytesremaining > 0)
            PlanPiece();
    }
    if (ri.bytesremaining > 0) {
        PRINT_string(PRINT_FILE, "DvdRead: Data is not prebuffered; doing a normal read\n");
        if (!DvdRead())
            count -= ri.bytesremaining;
    }
    gReadLock.Unlock();
    h->offset += static_cast<int>(count);
    return count;
}

int64_t Ps2DvdFileDeviceDriver::Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *, int) {
    CDFILEHANDLE *h = HandleAt(handle);
    if (!h)
        return position;
    // Counting from the end goes backwards: position 100 in a 1000-byte file gives offset 900.
    int64_t offset = mode == OvurFile::SEEK_FROM_CURRENT ? h->offset + position
                     : mode == OvurFile::SEEK_FROM_END   ? h->fi->size - position
                                                         : position;
    // Anything before the start becomes -1, which Read answers with 0 bytes; the upper bound keeps
    // the value within int.
    h->offset = static_cast<int>(std::clamp<int64_t>(offset, -1, 0x7FFFFFFF));
    return position;
}

int64_t Ps2DvdFileDeviceDriver::Getsize(int handle) {
    CDFILEHANDLE *h = HandleAt(handle);
    return h ? h->fi->size : 0;
}

int64_t Ps2DvdFileDeviceDriver::QueryLocation(int handle) {
    CDFILEHANDLE *h = HandleAt(handle);
    // Widened before multiplying: sector 1500000 is byte 3072000000, beyond a 32-bit int.
    return h ? static_cast<int64_t>(h->fi->sector) * CDVD_SECTOR_SIZE : 0;
}

bool CDVD_IsMounted() {
    return Cdinfo.dirinfo != nullptr;
}

const char *CDVD_GetMountProblem() {
    return gMountProblem;
}

bool CDVD_ResetNeeded() {
    return (Cdinfo.status & CDINFO_STATUS_RESETNEEDED) != 0;
}

void CDVD_resettask() {
    if (!CDVD_ResetNeeded())
        return;
    // The reader that raised the flag is asleep in DvdRead and still holds gReadLock, so the plan
    // cannot change during the reset.
    const READINFO piece = Cdinfo.ri;
    const bool buffered = (Cdinfo.status & CDINFO_STATUS_BUFFERED) != 0;
    bool recovered = false;
    // Bounded: a drive that stays broken gives up the read instead of
    // blocking the device thread for ever.
    for (int round = 1; round <= kResetRounds && !recovered; ++round) {
        const int waitMs = 2 * round;
        bool initialised = false;
        for (int i = 0; i < 5 && !initialised; ++i) {
            initialised = sceCdInit(CDVD_INIT_INIT) != 0;
            if (!initialised) {
                THREAD_yield(30);
                for (int k = 0; k < 5 && !sceCdInit(CDVD_INIT_EXIT); ++k)
                    THREAD_yield(30);
            }
        }
        if (!initialised)
            continue;
        sceCdMmode(gFileSysOpts.DiscType);
        THREAD_yield(waitMs);
        // The trial read of sector 16 lands in the sector buffer, so whatever it held is given up
        // first.
        Cdinfo.sectbufsectnum = 0;
        if (!IssueRead(16, 1, Cdinfo.sectbuf) || !WaitComplete() || sceCdGetError() != CDVD_ERR_NONE) {
            THREAD_yield(waitMs);
            continue;
        }
        recovered = true;
        // Reads the piece again, one sector at a time, to where DvdRead wanted it: for a direct
        // piece, s = 3 goes to buf + 6144, while a buffered piece is a single sector. One failure
        // sends the whole procedure into the next round.
        for (int s = 0; s < piece.sectorcount && recovered; ++s) {
            uint8_t *dest = buffered ? Cdinfo.sectbuf : piece.buf + static_cast<size_t>(s) * CDVD_SECTOR_SIZE;
            if (!WaitReady() || !IssueRead(static_cast<uint32_t>(piece.sectorstart + s), 1, dest) ||
                !WaitComplete() || sceCdGetError() != CDVD_ERR_NONE) {
                THREAD_yield(30);
                recovered = false;
            }
        }
    }
    // The result is stored and the flag lowered before the signal, because the reader may run on
    // as soon as it wakes: it checks resetfailed at once and can raise the flag again for a later
    // piece.
    Cdinfo.resetfailed = recovered ? 0 : 1;
    Cdinfo.status &= ~static_cast<uint32_t>(CDINFO_STATUS_RESETNEEDED);
    KernelSignalSema(Cdinfo.resetsignal);
}

// Init registers this as a sync task. It does nothing until DvdRead raises the flag, and then
// keeps its thread busy for as long as the reset takes.
void CDVD_watchdogtimeout(void *, int) {
    if (CDVD_ResetNeeded())
        CDVD_resettask();
}
