/*
 * Gives the game buffered writes and queued reads on top of the asynchronous FILESYS calls. A read
 * is copied from a registered memory image where possible; the rest becomes a bFileCallbackEntry
 * on the pending list, which device callbacks move to the completed list. bServiceFileSystem then
 * runs the user callbacks and deletes files whose close had to wait. The blocking calls loop on
 * that same service step. bFileMutex guards the slot pool, both callback lists and the pending
 * counts, and read-only device handles outlive their files in a small cache.
 */
#include "Misc/bFile.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bMutex.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/KavoScript.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ovurcore/system/SyncTask.hpp"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <new>

bTList<bFile> bFileList;
int bFileNumInstances = 0;
// Atomic because CloseCallback lowers it without taking bFileMutex.
std::atomic<int> bFileNumPendingCloses{0};

bTList<CachedOvurFileHandle> CachedOvurFileHandle::HandleList;
int CachedOvurFileHandle::NumInstances = 0;
bTList<bFileCallbackEntry> bFile::PendingCallbackList;
bTList<bFileCallbackEntry> bFile::CompletedCallbackList;
// Counts an entry from queueing until bServiceFileSystem hands it back, so entries on the
// completed list are still included.
int bFile::TotalNumPendingCallbacks = 0;
// When non-zero, bServiceFileSystem blocks until no entry is left on the pending list before it
// delivers results.
int bFileServiceWaitsForReads = 0;

