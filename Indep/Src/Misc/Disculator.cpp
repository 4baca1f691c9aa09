/*
 * Serves files packed into a few large archive files as the device "discu:". A directory table,
 * sorted by name hash, gives each file's archive number, sector offsets and size. Create loads the
 * table, opens the archives listed in NAMES.HOO and checks one against the other. Open looks a
 * name up and takes a slot, whose number is the handle; Read turns the file position into an
 * archive position and reads through the parent driver. bInitDisculatorDriver registers the device
 * and its search location, bCloseDisculatorDriver removes both.
 */
#include "Misc/Disculator.hpp"

#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

DisculatorDriver *DisculatorDriver::sDisculatorDriver = nullptr;

namespace {

const char kDeviceName[] = "discu:";
// The length without the terminator. Open skips this many characters, and the search path clean-up
// looks at the character right after them.
constexpr int kDeviceNameLength = 6;

// Completion callback of the directory read. LoadDirectory presets the target to -1, so a read
// that never reported fails its size check.
void NoteBytesRead(void *param, int numRead) {
    *static_cast<int *>(param) = numRead;
}

} // namespace

// A failed pool allocation is not reported here; Create tests mOpenFilePool before it goes on.
DisculatorDriver::DisculatorDriver()
    : DeviceDriver(kDeviceName), pDirectoryEntryTable(nullptr), NumDirectoryEntries(0), GiantDataFileName{},
      CurrentSector(0), TotalDeltaSector(0), mOpenFilePool(nullptr), mOpenSlots{},
      mDeviceIndex(-1), mDirectoryName{}, mListName{} {
    for (int &h : GiantDataFileHandle)
        h = -1;
    mSlotPoolMutex.Create();
    mReadMutex.Create();
    mOpenFilePool =
        bNewSlotPool(sizeof(OpenDisculatorFile), DISCULATOR_NUM_OPEN_FILES, "OpenDisculatorFileSlotPool", 0);
}

// Also runs on a driver that Create gave up half-way, so each resource is tested before it is
// released. Archive handles can only be closed while the file system is up.
DisculatorDriver::~DisculatorDriver() {
    if (bIsFileSysInitialized) {
        for (int &h : GiantDataFileHandle)
            if (h > 0)
                FILESYS_closesync(h, BFILE_PRIORITY);
    }
    for (int &h : GiantDataFileHandle)
        h = -1;
    if (pDirectoryEntryTable)
        bFree(pDirectoryEntryTable);
    pDirectoryEntryTable = nullptr;
    if (mOpenFilePool)
        bDeleteSlotPool(mOpenFilePool);
    mReadMutex.Destroy();
    mSlotPoolMutex.Destroy();
}

// The table comes first and the archives second, because the final check compares the two. An
// archive that cannot be opened is not fatal, but a damaged table or an archive too short for its
// records gives null.
DisculatorDriver *DisculatorDriver::Create(const char *directoryFile, const char *archiveFolder) {
    if (!directoryFile || !archiveFolder || !bFileExists(directoryFile))
        return nullptr;
    DisculatorDriver *d = new (std::nothrow) DisculatorDriver();
    if (!d)
        return nullptr;
    if (!d->mOpenFilePool || !d->LoadDirectory(directoryFile)) {
        delete d;
        return nullptr;
    }
    d->LoadGiantFiles(archiveFolder);
    if (!d->CheckAgainstGiantFiles(directoryFile)) {
        delete d;
        return nullptr;
    }
    return d;
}

