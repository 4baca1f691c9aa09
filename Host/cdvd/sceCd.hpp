#pragma once

// Stand-in for the console's DVD drive library. The "disc" is an ISO 9660
// image (a file, or a block of memory for tests): 2048-byte sectors addressed
// by logical sector number. Reads are issued and then synchronised as on the
// drive; errors are reported the way the drive reports them, through
// sceCdGetError after the read has completed.
#include <cstddef>
#include <cstdint>

static constexpr int CDVD_SECTOR_SIZE = 2048;

// Read mode handed with every read.
struct sceCdRMode {
    uint8_t trycount;    // drive-internal retries (0 = drive default)
    uint8_t spindlctrl;  // spindle control (1 = nominal speed)
    uint8_t datapattern; // sector data size (0 = 2048 bytes)
    uint8_t pad;
};

// sceCdInit modes.
static constexpr int CDVD_INIT_INIT = 0;
static constexpr int CDVD_INIT_EXIT = 5;

// sceCdDiskReady results.
static constexpr int CDVD_DISK_READY = 2;
static constexpr int CDVD_DISK_NOT_READY = 6;

// sceCdGetDiskType results used by the game.
static constexpr int CDVD_TYPE_NODISC = 0x00;
static constexpr int CDVD_TYPE_PS2DVD = 0x14;

// sceCdGetError results.
static constexpr int CDVD_ERR_NONE = 0x00;
static constexpr int CDVD_ERR_NO_DISC = 0x01;     // no image present
static constexpr int CDVD_ERR_NOT_INIT = 0x02;    // read before sceCdInit
static constexpr int CDVD_ERR_READ = 0x30;        // unreadable sector
static constexpr int CDVD_ERR_END_OF_DISC = 0x32; // sector beyond the volume

// 1 on success, 0 on failure (mode 5 shuts the library down).
int sceCdInit(int mode);
// Media mode (1 CD, 2 DVD); 1 on success.
int sceCdMmode(int media);
// Mode 0 waits for the drive, mode 1 only asks; CDVD_DISK_READY or CDVD_DISK_NOT_READY.
int sceCdDiskReady(int mode);
// Issues a read of `sectors` sectors from `lsn` into `buffer`; 1 when the
// drive accepted it, 0 when it is busy or refuses.
int sceCdRead(uint32_t lsn, uint32_t sectors, void *buffer, const sceCdRMode *mode);
// Mode 0 waits for the read in progress; mode 1 polls: 0 complete, 1 busy.
int sceCdSync(int mode);
// Error of the last completed command.
int sceCdGetError();
// Drive status; 1 while the tray is open.
int sceCdStatus();
// Kind of disc in the drive.
int sceCdGetDiskType();

namespace Host::Cdvd {

// Puts an image file into the drive; false (with the problem in `problem`,
// when given) when it cannot be opened or holds no whole sector.
bool InsertImageFile(const char *path, char *problem = nullptr, int problemSize = 0);
// Puts a memory image into the drive; the bytes are copied.
bool InsertImageMemory(const void *data, size_t size);
// Takes the disc out.
void Eject();
// The image file in the drive ("" without one).
const char *GetImageName();
// Whole sectors of the disc in the drive (0 without one).
uint32_t GetSectorCount();

// Tray state as sceCdStatus reports it.
void SetTrayOpen(bool open);

// Fault injection for tests: the next `refusals` issues of sceCdRead are not
// accepted; of the accepted reads after those, the next `errors` complete
// with CDVD_ERR_READ. `initFailures` makes as many sceCdInit(0) calls fail.
void InjectFaults(int refusals, int errors, int initFailures = 0);
// Refuses every read of the given sector from now on (-1: none).
void SetBadSector(int64_t lsn);

struct Stats {
    uint32_t ReadsIssued;   // sceCdRead calls
    uint32_t ReadsAccepted; // sceCdRead calls accepted
    uint32_t SectorsRead;   // sectors transferred
    uint32_t Inits;         // sceCdInit(0) calls
};
Stats GetStats();
void ResetStats();

} // namespace Host::Cdvd