namespace {

// One pool serves open files, reads in flight and cached handles alike, so many of one kind leave
// fewer slots for the others. The slot size is the largest of the three types rounded up to a
// multiple of 16.
constexpr int kNumSlots = 68;
// The console's records are 64 bytes; native pointers make ours larger.
constexpr int kSlotSize = static_cast<int>(
    (std::max({sizeof(bFile), sizeof(bFileCallbackEntry), sizeof(CachedOvurFileHandle)}) + 15) &
    ~static_cast<std::size_t>(15));
constexpr int kMaxCachedHandles = 4;

SlotPool *bFileSlotPool = nullptr;
bMutex bFileMutex;
bool bFileSystemCreated = false;

// Records a registered image without owning it: RemoveMemoryFile deletes this node and leaves the
// image memory to the caller.
struct MemoryFileImage : public bTNode<MemoryFileImage> {
    MemoryFileHeader *Image;
    int Size;
};
bTList<MemoryFileImage> MemoryFileList;

// Runs on first use from bOpen or SlotMalloc. The flag is tested without a lock, so the first call
// has to be over before a second thread can make one. Code that may run earlier checks the flag
// itself, because the mutex does not exist until then.
void CreateFileSystem() {
    if (bFileSystemCreated)
        return;
    bFileMutex.Create();
    bFileSlotPool = bNewSlotPool(kSlotSize, kNumSlots, "bFile System", 0);
    bFileSystemCreated = true;
}

void *SlotMalloc() {
    CreateFileSystem();
    bFileMutex.Lock();
    void *p = bFileSlotPool ? bMalloc(bFileSlotPool) : nullptr;
    bFileMutex.Unlock();
    return p;
}

void SlotFree(void *p) {
    if (!p)
        return;
    bFileMutex.Lock();
    bFree(bFileSlotPool, p);
    bFileMutex.Unlock();
}

void CloseCallback(int id, int, void *) {
    FILESYS_completeop(id);
    bFileNumPendingCloses.fetch_sub(1);
}

void AsyncCloseFile(int handle) {
    if (!handle)
        return;
    // Counted before the close is issued, so a close in flight is never missing from the count; a
    // refused close takes it back.
    bFileNumPendingCloses.fetch_add(1);
    int id = FILESYS_close(handle, BFILE_PRIORITY, nullptr);
    if (!id) {
        bFileNumPendingCloses.fetch_sub(1);
        return;
    }
    FILESYS_callbackop(id, CloseCallback);
}

// Caller holds bFileMutex.
void MoveToCompleted(bFileCallbackEntry *entry) {
    bFile::PendingCallbackList.Remove(entry);
    bFile::CompletedCallbackList.AddTail(entry);
}

void ReadCallback(int id, int, void *userdata) {
    bFileCallbackEntry *entry = static_cast<bFileCallbackEntry *>(userdata);
    int64_t n = FILESYS_completeop64(id);
    bFileMutex.Lock();
    // An error or an empty read leaves the count at what the memory image supplied before the
    // device read began.
    if (n > 0)
        entry->NumBytesRead += static_cast<int>(std::min<int64_t>(n, entry->NumBytes));
    // Copied out before the entry is completed. Once it is on the completed list and the lock is
    // released, bServiceFileSystem may free its slot, so nothing below may touch the entry.
    int toClose = entry->FileHandleToClose;
    MoveToCompleted(entry);
    bFileMutex.Unlock();
    if (toClose)
        AsyncCloseFile(toClose);
}

void StartRead(bFileCallbackEntry *entry, int handle) {
    int id = FILESYS_read(handle, entry->Position, entry->Buf, entry->NumBytes, BFILE_PRIORITY, entry);
    // A refused read gets no device callback, so the entry is completed here; otherwise the file
    // would stay pending for good and waits on it would not end.
    if (!id) {
        bFileMutex.Lock();
        int toClose = entry->FileHandleToClose;
        MoveToCompleted(entry);
        bFileMutex.Unlock();
        if (toClose)
            AsyncCloseFile(toClose);
        return;
    }
    FILESYS_callbackop(id, ReadCallback);
}

void OpenCallback(int id, int, void *userdata) {
    bFileCallbackEntry *entry = static_cast<bFileCallbackEntry *>(userdata);
    int h = FILESYS_completeop(id);
    bFileMutex.Lock();
    bFile *file = entry->File;
    // Several reads queued before the file has a handle each start their own open. The first
    // handle to arrive becomes the file's; a later one serves its own read and is closed after it
    // through FileHandleToClose. If a later open fails, its read borrows the file's handle.
    if (file->FileHandle) {
        if (h)
            entry->FileHandleToClose = h;
    } else {
        file->FileHandle = h;
    }
    // With no handle at all the entry completes unread, so the caller still gets its callback.
    if (!file->FileHandle) {
        MoveToCompleted(entry);
        bFileMutex.Unlock();
        return;
    }
    int readHandle = h ? h : file->FileHandle;
    bFileMutex.Unlock();
    StartRead(entry, readHandle);
}

void RemoveCachedHandle(CachedOvurFileHandle *c) {
    // Callers must have checked that NumReferences is 0: borrowing files hold a copy of this
    // handle and would go on using it after the close.
    CachedOvurFileHandle::HandleList.Remove(c);
    CachedOvurFileHandle::NumInstances--;
    AsyncCloseFile(c->FileHandle);
    bFreeSharedString(c->Filename);
    SlotFree(c);
}

CachedOvurFileHandle *FindCachedHandle(const char *name) {
    for (CachedOvurFileHandle *c : CachedOvurFileHandle::HandleList)
        if (c->Filename && bStrCmp(c->Filename, name) == 0)
            return c;
    return nullptr;
}

void CallBack(bFileCallback callback, bFileResultCallback resultCallback, void *param, int numRead) {
    // The result callback takes precedence, and only one of the two is called.
    if (resultCallback)
        resultCallback(param, numRead);
    else if (callback)
        callback(param);
}

const char *Label(const char *name) {
    return name ? name : "memory file";
}

} // namespace

// Records.

void *bFile::operator new(std::size_t size) noexcept {
    // Because this operator is noexcept, returning null makes the new expression yield null
    // without running the constructor. bOpen depends on that when the pool is full.
    if (size > static_cast<std::size_t>(kSlotSize))
        return nullptr;
    return SlotMalloc();
}

void bFile::operator delete(void *p) {
    SlotFree(p);
}