// A file without a whole record still succeeds and leaves the table empty, so lookups find
// nothing. A failed open, a short read or a bad record gives false. The member takes the table
// over only after the checks; until then each failure path frees it.
bool DisculatorDriver::LoadDirectory(const char *directoryFile) {
    bSafeStrCpy(mDirectoryName, directoryFile);
    bFile *f = bOpen(directoryFile, BOPEN_MODE_READONLY);
    if (!f)
        return false;
    int size = bFileSize(f);
    // Rounds down to whole records: 100 bytes give 4 records of 24 bytes, and the last 4 bytes are
    // reported and ignored.
    int count = size / static_cast<int>(sizeof(bFileDirectoryEntry));
    if (size % static_cast<int>(sizeof(bFileDirectoryEntry)) != 0)
        ReportFileProblem(
            "bFile", directoryFile,
            "%d bytes is not a whole number of 24-byte records (cut short?); the %d bytes after "
            "the last whole record are ignored",
            size, size % static_cast<int>(sizeof(bFileDirectoryEntry)));
    if (count == 0) {
        ReportFileProblem("bFile", directoryFile, "holds no archive records");
        bClose(f);
        return true;
    }
    int bytes = count * static_cast<int>(sizeof(bFileDirectoryEntry));
    bFileDirectoryEntry *table = static_cast<bFileDirectoryEntry *>(bMalloc(bytes, 0));
    int got = -1;
    bReadAsyncWithResult(f, table, bytes, NoteBytesRead, &got);
    bWaitUntilAsyncDone(f);
    bClose(f);
    if (got != bytes) {
        ReportFileProblem("bFile", directoryFile, "only %d of its %d bytes could be read", got < 0 ? 0 : got,
                          bytes);
        bFree(table);
        return false;
    }
    if (!bFileCheckDirectoryEntries(table, count, directoryFile)) {
        bFree(table);
        return false;
    }
    pDirectoryEntryTable = table;
    NumDirectoryEntries = count;
    return true;
}

// Opens the listed archives. The folder is put before each name as it stands, so it must bring its
// own trailing separator. Failures are reported, not returned: the handle stays -1 and Open
// refuses the files of that archive.
void DisculatorDriver::LoadGiantFiles(const char *archiveFolder) {
    char listName[128];
    // The 10 are the nine characters of NAMES.HOO and the terminator, so a folder of 118
    // characters just fits the 128-byte buffer.
    if (bStrLen(archiveFolder) + 10 > static_cast<int>(sizeof(listName)))
        return;
    bSNPrintf(listName, sizeof(listName), "%sNAMES.HOO", archiveFolder);
    bSafeStrCpy(mListName, listName);
    if (!bFileExists(listName)) {
        ReportFileProblem("bFile", listName, "missing from the disc; the disc archive has no archive files");
        return;
    }
    const bool required = IsRequiredStartupFile(listName);
    KavoScript script(listName, false);
    // A list that lost part of itself cannot say which number is which file.
    if (script.IncludeRefused()) {
        char why[256];
        bSafeStrCpy(why, script.GetError());
        int n = bStrLen(why);
        while (n > 0 && why[n - 1] == '\n')
            why[--n] = 0;
        ReportFileProblem("bFile", listName, "refused: %s", why);
        return;
    }
    // The command's position in the list is the archive number the records refer to. A skipped
    // command still uses up its number: if the second is not an "Outfile:", the third is archive 2
    // all the same.
    for (int i = 0; i < DISCULATOR_MAX_GIANT_FILES; i++) {
        const char *command = script.GetNextCommand();
        if (!command)
            break;
        if (bStrICmp(command, "Outfile:") != 0 || !script.IsAnotherArgument())
            continue;
        const char *argument = script.GetNextArgumentString();
        if (!argument)
            continue;
        char *name = GiantDataFileName[i];
        const int length = bStrLen(archiveFolder) + bStrLen(argument);
        // The length leaves out the terminator, so a name of exactly the buffer's size is already
        // too long.
        if (length >= DISCULATOR_GIANT_NAME_SIZE) {
            // The fault and the entry first: the name itself may be of any length.
            ReportFileProblem(
                "bFile", listName,
                "Outfile %d is too long: %d characters with the folder, at most %d (\"%.40s...\")", i, length,
                DISCULATOR_GIANT_NAME_SIZE - 1, argument);
            continue;
        }
        bSNPrintf(name, DISCULATOR_GIANT_NAME_SIZE, "%s%s", archiveFolder, argument);
        // The archive files of a list start-up needs are needed as much.
        if (required)
            AddRequiredStartupFile(name);
        if (FILESYS_existssync(name, BFILE_PRIORITY)) {
            int h = FILESYS_opensync(name, OvurFile::OPEN_READONLY, BFILE_PRIORITY);
            // An open result of 0 counts as a failure and is stored as -1, the value Open tests
            // for.
            GiantDataFileHandle[i] = h ? h : -1;
        }
        if (GiantDataFileHandle[i] == -1)
            ReportFileProblem("bFile", name, "listed in \"%s\" but cannot be opened", listName);
    }
}

