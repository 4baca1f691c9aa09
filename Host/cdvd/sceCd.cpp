/*
 * Emulates a DVD drive on top of a disc image that is either an open file or a copied memory
 * block. An image is inserted, sceCdInit is called, and sceCdRead then copies the sectors before
 * it returns, leaving its outcome for sceCdGetError. All state sits in one Drive object, and the
 * functions that touch it take its lock. Tests can make initialisations, reads or one particular
 * sector fail through counters kept in the same object.
 */
#include "Host/cdvd/sceCd.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The drive's state. Host memory here comes from malloc, not the game's
// pools: the drive exists before and after the game's memory does.
struct Drive {
    std::mutex Lock;
    // At most one of Fd and Memory holds an image, and Sectors is nonzero exactly while one is
    // inserted.
    int Fd = -1;
    uint8_t *Memory = nullptr;
    uint32_t Sectors = 0;
    bool Initialised = false;
    bool TrayOpen = false;
    int Error = CDVD_ERR_NONE;
    int Refusals = 0;
    int Errors = 0;
    int InitFailures = 0;
    // Signed and 64 bits wide, so that -1 lies outside the range of sector numbers.
    int64_t BadSector = -1;
    Host::Cdvd::Stats Counters{};
    char Name[512] = "";
};

Drive &TheDrive() {
    static Drive drive;
    return drive;
}

// Releases only the image. Tray state, last error, fault settings and statistics outlive a change
// of disc.
void EjectLocked(Drive &d) {
    if (d.Fd >= 0)
        close(d.Fd);
    d.Fd = -1;
    free(d.Memory);
    d.Memory = nullptr;
    d.Sectors = 0;
    d.Name[0] = '\0';
}

// Copies whole sectors out of the image; false when a sector is missing.
bool ReadImage(Drive &d, uint32_t lsn, uint32_t count, uint8_t *out) {
    // Subtracting avoids the overflow that lsn + count could have. With 100 sectors, a read at 98
    // may take 2 sectors but not 3.
    if (lsn >= d.Sectors || count > d.Sectors - lsn)
        return false;
    size_t bytes = static_cast<size_t>(count) * CDVD_SECTOR_SIZE;
    // Widened before multiplying: sector 2097152 starts at byte 4294967296, which no longer fits
    // 32 bits.
    off_t at = static_cast<off_t>(lsn) * CDVD_SECTOR_SIZE;
    if (d.Memory) {
        memcpy(out, d.Memory + at, bytes);
        return true;
    }
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = pread(d.Fd, out + done, bytes - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means the file has become shorter since it was inserted.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int sceCdInit(int mode) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // Every other mode counts as an initialisation. Shutting down leaves the image in the drive
    // and is not counted in the statistics.
    if (mode == CDVD_INIT_EXIT) {
        d.Initialised = false;
        return 1;
    }
    d.Counters.Inits++;
    // A failure made on purpose uses up one count and leaves the earlier state as it was, so a
    // drive already initialised stays so.
    if (d.InitFailures > 0) {
        d.InitFailures--;
        return 0;
    }
    d.Initialised = true;
    d.Error = CDVD_ERR_NONE;
    return 1;
}

int sceCdMmode(int media) {
    return media >= 0 ? 1 : 0;
}

int sceCdDiskReady(int) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The mode is ignored: the answer comes at once, even for a caller that asked to wait.
    return (d.Sectors && !d.TrayOpen) ? CDVD_DISK_READY : CDVD_DISK_NOT_READY;
}