bFile::bFile(const char *name, bFileOpenMode mode)
    : OpenMode(mode), FileSize(-1), Position(0), FileHandle(0), pCachedOvurFileHandle(nullptr),
      CloseAfterCallbacks(0), NumPendingCallbacks(0), Filename(nullptr), WriteBufferPos(0),
      WriteBufferNumBytes(0), WriteBufferSize(0), WriteBuffer(nullptr) {
    // The file joins the list before any early return below, so the destructor can remove it
    // whatever happened. FileSize stays -1 on each failure, and bOpen takes that as the sign to
    // delete the file.
    bFileList.AddTail(this);
    bFileNumInstances++;
    if (!name)
        return;
    Filename = bAllocateSharedString(name);
    if (!Filename) {
        bPrintf("bFile ERROR:  no room for the name of %s\n", name);
        return;
    }
    if (mode != BOPEN_MODE_READONLY && mode != BOPEN_MODE_APPEND && mode != BOPEN_MODE_WRITE) {
        bPrintf("bFile ERROR:  unknown open mode %d for %s\n", static_cast<int>(mode), name);
        return;
    }
    if (mode == BOPEN_MODE_WRITE || mode == BOPEN_MODE_APPEND) {
        // Drops an idle cached handle for this name, so a later read-only open does not pick up
        // the size recorded before the write.
        bFileFlushCacheFile(name);
        WriteBuffer = static_cast<uint8_t *>(bMalloc(BFILE_WRITE_BUFFER_SIZE, 0));
        WriteBufferSize = BFILE_WRITE_BUFFER_SIZE;
    }
    if (mode == BOPEN_MODE_READONLY) {
        if (CachedOvurFileHandle *c = FindCachedHandle(name)) {
            c->NumReferences++;
            // Moving the entry to the tail keeps the list in order of last use;
            // MaybeAddCachedHandle looks for a victim from the head.
            CachedOvurFileHandle::HandleList.Remove(c);
            CachedOvurFileHandle::HandleList.AddTail(c);
            pCachedOvurFileHandle = c;
            FileHandle = c->FileHandle;
            FileSize = c->FileSize;
            return;
        }
        // Writable files never come from memory: their writes must reach a device.
        if (MemoryFileEntry *m = FindMemoryFileEntry(name)) {
            FileSize = m->FileSize;
            return;
        }
        int64_t location = 0, size = 0;
        // Only the size is fetched here. The device file is opened by the first ReadAsync that
        // needs it, so FileHandle stays 0 until OpenCallback.
        if (OvurFile::GetInfoFastByName(name, OvurFile::OPEN_READONLY, location, size)) {
            if (size > INT_MAX)
                bPrintf("bFile ERROR:  %s is too large (%lld bytes)\n", name, static_cast<long long>(size));
            else
                FileSize = static_cast<int>(size);
        }
    } else {
        int flags = mode == BOPEN_MODE_WRITE ? (OvurFile::OPEN_CREATE | OvurFile::OPEN_TRUNCATE)
                                             : OvurFile::OPEN_CREATE;
        if (mode == BOPEN_MODE_APPEND) {
            // Tests whether the file is there: an existing one is then opened without OPEN_CREATE,
            // a missing one with it.
            int test = FILESYS_opensync(name, OvurFile::OPEN_READONLY, BFILE_PRIORITY);
            if (test) {
                FILESYS_closesync(test, BFILE_PRIORITY);
                flags = 0;
            }
        }
        FileHandle = FILESYS_opensync(name, flags, BFILE_PRIORITY);
        if (FileHandle) {
            int64_t size = FILESYS_sizesync(FileHandle, BFILE_PRIORITY);
            FileSize = static_cast<int>(std::clamp<int64_t>(size, 0, INT_MAX));
        }
    }
    if (FileSize >= 0) {
        if (mode == BOPEN_MODE_APPEND)
            Position = FileSize;
        MaybeAddCachedHandle();
    }
}