// Relies on bFileCheckDirectoryEntries having confirmed every FileNumber, since it indexes the
// arrays with them. Records of an archive that is not open are passed over, and only the first one
// whose archive has no name is reported.
bool DisculatorDriver::CheckAgainstGiantFiles(const char *directoryFile) {
    int64_t sizes[DISCULATOR_MAX_GIANT_FILES];
    for (int i = 0; i < DISCULATOR_MAX_GIANT_FILES; i++)
        sizes[i] = GiantDataFileHandle[i] > 0 ? FILESYS_sizesync(GiantDataFileHandle[i], BFILE_PRIORITY) : -1;
    int unlisted = 0;
    for (int i = 0; i < NumDirectoryEntries; i++) {
        const bFileDirectoryEntry &e = pDirectoryEntryTable[i];
        int64_t archiveSize = sizes[e.FileNumber];
        if (archiveSize < 0) {
            // An archive file that is listed but missing was reported with the list.
            if (!GiantDataFileName[e.FileNumber][0] && !unlisted++)
                ReportFileProblem("bFile", mListName,
                                  "names no archive file %d, which record %d of \"%s\" (hash 0x%08x) is in",
                                  e.FileNumber, i, directoryFile, e.Hash);
            continue;
        }
        // Widened to 64 bits before the multiplication, as a byte position can exceed an int even
        // where the sector number fits.
        int64_t end = static_cast<int64_t>(e.LocalSectorOffset) * DISCULATOR_SECTOR_SIZE + e.Size;
        if (end > archiveSize) {
            ReportFileProblem(
                "bFile", GiantDataFileName[e.FileNumber],
                "%lld bytes, too short (cut short?) for record %d of \"%s\" (hash 0x%08x, sector "
                "%d, %d bytes), which ends at byte %lld",
                static_cast<long long>(archiveSize), i, directoryFile, e.Hash, e.LocalSectorOffset, e.Size,
                static_cast<long long>(end));
            return false;
        }
    }
    return true;
}

// Stops at the first bad record and reports it. The order matters because FindDirectoryEntry
// searches by halves; equal hashes may stand side by side, which is how copies of one file are
// stored.
bool bFileCheckDirectoryEntries(const bFileDirectoryEntry *table, int count, const char *name) {
    for (int i = 0; i < count; i++) {
        const bFileDirectoryEntry &e = table[i];
        const char *problem = nullptr;
        if (e.FileNumber < 0 || e.FileNumber >= DISCULATOR_MAX_GIANT_FILES)
            problem = "archive file number out of range";
        else if (e.LocalSectorOffset < 0 || e.TotalSectorOffset < 0)
            problem = "negative sector offset";
        else if (e.Size < 0)
            problem = "negative size";
        else if (i > 0 && table[i - 1].Hash > e.Hash)
            problem = "records not sorted by hash";
        if (problem) {
            ReportFileProblem("bFile", name,
                              "record %d (hash 0x%08x, archive file %d, sector %d, %d bytes): %s", i, e.Hash,
                              e.FileNumber, e.LocalSectorOffset, e.Size, problem);
            return false;
        }
    }
    return true;
}

int DisculatorDriver::Init() {
    CurrentSector = 0;
    TotalDeltaSector = 0;
    return 1;
}

// Compares hashes alone, as the table holds no names. The search may land on any one of several
// copies, so it steps back to the first and then weighs them all.
const bFileDirectoryEntry *DisculatorDriver::FindDirectoryEntry(const char *name) const {
    if (NumDirectoryEntries <= 0 || !pDirectoryEntryTable)
        return nullptr;
    uint32_t hash = bFileGetFilenameHash(name);
    int low = 0;
    int high = NumDirectoryEntries - 1;
    int found = -1;
    while (low <= high) {
        int mid = (low + high) / 2;
        uint32_t h = pDirectoryEntryTable[mid].Hash;
        if (h < hash) {
            low = mid + 1;
        } else if (h > hash) {
            high = mid - 1;
        } else {
            found = mid;
            break;
        }
    }
    if (found < 0)
        return nullptr;
    while (found > 0 && pDirectoryEntryTable[found - 1].Hash == hash)
        found--;
    // Among copies, the one nearest to where the head stopped.
    const bFileDirectoryEntry *best = &pDirectoryEntryTable[found];
    int current = CurrentSector;
    int64_t bestDistance = 0x7FFFFFFF;
    for (int i = found; i < NumDirectoryEntries && pDirectoryEntryTable[i].Hash == hash; i++) {
        int64_t d = std::llabs(static_cast<int64_t>(pDirectoryEntryTable[i].TotalSectorOffset) - current);
        // With the head at sector 700, copies at 100 and 900 lie 600 and 200 away, so the second
        // wins. On a tie the earlier record stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = &pDirectoryEntryTable[i];
        }
    }
    return best;
}

