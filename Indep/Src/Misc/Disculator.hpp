#pragma once
// The disc archive device "discu:". Most game files live inside a few large
// archive files on the disc; the directory file (e.g. "JYX\ZDIR.BIN") holds
// one 24-byte record per stored copy, sorted by the file-name hash, and the
// archive list "%sNAMES.HOO" names the archive files. Reads of an archived
// file go through the archive file's handle on the disc device.

#include "Nokra/bMutex.hpp"
#include "ovurcore/filesys/DeviceDriver.hpp"

#include <atomic>
#include <cstdint>

struct bFileDirectoryEntry {
    uint32_t Hash; // bFileGetFilenameHash of the path from the disc root
    int32_t FileNumber;
    int32_t LocalSectorOffset;
    int32_t TotalSectorOffset; // over all archive files in disc order
    int32_t Size;
    uint32_t Checksum; // carried, not checked
};
static_assert(sizeof(bFileDirectoryEntry) == 24);

constexpr int DISCULATOR_MAX_GIANT_FILES = 30;
constexpr int DISCULATOR_GIANT_NAME_SIZE = 64;
constexpr int DISCULATOR_SECTOR_SIZE = 2048;
constexpr int DISCULATOR_NUM_OPEN_FILES = 68;
// A short archive read is tried this often before the read fails.
constexpr int DISCULATOR_READ_ATTEMPTS = 5;

struct SlotPool;

struct OpenDisculatorFile {
    const char *filename; // shared string
    uint32_t nameHash;
    int giantFileNum;
    int localSectorOffset;
    int totalSectorOffset;
    uint64_t size;
    uint64_t seekPos;
};

class DisculatorDriver : public OvurFile::DeviceDriver {
public:
    bFileDirectoryEntry *pDirectoryEntryTable;
    int NumDirectoryEntries;
    char GiantDataFileName[DISCULATOR_MAX_GIANT_FILES][DISCULATOR_GIANT_NAME_SIZE];
    int GiantDataFileHandle[DISCULATOR_MAX_GIANT_FILES];
    std::atomic<int> CurrentSector;
    std::atomic<int> TotalDeltaSector;

    static DisculatorDriver *sDisculatorDriver;

    DisculatorDriver();
    ~DisculatorDriver() override;

    // Loads the directory and opens the archive files; null when the
    // directory is missing or damaged.
    static DisculatorDriver *Create(const char *directoryFile, const char *archiveFolder);

    int Init() override;
    void Restore() override {}
    int Open(const char *name, int flags, int *parent) override;
    void Close(int handle) override;
    int64_t Read(int handle, void *buffer, int64_t size, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Seek(int handle, int64_t position, int mode, OvurFile::DeviceDriver *parentDriver,
                 int parentHandle) override;
    int64_t Getsize(int handle) override;
    int64_t QueryLocation(int handle) override;
    int64_t Write(int, const void *, int64_t, OvurFile::DeviceDriver *, int) override { return 0; }
    int Remove(const char *) override { return 0; }
    int64_t Getspace() override { return 0; }

    const bFileDirectoryEntry *FindDirectoryEntry(const char *name) const;
    // The device index while it is added, else -1.
    int DeviceIndex() const { return mDeviceIndex; }

private:
    bool LoadDirectory(const char *directoryFile);
    void LoadGiantFiles(const char *archiveFolder);
    bool CheckAgainstGiantFiles(const char *directoryFile);
    OpenDisculatorFile *FileAt(int handle);

    SlotPool *mOpenFilePool;
    bMutex mSlotPoolMutex; // DisculatorSlotPoolMutex
    bMutex mReadMutex;     // one seek-and-read pair at a time
    bool mOpenSlots[DISCULATOR_NUM_OPEN_FILES];
    int mDeviceIndex;
    char mDirectoryName[DISCULATOR_GIANT_NAME_SIZE];
    char mListName[DISCULATOR_GIANT_NAME_SIZE];
    friend int bInitDisculatorDriver(const char *, const char *);
    friend void bCloseDisculatorDriver();
};

// False, with a message naming `name` and the record, when a record names
// no possible archive file, has a negative offset or size, or is out of order.
bool bFileCheckDirectoryEntries(const bFileDirectoryEntry *table, int count, const char *name);

// 1 when the archive device was added first in the search path; 0 when one
// exists already or the directory cannot be loaded.
int bInitDisculatorDriver(const char *directoryFile, const char *archiveFolder);
// Takes the device out of the file system and closes its archive files
// (shut-down before the file system is restored).
void bCloseDisculatorDriver();