bFile::~bFile() {
    // Buffered bytes must go out while the handle is still open, hence before the close below.
    Flush();
    if (WriteBuffer)
        bFree(WriteBuffer);
    WriteBuffer = nullptr;
    // A file tied to a cache entry only gives up its reference. The handle belongs to the cache
    // and stays open for the next file of that name.
    if (pCachedOvurFileHandle)
        pCachedOvurFileHandle->NumReferences--;
    else if (FileHandle)
        AsyncCloseFile(FileHandle);
    if (Filename)
        bFreeSharedString(Filename);
    bFileList.Remove(this);
    bFileNumInstances--;
}

void bFile::Flush() {
    if (WriteBufferNumBytes > 0 && FileHandle)
        FILESYS_writesync(FileHandle, WriteBufferPos, WriteBuffer, WriteBufferNumBytes, BFILE_PRIORITY);
    WriteBufferNumBytes = 0;
}

void bFile::Write(const void *data, int n) {
    if (!data || n <= 0 || OpenMode == BOPEN_MODE_READONLY)
        return;
    // The buffer holds one unbroken run starting at WriteBufferPos. With 10 bytes buffered from
    // 100, a write at 110 extends the run, but after a seek to 50 the run has to be written out
    // first.
    if (WriteBufferNumBytes > 0 && WriteBufferPos + WriteBufferNumBytes != Position)
        Flush();
    if (WriteBufferNumBytes + n > WriteBufferSize)
        Flush();
    // Data larger than the buffer goes straight to the device. The flush above has already emptied
    // the buffer in that case, so the writes keep their order.
    if (n > WriteBufferSize || !WriteBuffer) {
        if (FileHandle)
            FILESYS_writesync(FileHandle, Position, data, n, BFILE_PRIORITY);
    } else {
        if (WriteBufferNumBytes == 0)
            WriteBufferPos = Position;
        bMemCpy(WriteBuffer + WriteBufferNumBytes, data, n);
        WriteBufferNumBytes += n;
    }
    Position += n;
    if (Position > FileSize)
        FileSize = Position;
}

void bFile::MaybeAddCachedHandle() {
    if (OpenMode != BOPEN_MODE_READONLY || !FileHandle || pCachedOvurFileHandle || !Filename)
        return;
    // Entries in use are never removed, so the cache may hold more while they are borrowed.
    while (CachedOvurFileHandle::NumInstances >= kMaxCachedHandles) {
        CachedOvurFileHandle *victim = nullptr;
        // Takes the least recently used entry that no file is borrowing. If all are borrowed the
        // loop stops and the cache grows past its limit.
        for (CachedOvurFileHandle *c : CachedOvurFileHandle::HandleList)
            if (c->NumReferences == 0) {
                victim = c;
                break;
            }
        if (!victim)
            break;
        RemoveCachedHandle(victim);
    }
    CachedOvurFileHandle *c = static_cast<CachedOvurFileHandle *>(SlotMalloc());
    // Without a slot the file simply keeps its handle, and its destructor closes it.
    if (!c)
        return;
    new (c) CachedOvurFileHandle();
    // The one reference is this file's own. From here on the cache owns the handle, and the
    // destructor lowers the count instead of closing.
    c->NumReferences = 1;
    c->FileHandle = FileHandle;
    c->FileSize = FileSize;
    c->Filename = bAllocateSharedString(Filename);
    CachedOvurFileHandle::HandleList.AddTail(c);
    CachedOvurFileHandle::NumInstances++;
    pCachedOvurFileHandle = c;
}