// A handle is a slot number. Null comes back for one out of range or not open, which the callers
// turn into doing nothing or returning 0.
OpenDisculatorFile *DisculatorDriver::FileAt(int handle) {
    if (handle < 0 || handle >= DISCULATOR_NUM_OPEN_FILES || !mOpenSlots[handle])
        return nullptr;
    return static_cast<OpenDisculatorFile *>(mOpenFilePool->GetSlot(handle));
}

// Returns the slot number, or -1 when the file is not in the archive, its archive is not open or
// no slot is free. The parent output receives the archive's own handle, the one Read needs as
// parentHandle.
int DisculatorDriver::Open(const char *name, int flags, int *parent) {
    // The archive is read only; a writer goes on to the next search location.
    if (!name || !(flags & OvurFile::OPEN_READONLY))
        return -1;
    // Device prefix and leading slashes are not part of the hashed name: "discu:/A/B.BIN" and
    // "A/B.BIN" find the same record.
    const char *p = name;
    if (bStrNCmp(p, kDeviceName, kDeviceNameLength) == 0)
        p += kDeviceNameLength;
    while (*p == '/' || *p == '\\')
        p++;
    const bFileDirectoryEntry *e = FindDirectoryEntry(p);
    if (!e)
        return -1;
    int archive = GiantDataFileHandle[e->FileNumber];
    if (archive == -1)
        return -1;
    // Taking the slot and marking it open happen under one lock, so two threads cannot disagree on
    // which slots are in use.
    mSlotPoolMutex.Lock();
    OpenDisculatorFile *f = static_cast<OpenDisculatorFile *>(bMalloc(mOpenFilePool));
    int slot = f ? bGetSlotNumber(mOpenFilePool, f) : -1;
    if (f && (slot < 0 || slot >= DISCULATOR_NUM_OPEN_FILES)) {
        bFree(mOpenFilePool, f);
        f = nullptr;
    }
    if (f)
        mOpenSlots[slot] = true;
    mSlotPoolMutex.Unlock();
    if (!f) {
        bPrintf("bFile ERROR:  all %d archive files are open; %s not opened\n", DISCULATOR_NUM_OPEN_FILES,
                name);
        return -1;
    }
    f->filename = bAllocateSharedString(name);
    f->nameHash = e->Hash;
    f->giantFileNum = e->FileNumber;
    f->localSectorOffset = e->LocalSectorOffset;
    f->totalSectorOffset = e->TotalSectorOffset;
    f->size = static_cast<uint64_t>(e->Size);
    f->seekPos = 0;
    if (parent)
        *parent = archive;
    return slot;
}

// Clears the open mark before the slot goes back to the pool; a later call with the old handle
// finds nothing until the slot is used again.
void DisculatorDriver::Close(int handle) {
    OpenDisculatorFile *f = FileAt(handle);
    if (!f)
        return;
    mSlotPoolMutex.Lock();
    if (f->filename)
        bFreeSharedString(f->filename);
    f->filename = nullptr;
    mOpenSlots[handle] = false;
    bFree(mOpenFilePool, f);
    mSlotPoolMutex.Unlock();
}