// The result says only whether the read was accepted; an accepted one that fails still returns 1
// and sets the error. After InjectFaults(2, 1), two calls return 0, the third returns 1 with
// CDVD_ERR_READ and the fourth reads normally.
int sceCdRead(uint32_t lsn, uint32_t sectors, void *buffer, const sceCdRMode *) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    d.Counters.ReadsIssued++;
    // Tested before the injected refusals, so calls turned away here do not use those up.
    if (!d.Initialised || !buffer || d.TrayOpen) {
        if (!d.Initialised)
            d.Error = CDVD_ERR_NOT_INIT;
        return 0;
    }
    if (d.Refusals > 0) {
        d.Refusals--;
        return 0;
    }
    d.Counters.ReadsAccepted++;
    // The read runs to completion here; sceCdSync then finds it done.
    if (!d.Sectors) {
        d.Error = CDVD_ERR_NO_DISC;
    } else if (d.Errors > 0) {
        // Used up only with a disc present, as the missing disc is reported first.
        d.Errors--;
        d.Error = CDVD_ERR_READ;
    } else if (d.BadSector >= 0 && d.BadSector >= lsn && d.BadSector < static_cast<int64_t>(lsn) + sectors) {
        d.Error = CDVD_ERR_READ;
    } else if (lsn >= d.Sectors || sectors > d.Sectors - lsn) {
        d.Error = CDVD_ERR_END_OF_DISC;
    } else if (!ReadImage(d, lsn, sectors, static_cast<uint8_t *>(buffer))) {
        d.Error = CDVD_ERR_READ;
    } else {
        d.Error = CDVD_ERR_NONE;
        d.Counters.SectorsRead += sectors;
    }
    return 1;
}

int sceCdSync(int) {
    // sceCdRead has finished its copy by the time it returns, so there is never a read to wait
    // for.
    return 0;
}

int sceCdGetError() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The value stays until the next accepted read or successful sceCdInit replaces it; a refused
    // read changes it only when the drive is not initialised.
    return d.Error;
}

int sceCdStatus() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    return d.TrayOpen ? 1 : 0;
}

int sceCdGetDiskType() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // Unlike sceCdDiskReady, this does not look at the tray, so an open drive still names its
    // disc.
    return d.Sectors ? CDVD_TYPE_PS2DVD : CDVD_TYPE_NODISC;
}

namespace Host::Cdvd {

bool InsertImageFile(const char *path, char *problem, int problemSize) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The old disc goes first, so a failed insertion leaves the drive empty.
    EjectLocked(d);
    auto refuse = [&](const char *why) {
        if (problem && problemSize > 0)
            snprintf(problem, static_cast<size_t>(problemSize), "%s", why);
        return false;
    };
    if (!path || !*path)
        return refuse("no file named");
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < CDVD_SECTOR_SIZE) {
        close(fd);
        return refuse("not a file of whole 2048-byte sectors");
    }
    // A partial sector at the end is left out: a file of 5000 bytes gives 2 sectors, and its last
    // 904 bytes cannot be read.
    uint64_t sectors = static_cast<uint64_t>(st.st_size) / CDVD_SECTOR_SIZE;
    // The descriptor stays open until the disc is ejected, and ReadImage reads through it.
    d.Fd = fd;
    d.Sectors = sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sectors);
    snprintf(d.Name, sizeof(d.Name), "%s", path);
    return true;
}

bool InsertImageMemory(const void *data, size_t size) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    EjectLocked(d);
    size_t sectors = size / CDVD_SECTOR_SIZE;
    if (!data || !sectors || sectors > 0xFFFFFFFFu)
        return false;
    // The copy belongs to the drive and is freed on eject, so the caller may release its own data
    // after the call.
    d.Memory = static_cast<uint8_t *>(malloc(sectors * CDVD_SECTOR_SIZE));
    if (!d.Memory)
        return false;
    memcpy(d.Memory, data, sectors * CDVD_SECTOR_SIZE);
    d.Sectors = static_cast<uint32_t>(sectors);
    snprintf(d.Name, sizeof(d.Name), "(memory image)");
    return true;
}

void Eject() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    EjectLocked(d);
}

const char *GetImageName() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // Points into the drive's own buffer, whose text the next insertion or eject rewrites.
    return d.Name;
}

uint32_t GetSectorCount() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    return d.Sectors;
}

void SetTrayOpen(bool open) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The disc stays in: opening makes reads be refused, and closing brings the same image back.
    d.TrayOpen = open;
}

void InjectFaults(int refusals, int errors, int initFailures) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // The counts replace what was left of earlier ones, so passing zeros ends the injection.
    d.Refusals = refusals;
    d.Errors = errors;
    d.InitFailures = initFailures;
}

void SetBadSector(int64_t lsn) {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    d.BadSector = lsn;
}

Stats GetStats() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    return d.Counters;
}

void ResetStats() {
    Drive &d = TheDrive();
    std::lock_guard<std::mutex> guard(d.Lock);
    // Clears the statistics only; pending faults and the bad sector stay set.
    d.Counters = Stats{};
}

} // namespace Host::Cdvd