void bFile::ReadAsync(void *buf, int n, bFileCallback callback, void *param,
                      bFileResultCallback resultCallback) {
    int count = n;
    if (count < 0 || Position < 0 || !buf)
        count = 0;
    // Trims the request to the end of the file: size 100 at position 90 turns 50 bytes into 10,
    // and a position of 120 gives 0.
    if (count > FileSize - Position)
        count = std::max(0, FileSize - Position);
    uint8_t *dest = static_cast<uint8_t *>(buf);
    int fromMemory = 0;
    // Looked up on each read, not remembered from the open, so a file whose image has since been
    // removed falls through to the device.
    MemoryFileEntry *m = OpenMode == BOPEN_MODE_READONLY ? FindMemoryFileEntry(Filename) : nullptr;
    if (m && Position >= 0 && Position < m->MemorySize) {
        fromMemory = std::min(count, m->MemorySize - Position);
        if (const uint8_t *src = m->Data.get())
            bMemCpy(dest, src + Position, fromMemory);
        Position += fromMemory;
        // A read served wholly from memory calls back before ReadAsync returns, so callers must
        // have their state ready beforehand.
        if (fromMemory == count) {
            CallBack(callback, resultCallback, param, count);
            return;
        }
        // The image holds only the start of the file: the rest comes from the device.
        dest += fromMemory;
        count -= fromMemory;
    }
    bFileCallbackEntry *entry = static_cast<bFileCallbackEntry *>(SlotMalloc());
    if (!entry) {
        bPrintf("bFile ERROR:  too many reads in flight; %s not read\n", Filename ? Filename : "");
        CallBack(callback, resultCallback, param, fromMemory);
        return;
    }
    new (entry) bFileCallbackEntry();
    entry->File = this;
    entry->Buf = dest;
    entry->Position = Position;
    entry->NumBytes = count;
    entry->Callback = callback;
    entry->CallbackParam = param;
    entry->FileHandleToClose = 0;
    entry->ResultCallback = resultCallback;
    entry->NumBytesRead = fromMemory;
    // The entry is listed and counted before any device work starts, since a completion may come
    // at once. The count also makes bClose defer, which keeps this file alive for the callbacks.
    bFileMutex.Lock();
    PendingCallbackList.AddTail(entry);
    NumPendingCallbacks++;
    TotalNumPendingCallbacks++;
    int handle = FileHandle;
    bFileMutex.Unlock();
    // Reads are positioned by their entry, not by the file.
    Position += count;
    if (handle) {
        StartRead(entry, handle);
        return;
    }
    int id = FILESYS_open(Filename, OvurFile::OPEN_READONLY, BFILE_PRIORITY, entry);
    if (!id) {
        bFileMutex.Lock();
        MoveToCompleted(entry);
        bFileMutex.Unlock();
        return;
    }
    FILESYS_callbackop(id, OpenCallback);
}

// Entry points.

bFile *bOpen(const char *name, int mode, int) {
    CreateFileSystem();
    bFile *file = new bFile(name, static_cast<bFileOpenMode>(mode));
    if (!file) {
        bPrintf("bFile ERROR:  no free file record for %s\n", name ? name : "");
        return nullptr;
    }
    if (file->FileSize < 0) {
        delete file;
        return nullptr;
    }
    return file;
}

void bClose(bFile *file) {
    if (!file)
        return;
    // With reads in flight the file only gets marked, and bServiceFileSystem deletes it after the
    // last callback. Either way the caller must not use the pointer again.
    bFileMutex.Lock();
    bool pending = file->NumPendingCallbacks > 0;
    if (pending)
        file->CloseAfterCallbacks = 1;
    bFileMutex.Unlock();
    if (!pending)
        delete file;
}

void bReadAsync(bFile *file, void *buf, int count, bFileCallback callback, void *param) {
    // An unusable file gets no callback here, whereas bReadAsyncWithResult reports 0 bytes.
    if (!file || file->FileSize < 0)
        return;
    file->ReadAsync(buf, count, callback, param);
}

void bReadAsyncWithResult(bFile *file, void *buf, int count, bFileResultCallback callback, void *param) {
    if (!file || file->FileSize < 0) {
        if (callback)
            callback(param, 0);
        return;
    }
    file->ReadAsync(buf, count, nullptr, param, callback);
}