// Returns the bytes read and moves the position by that many. The request is cut to what is left:
// at 900 of 1000 bytes, asking for 200 reads 100, and at the end it gives 0. The parent must be
// another driver, since this one would call itself.
int64_t DisculatorDriver::Read(int handle, void *buffer, int64_t n, OvurFile::DeviceDriver *parentDriver,
                               int parentHandle) {
    OpenDisculatorFile *f = FileAt(handle);
    if (!f || !buffer || n <= 0 || !parentDriver || parentDriver == this)
        return 0;
    int64_t count = std::min<int64_t>(n, static_cast<int64_t>(f->size - f->seekPos));
    if (count <= 0)
        return 0;
    // Keeps account of the head's travel. CurrentSector is more than a statistic:
    // FindDirectoryEntry uses it to choose the nearest copy.
    int64_t delta =
        f->totalSectorOffset + static_cast<int64_t>(f->seekPos / DISCULATOR_SECTOR_SIZE) - CurrentSector;
    TotalDeltaSector += static_cast<int>(std::llabs(delta));
    CurrentSector = f->totalSectorOffset + static_cast<int>((f->seekPos + count) / DISCULATOR_SECTOR_SIZE);
    int64_t at = static_cast<int64_t>(f->localSectorOffset) * DISCULATOR_SECTOR_SIZE + f->seekPos;
    int64_t got = 0;
    for (int attempt = 0; attempt < DISCULATOR_READ_ATTEMPTS; attempt++) {
        // Open files share their archive's handle, so seek and read must stay together under the
        // lock; otherwise another thread's seek could come between them. Each attempt starts again
        // at the same place and asks for the full count.
        mReadMutex.Lock();
        parentDriver->Seek(parentHandle, at, OvurFile::SEEK_FROM_START, parentDriver, parentHandle);
        got = parentDriver->Read(parentHandle, buffer, count, parentDriver, parentHandle);
        mReadMutex.Unlock();
        if (got >= count)
            break;
        bPrintf("bFile WARNING:  File read was incomplete.  Read %d/%d from %s\n", static_cast<int>(got),
                static_cast<int>(count), f->filename ? f->filename : "");
    }
    // A negative result becomes 0 and a larger one is cut to count, so seekPos cannot move
    // backwards or past the end.
    got = std::clamp<int64_t>(got, 0, count);
    if (got < count)
        bPrintf("bFile ERROR:  giving up on %s after %d incomplete reads\n", f->filename ? f->filename : "",
                DISCULATOR_READ_ATTEMPTS);
    f->seekPos += static_cast<uint64_t>(got);
    return got;
}

// Takes the position from the start of the file, whatever the unnamed mode says. The end itself is
// allowed; a position outside the file changes nothing, and the return value shows where the file
// really stands.
int64_t DisculatorDriver::Seek(int handle, int64_t position, int, OvurFile::DeviceDriver *, int) {
    OpenDisculatorFile *f = FileAt(handle);
    if (!f)
        return 0;
    if (position >= 0 && static_cast<uint64_t>(position) <= f->size)
        f->seekPos = static_cast<uint64_t>(position);
    return static_cast<int64_t>(f->seekPos);
}

int64_t DisculatorDriver::Getsize(int handle) {
    OpenDisculatorFile *f = FileAt(handle);
    return f ? static_cast<int64_t>(f->size) : 0;
}

int64_t DisculatorDriver::QueryLocation(int handle) {
    OpenDisculatorFile *f = FileAt(handle);
    return f ? static_cast<int64_t>(f->seekPos) : 0;
}

// Gives 1 only when this call installed the driver; with one already installed, or on a failure,
// it gives 0. The device index is kept because closing needs it to remove the device.
int bInitDisculatorDriver(const char *directoryFile, const char *archiveFolder) {
    if (DisculatorDriver::sDisculatorDriver)
        return 0;
    DisculatorDriver *d = DisculatorDriver::Create(directoryFile, archiveFolder);
    if (!d)
        return 0;
    int index = OvurFile::AddDevice(d);
    if (index < 0) {
        bPrintf("bFile ERROR:  no room for the archive device\n");
        delete d;
        return 0;
    }
    d->mDeviceIndex = index;
    DisculatorDriver::sDisculatorDriver = d;
    OvurFile::AddSearchLocation(kDeviceName, true);
    return 1;
}

// The device and its search location go before the driver is deleted, so the file system is not
// left with a pointer to a dead object.
void bCloseDisculatorDriver() {
    DisculatorDriver *d = DisculatorDriver::sDisculatorDriver;
    if (!d)
        return;
    DisculatorDriver::sDisculatorDriver = nullptr;
    if (d->mDeviceIndex >= 0 && bIsFileSysInitialized) {
        OvurFile::RemoveDevice(d->mDeviceIndex);
        char path[1024];
        char rest[1024];
        OvurFile::GetSearchPath(path, sizeof(path));
        rest[0] = 0;
        int used = 0;
        // Rebuilds the search path without this device: "discu:;data" becomes "data". An entry
        // such as "discu:x" stays, because only the end of the entry or a slash may follow the
        // name.
        for (char *loc = path; loc && *loc;) {
            char *next = bStrChr(loc, ';');
            if (next)
                *next++ = 0;
            if (bStrNICmp(loc, kDeviceName, kDeviceNameLength) != 0 ||
                (loc[6] && loc[6] != '/' && loc[6] != '\\'))
                used += bSNPrintf(rest + used, static_cast<int>(sizeof(rest)) - used, "%s%s", used ? ";" : "",
                                  loc);
            loc = next;
        }
        OvurFile::SetSearchPath(rest);
    }
    delete d;
}