int bRead(bFile *file, void *buf, int count) {
    bReadAsync(file, buf, count, static_cast<bFileCallback>(nullptr), nullptr);
    bWaitUntilAsyncDone(file);
    // A constant, not a byte count; bReadAsyncWithResult is the call that reports how much
    // arrived.
    return 1;
}

// Asking also does the work: the service call may run callbacks of any file before this one is
// tested. A null file asks about all reads.
bool bIsAsyncDone(bFile *file) {
    bServiceFileSystem();
    if (!bFileSystemCreated)
        return true;
    bFileMutex.Lock();
    bool done = file ? file->NumPendingCallbacks == 0 : bFile::TotalNumPendingCallbacks == 0;
    bFileMutex.Unlock();
    return done;
}

void bWaitUntilAsyncDone(bFile *file) {
    for (;;) {
        // Sampled before the test, so a completion that lands between the test and the wait is
        // seen as a change and not slept through.
        uint32_t seen = FILESYS_activity();
        if (bIsAsyncDone(file))
            return;
        bWaitForFileWork(seen);
    }
}

void bWaitForFileWork(uint32_t seen) {
    if (!bFileSystemCreated)
        return;
    bFileMutex.Lock();
    bool pending = bFile::TotalNumPendingCallbacks > 0;
    bFileMutex.Unlock();
    // Nothing in flight: whatever is awaited moves on without a completion.
    if (pending)
        FILESYS_waitactivity(seen);
}

// Mode 0 is absolute, 1 counts back from the end (size 100, position 10 gives 90) and 2 is
// relative. Nothing is range-checked here; ReadAsync trims. Queued reads carry their own position
// and are not affected.
void bSeek(bFile *file, int position, int mode) {
    if (!file)
        return;
    if (mode == 0)
        file->Position = position;
    else if (mode == 1)
        file->Position = file->FileSize - position;
    else if (mode == 2)
        file->Position += position;
}

int bWrite(bFile *file, const void *data, int count) {
    if (!file)
        return 0;
    file->Write(data, count);
    return count;
}

int bFileSize(bFile *file) {
    return (file && file->FileSize > 0) ? file->FileSize : 0;
}

int bFileSize(const char *name) {
    bFile *file = bOpen(name, BOPEN_MODE_READONLY);
    if (!file)
        return -1;
    int size = file->FileSize;
    bClose(file);
    return size;
}

// The size plus one, so an existing empty file gives 1 and a missing one 0.
int bFileExists(const char *name) {
    bFile *file = bOpen(name, BOPEN_MODE_READONLY);
    if (!file)
        return 0;
    int result = file->FileSize + 1;
    bClose(file);
    return result;
}

namespace {
void NoteBytesRead(void *param, int numRead) {
    *static_cast<int *>(param) = numRead;
}
} // namespace

void *bGetFile(const char *name, int *size, int allocationFlags) {
    if (size)
        *size = 0;
    bFile *file = bOpen(name, BOPEN_MODE_READONLY);
    if (!file)
        return nullptr;
    int n = file->FileSize;
    int flags = allocationFlags;
    if ((flags & bMemoryAlignmentFlags(0x7FF * 4)) == 0)
        flags |= bMemoryAlignmentFlags(128);
    // An empty file still gets a one-byte block, so null means failure only. The caller owns the
    // returned block.
    void *block = bMalloc(std::max(n, 1), flags);
    int got = -1;
    bReadAsyncWithResult(file, block, n, NoteBytesRead, &got);
    // The callback writes to got on this stack frame, so the read has to finish before the
    // function returns.
    bWaitUntilAsyncDone(file);
    bClose(file);
    if (got != n) {
        // A short read is a failure, not a file of garbage.
        bPrintf("bFile ERROR:  could read only %d of the %d bytes of %s\n", got < 0 ? 0 : got, n, name);
        bFree(block);
        return nullptr;
    }
    if (size)
        *size = n;
    return block;
}

void bFPrintf(bFile *file, const char *format, ...) {
    va_list args;
    va_start(args, format);
    if (!file) {
        bVPrintf(format, args);
        va_end(args);
        return;
    }
    char text[8192];
    bVSPrintf(text, format, args);
    va_end(args);
    bWrite(file, text, bStrLen(text));
}

void bAppendToFile(const char *name, const void *data, int count) {
    bFile *file = bOpen(name, BOPEN_MODE_APPEND);
    if (!file)
        return;
    // The data may still sit in the write buffer after this; bClose deletes the file, and the
    // destructor's Flush writes it.
    bWrite(file, data, count);
    bClose(file);
}

void ServiceFileStats() {}

void bServiceFileSystem() {
    if (!bFileSystemCreated)
        return;
    bFileMutex.Lock();
    bool pending = bFile::TotalNumPendingCallbacks > 0;
    bFileMutex.Unlock();
    if (!pending)
        return;
    bSyncTaskRun();
    // The device threads' timing must not decide in which pass a read is
    // handed back.
    while (bFileServiceWaitsForReads) {
        uint32_t seen = FILESYS_activity();
        bFileMutex.Lock();
        bool inFlight = !bFile::PendingCallbackList.IsEmpty();
        bFileMutex.Unlock();
        if (!inFlight)
            break;
        FILESYS_waitactivity(seen);
        bSyncTaskRun();
    }
    bFileMutex.Lock();
    while (!bFile::CompletedCallbackList.IsEmpty()) {
        bFileCallbackEntry *entry = bFile::CompletedCallbackList.GetHead();
        bFile *file = entry->File;
        // Counted down before the callback runs, so a callback that calls bRead on the same file
        // does not wait for its own entry.
        file->NumPendingCallbacks--;
        bFile::TotalNumPendingCallbacks--;
        bFile::CompletedCallbackList.Remove(entry);
        // A device file gets its handle in OpenCallback, so it can enter the cache here. The mutex
        // is held, and MaybeAddCachedHandle may take it again through SlotMalloc, so bFileMutex
        // must allow a second lock by its owner.
        file->MaybeAddCachedHandle();
        bool destroy = file->CloseAfterCallbacks && file->NumPendingCallbacks == 0;
        bFileCallback callback = entry->Callback;
        bFileResultCallback resultCallback = entry->ResultCallback;
        void *param = entry->CallbackParam;
        int numRead = entry->NumBytesRead;
        // The callback runs unlocked, because it may be slow or start new reads. The list is
        // tested again on each turn, so entries completed meanwhile are delivered in this call
        // too.
        bFileMutex.Unlock();
        CallBack(callback, resultCallback, param, numRead);
        SlotFree(entry);
        if (destroy)
            delete file;
        bFileMutex.Lock();
    }
    bFileMutex.Unlock();
}

void bFileFlushCachedFiles() {
    if (!bFileSystemCreated)
        return;
    for (CachedOvurFileHandle *c = CachedOvurFileHandle::HandleList.GetHead();
         c != CachedOvurFileHandle::HandleList.EndOfList();) {
        // Fetched first, because removing c frees its slot. Entries still borrowed stay in the
        // cache.
        CachedOvurFileHandle *next = c->GetNext();
        if (c->NumReferences == 0)
            RemoveCachedHandle(c);
        c = next;
    }
}

void bFileFlushCacheFile(const char *name) {
    if (!bFileSystemCreated || !name)
        return;
    for (CachedOvurFileHandle *c = CachedOvurFileHandle::HandleList.GetHead();
         c != CachedOvurFileHandle::HandleList.EndOfList();) {
        CachedOvurFileHandle *next = c->GetNext();
        if (c->NumReferences == 0 && c->Filename && bStrCmp(c->Filename, name) == 0)
            RemoveCachedHandle(c);
        c = next;
    }
}

unsigned int bFileGetFilenameHash(const char *name) {
    // The same as bStringHash of the normalised copy, without the copy.
    unsigned int h = 0xFFFFFFFFu;
    if (!name)
        return h;
    for (const char *p = name; *p; ++p) {
        // Slashes and letter case are folded, so a/b and A\B hash alike. The arithmetic wraps at
        // 32 bits: from 0xFFFFFFFF, the name "a" gives -33 + 65 = 32. A null name hashes like an
        // empty one.
        char c = *p == '/' ? '\\' : bUpperChar(*p);
        h = h * 33u + static_cast<unsigned char>(c);
    }
    return h;
}

// Memory files.

bool AddMemoryFile(void *image, int size, const char *name) {
    if (!image)
        return false;
    const char *label = Label(name);
    if (!bArenaContains(image)) {
        bPrintf("bFile ERROR:  %s: the image does not lie in game memory\n", label);
        return false;
    }
    if (size < 0)
        size = bGetMallocSize(image);
    MemoryFileHeader *header = static_cast<MemoryFileHeader *>(image);
    if (size < MEMORY_FILE_HEADER_SIZE) {
        bPrintf("bFile ERROR:  %s: %d bytes are too few for a memory file\n", label, size);
        return false;
    }
    int count = header->NumFileEntries;
    if (count < 0 || count > MEMORY_FILE_MAX_ENTRIES) {
        bPrintf("bFile ERROR:  %s: bad entry count %d\n", label, count);
        return false;
    }
    // Done in 64 bits so that a large count or offset cannot wrap round and pass the test.
    if (MEMORY_FILE_HEADER_SIZE +
            static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(MemoryFileEntry)) >
        static_cast<int64_t>(size)) {
        bPrintf("bFile ERROR:  %s: %d entries do not fit in %d bytes\n", label, count, size);
        return false;
    }
    for (int i = 0; i < count; i++) {
        const MemoryFileEntry &e = header->Entries()[i];
        // MemorySize may be smaller than FileSize, since an image may hold only the start of a
        // file, but never larger.
        if (e.Offset < 0 || e.MemorySize < 0 || e.FileSize < e.MemorySize ||
            static_cast<int64_t>(e.Offset) + e.MemorySize > size) {
            bPrintf("bFile ERROR:  %s: entry %d (offset %d, %d of %d bytes) lies outside the %d-byte image\n",
                    label, i, e.Offset, e.MemorySize, e.FileSize, size);
            return false;
        }
    }
    MemoryFileImage *node = new (std::nothrow) MemoryFileImage();
    if (!node)
        return false;
    uint8_t *base = static_cast<uint8_t *>(image);
    // The image is changed only after all checks and the node allocation have succeeded, so a
    // rejected image is left as it was. It must stay in place until RemoveMemoryFile.
    for (int i = 0; i < count; i++)
        header->Entries()[i].Data.set(base + header->Entries()[i].Offset);
    node->Image = header;
    node->Size = size;
    MemoryFileList.AddTail(node);
    return true;
}

void RemoveMemoryFile(void *image) {
    for (MemoryFileImage *node : MemoryFileList)
        if (node->Image == image) {
            MemoryFileList.Remove(node);
            delete node;
            // Leaving at once matters, as the loop must not step on from the deleted node.
            return;
        }
}

MemoryFileEntry *FindMemoryFileEntry(const char *name) {
    if (!name || MemoryFileList.IsEmpty())
        return nullptr;
    // Entries are matched by hash alone; if several match, the image added first wins.
    unsigned int hash = bFileGetFilenameHash(name);
    for (MemoryFileImage *node : MemoryFileList) {
        MemoryFileHeader *h = node->Image;
        for (int i = 0; i < h->NumFileEntries; i++)
            if (h->Entries()[i].Hash == hash)
                return &h->Entries()[i];
    }
    return nullptr;
}

// The script reader loads its files through this layer.
namespace {
// Its constructor installs bGetFile during static initialisation, so no explicit set-up call is
// needed.
struct ConnectScriptReader {
    ConnectScriptReader() { KavoScriptGetFile = bGetFile; }
} sConnectScriptReader;
} // namespace
