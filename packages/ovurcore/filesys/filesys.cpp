/*
 * Runs file requests in the background, with a thread and a priority queue for each device in use.
 * A call such as FILESYS_read takes a record from a fixed pool, gives it an id that carries the
 * device's index and puts it on that device's pending list. The device's thread runs Exec and
 * moves the finished record to the completed list, where it stays until FILESYS_completeop runs
 * Complete on the caller's thread and frees it. FILE_init has to come first: it lays out the pools
 * in one block, which FILE_restore gives up after stopping the threads.
 */
#include "ovurcore/filesys/filesys.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "ovurcore/filesys/cddvd_device.hpp"
#include "ovurcore/filesys/host0_device.hpp"
#include "ovurcore/system/OvurMutex.hpp"
#include "ovurcore/system/Print.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/System.hpp"
#include "ovurcore/system/Thread.hpp"

namespace {

// Singly linked list with head, tail and count; T has a `link` member.
template <class T> struct ListSingle {
    // The links live in the items, so an item can be on only one list at a time. The list neither
    // owns its items nor does any locking of its own.
    T *head = nullptr;
    T *tail = nullptr;
    int count = 0;

    void PushBack(T *item) {
        item->link = nullptr;
        if (tail)
            tail->link = item;
        else
            head = item;
        tail = item;
        ++count;
    }
    void PushFront(T *item) {
        item->link = head;
        head = item;
        if (!tail)
            tail = item;
        ++count;
    }
    T *PopFront() {
        T *item = head;
        if (item) {
            head = item->link;
            if (!head)
                tail = nullptr;
            item->link = nullptr;
            --count;
        }
        return item;
    }
    // Inserts after `after` (null: at the front).
    void InsertAfter(T *after, T *item) {
        if (!after) {
            PushFront(item);
            return;
        }
        item->link = after->link;
        after->link = item;
        if (tail == after)
            tail = item;
        ++count;
    }
    // Walks from the head to learn the item's predecessor, so the cost grows with the list. Gives
    // false, with nothing changed, when the item is not on it.
    bool Remove(T *item) {
        T *prev = nullptr;
        for (T *cur = head; cur; prev = cur, cur = cur->link) {
            if (cur != item)
                continue;
            if (prev)
                prev->link = cur->link;
            else
                head = cur->link;
            if (tail == cur)
                tail = prev;
            cur->link = nullptr;
            --count;
            return true;
        }
        return false;
    }
    // Forgets the items without visiting them; their link fields keep the old values.
    void Clear() {
        head = tail = nullptr;
        count = 0;
    }
};

} // namespace

struct FILESYSHANDLE;
class FILEOPERATION;
typedef ListSingle<FILEOPERATION> FileOperationQueue;

// State of one device slot. The mutex guards current, pending and completed, so an operation can
// be found by id in one of the three from the moment it is queued until it is collected.
struct FILEDEVICE {
    FILEDEVICE *link;
    std::atomic<int> running;
    std::atomic<int> terminate;
    FILEOPERATION *current;
    FileOperationQueue pending;
    FileOperationQueue completed;
    OvurSystem::Mutex mutex;
    SIGNAL signal;
    // Lets one FILESYS_atomic call at a time change minpriority, so the value each call saves and
    // puts back is the right one.
    OvurSystem::Mutex atomic;
    THREAD deviceThread;
    void *pThreadStack;
    SIGNAL attention;
    // Highest priority number the thread may start now: 255 lets everything through, 50 holds back
    // operations numbered 51 to 255.
    std::atomic<int> minpriority;
    // Null marks a free slot, for which DeviceAt gives null.
    OvurFile::DeviceDriver *drv;
    int index;
    // Set once the driver's Init has run and the thread has reported in, and kept until
    // RemoveDevice; running follows the thread itself.
    int started;
};

struct FILESYSHANDLE {
    FILESYSHANDLE *link;
    // The handle the driver named as parent when it opened the file, or this handle itself when it
    // named none, so the operations can use it without a null test.
    FILESYSHANDLE *pParentFile;
    int hFile;
    FILEDEVICE *dev;
    // Asked of the driver once, at open; FILESYS_size answers from here without calling the
    // driver.
    int64_t length;
    int64_t offset;
    int inuse;
};

// One request. Exec runs on the device's thread and either leaves status nonzero or puts the
// operation back in the queue with status still 0; Complete runs later on the thread that collects
// the result, and releases what the operation holds.
class FILEOPERATION {
public:
    FILEOPERATION *link = nullptr;
    int id = 0;
    int cancelled = 0;
    // 0 while queued or running, 1 when done, -2 for an open that failed.
    signed char status = 0;
    unsigned char priority = 0;
    FILESYSHANDLE *filehandle = nullptr;
    void *userdata = nullptr;
    FILESYS_CALLBACK callback;
    // Meaning depends on the kind: the byte position for reads and writes, the flags for an open,
    // the answer for an existence or size query.
    int64_t value = 0;
    // For a read, the bytes still to come; for a write, the bytes asked for and, after Exec, the
    // bytes written.
    int64_t amount = 0;
    // The operation's own copy of the name for open and exists, or the caller's buffer, which a
    // read moves forward slice by slice.
    void *data = nullptr;
    uint64_t totalbytes = 0;

    FILEOPERATION();
    virtual ~FILEOPERATION() {}
    virtual void Exec(FILEDEVICE *dev) = 0;
    virtual int64_t Complete() = 0;
};

namespace {

// A free operation record.
struct FreeOpSlot {
    FreeOpSlot *link;
};

struct FILESYSINFO {
    ListSingle<FreeOpSlot> FreeOps;
    // Also held while the device lists change and while iStartDevice starts a device, so two
    // threads that ask for the same device at once start it only once.
    OvurSystem::Mutex FreeOpsMutex;
    ListSingle<FILESYSHANDLE> FreeFileSysHandles;
    OvurSystem::Mutex FreeFileSysHandlesMutex;
    int NextOp;
    OvurSystem::Mutex NextOpMutex;
    ListSingle<FILEDEVICE> FreeDevices;
    ListSingle<FILEDEVICE> AllocatedDevices;
    char **psearchpaths;
    char *searchpath;
    uint8_t *OpMemory;
    FILESYSHANDLE *FileSysHandleMemory;
    FILEDEVICE *DeviceMemory;
    // Copies of the pool sizes taken at FILE_init.
    int nOps, nHandles, nDevices, nSearchLocs, nSearchPathLength;
    void *ownedBlock;
    uint32_t ownedSize;
};

FILESYSINFO *gpFileSysInfo = nullptr;

// Advanced whenever an operation finishes or a device needs the main
// thread; every wait for file work sleeps on it.
EVENTCOUNT gActivity{};

void NullCallback(int, int, void *) {}

// Rounds up to a multiple of 16: 33 becomes 48 and 48 stays 48. Parts laid end to end with it in
// FILE_init all keep 16-byte alignment.
constexpr size_t Round16(size_t n) {
    return (n + 15) & ~size_t(15);
}

// One record holds any operation kind; they add no fields to the base.
constexpr size_t kOpSlotSize = Round16(sizeof(FILEOPERATION));

OvurFile::NullFileDriver gNullDriver;
Ps2HostFileDeviceDriver gHost0Driver;

void *OpAt(int i) {
    return gpFileSysInfo->OpMemory + kOpSlotSize * static_cast<size_t>(i);
}

FILEDEVICE *DeviceAt(int index) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs || index < 0 || index >= fs->nDevices)
        return nullptr;
    FILEDEVICE *dev = &fs->DeviceMemory[index];
    return dev->drv ? dev : nullptr;
}

FILESYSHANDLE *HandleFromInt(int handle) {
    FILESYSINFO *fs = gpFileSysInfo;
    // A handle is the record's index plus one, which leaves 0 free to mean failure: handle 4 is
    // record 3.
    if (!fs || handle < 1 || handle > fs->nHandles)
        return nullptr;
    FILESYSHANDLE *fh = &fs->FileSysHandleMemory[handle - 1];
    return fh->inuse ? fh : nullptr;
}

int HandleToInt(FILESYSHANDLE *fh) {
    return static_cast<int>(fh - gpFileSysInfo->FileSysHandleMemory) + 1;
}

char *CopyName(const char *name) {
    size_t n = strlen(name) + 1;
    char *copy = static_cast<char *>(FILE_alloc(static_cast<uint32_t>(n), name, 4, false));
    if (copy)
        memcpy(copy, name, n);
    return copy;
}

// The size given back is worked out from the text, so the copy must still have the length it had
// in CopyName.
void FreeName(void *name) {
    if (name)
        FILE_free(name, static_cast<uint32_t>(strlen(static_cast<char *>(name)) + 1));
}

void iDeviceCommandProcessorThreadFunc(void *param);

// Starts the device's thread (and its driver) once.
bool iStartDevice(FILEDEVICE *dev) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!dev)
        return false;
    // Quick way out for a device that is already up. Two threads may both get past it; the test of
    // started under the lock then decides which one does the work.
    if (dev->running.load())
        return true;
    fs->FreeOpsMutex.Lock();
    if (!dev->started) {
        dev->mutex.Create();
        SIGNAL_create(&dev->signal);
        SIGNAL_create(&dev->attention);
        dev->atomic.Create();
        dev->current = nullptr;
        dev->minpriority = 255;
        dev->terminate = 0;
        // The driver is initialised on the calling thread, before the device's thread exists, so
        // no Exec can reach it earlier.
        dev->drv->Init();
        dev->pThreadStack =
            FILE_alloc(static_cast<uint32_t>(gFileSysOpts.ThreadStackSize), "File System", 32, true);
        if (THREAD_create(&dev->deviceThread, iDeviceCommandProcessorThreadFunc, dev, dev->pThreadStack,
                          gFileSysOpts.ThreadStackSize, 1)) {
            // The new thread sets running before it signals, and running is tested again after
            // each wake, so started is set only when the thread is really in its loop.
            while (!dev->running.load())
                SIGNAL_wait(&dev->attention);
            dev->started = 1;
        } else {
            PRINT_string(PRINT_ALERT, "File system: cannot start the thread of device \"%s\"\n",
                         dev->drv->GetName());
        }
    }
    fs->FreeOpsMutex.Unlock();
    return dev->running.load() != 0;
}

// Inserts by key (priority << 24 | sequence): ascending priority number,
// creation order within one priority.
void AddToQueue(FILEDEVICE *dev, FILEOPERATION *op) {
    dev->mutex.Lock();
    // The id without its low byte is the sequence number shifted left by 8, so priority 100 with
    // id 0x000501 gives the key 0x64000500. The loop ends with the last entry whose key is not
    // greater, and the new operation goes behind that one.
    uint32_t key = (static_cast<uint32_t>(op->priority) << 24) | (static_cast<uint32_t>(op->id) & 0xFFFF00u);
    FILEOPERATION *after = nullptr;
    for (FILEOPERATION *cur = dev->pending.head; cur; cur = cur->link) {
        uint32_t k =
            (static_cast<uint32_t>(cur->priority) << 24) | (static_cast<uint32_t>(cur->id) & 0xFFFF00u);
        if (k <= key)
            after = cur;
    }
    dev->pending.InsertAfter(after, op);
    dev->mutex.Unlock();
    SIGNAL_set(&dev->signal);
}

// A read with slices to go goes behind every queued operation of its priority.
void Requeue(FILEDEVICE *dev, FILEOPERATION *op) {
    dev->mutex.Lock();
    FILEOPERATION *after = nullptr;
    // Compares the priority alone. With the full key, a long read would go back in front of newer
    // requests of its own priority and hold the device to its end; this way they take turns, one
    // slice each.
    for (FILEOPERATION *cur = dev->pending.head; cur; cur = cur->link)
        if (cur->priority <= op->priority)
            after = cur;
    dev->pending.InsertAfter(after, op);
    dev->mutex.Unlock();
    SIGNAL_set(&dev->signal);
}

enum FindResult { NOTFOUND, RUNNING, WAITING, FINISHED };

// Caller holds the device mutex.
FILEOPERATION *FindOp(FILEDEVICE *dev, int id, FindResult &where) {
    where = NOTFOUND;
    // A read that has just requeued itself is both current and pending until the thread goes round
    // its loop. Looking at current first reports it as running, so FILESYS_priorityop leaves its
    // place in the queue alone.
    if (dev->current && dev->current->id == id) {
        where = RUNNING;
        return dev->current;
    }
    for (FILEOPERATION *op = dev->pending.head; op; op = op->link)
        if (op->id == id) {
            where = WAITING;
            return op;
        }
    for (FILEOPERATION *op = dev->completed.head; op; op = op->link)
        if (op->id == id) {
            where = FINISHED;
            return op;
        }
    return nullptr;
}

FILEDEVICE *DeviceOfId(int id) {
    if (id <= 0)
        return nullptr;
    // The low byte of an id is the device's index: 0x000501 is operation 5 of device 1.
    FILEDEVICE *dev = DeviceAt(id & 255);
    return dev && dev->started ? dev : nullptr;
}

// Takes a free operation record and constructs an operation of kind T on it.
template <class T> T *NewOp(FILEDEVICE *dev, int priority, void *userdata) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs || !dev || !iStartDevice(dev))
        return nullptr;
    fs->FreeOpsMutex.Lock();
    FreeOpSlot *slot = fs->FreeOps.PopFront();
    fs->FreeOpsMutex.Unlock();
    // A finished operation keeps its record until it is collected, so results that nobody collects
    // use up the pool as well.
    if (!slot) {
        PRINT_string(PRINT_ALERT, "File system: all %d operation records are in use\n", fs->nOps);
        return nullptr;
    }
    T *op = new (slot) T();
    fs->NextOpMutex.Lock();
    int seq = fs->NextOp++;
    // The sequence runs from 1 to 65535 and starts again at 1. The largest id is therefore
    // 0xFFFFFF, and an id is always positive, which leaves 0 to report failure.
    if (fs->NextOp > 65535)
        fs->NextOp = 1;
    fs->NextOpMutex.Unlock();
    op->id = (seq << 8) | dev->index;
    op->priority = static_cast<unsigned char>(priority < 0 ? 0 : priority > 255 ? 255 : priority);
    op->userdata = userdata;
    return op;
}

void FreeOp(FILEOPERATION *op) {
    FILESYSINFO *fs = gpFileSysInfo;
    void *memory = op;
    // The destructor has to run while the record still is an operation; afterwards the same bytes
    // hold a FreeOpSlot and nothing but a link.
    op->~FILEOPERATION();
    FreeOpSlot *slot = new (memory) FreeOpSlot{nullptr};
    fs->FreeOpsMutex.Lock();
    fs->FreeOps.PushBack(slot);
    fs->FreeOpsMutex.Unlock();
}

void iCloseHandle(FILESYSHANDLE *fh) {
    FILESYSINFO *fs = gpFileSysInfo;
    // A handle closed before is ignored, so its record cannot get onto the free list twice.
    if (!fh || !fh->inuse)
        return;
    // The driver lets go of its file before the record is freed, because another open may take the
    // record at once.
    fh->dev->drv->Close(fh->hFile);
    fs->FreeFileSysHandlesMutex.Lock();
    fh->inuse = 0;
    fh->dev = nullptr;
    fh->pParentFile = nullptr;
    fs->FreeFileSysHandles.PushBack(fh);
    fs->FreeFileSysHandlesMutex.Unlock();
}

// Opens `name` on `dev`. Returns the handle (as an int), 1 for a successful
// existence test, 0 on failure.
int iOpenHandle(FILEDEVICE *dev, const char *name, int flags) {
    FILESYSINFO *fs = gpFileSysInfo;
    int parent = -1;
    int h = -1;
    FILEDEVICE *used = dev;
    if (!name)
        return 0;
    if (dev->index == 0) {
        // No usable device in the name: a prefix that no device has fails,
        // anything else is tried at each search location in turn.
        if (strchr(name, ':'))
            return 0;
        for (int i = 0; i < fs->nSearchLocs && fs->psearchpaths[i]; ++i) {
            FILEDEVICE *loc = FILE_nametodevice(fs->psearchpaths[i]);
            // Passes over a location whose device is unknown or cannot start, and one that comes
            // out as device 0, which has no files of its own and stands for this very search.
            if (!loc || loc->index == 0 || !iStartDevice(loc))
                continue;
            char full[512];
            size_t a = strlen(fs->psearchpaths[i]), b = strlen(name);
            // Counts the location, a '/', the name and the closing zero: "cdrom0:" and "A.BIN"
            // need 7 + 1 + 5 + 1 = 14 bytes. A location whose joined name would not fit is
            // skipped.
            if (a + 1 + b + 1 > sizeof(full))
                continue;
            memcpy(full, fs->psearchpaths[i], a);
            full[a] = '/';
            memcpy(full + a + 1, name, b + 1);
            parent = -1;
            h = loc->drv->Open(full, flags, &parent);
            if (h >= 0) {
                // The handle will belong to the device that has the file, so later reads queue
                // there and not on device 0.
                used = loc;
                break;
            }
        }
    } else {
        h = dev->drv->Open(name, flags, &parent);
    }
    if (h < 0)
        return 0;
    // An existence test needs no handle record, so it works even when all records are in use.
    if (flags & OvurFile::OPEN_EXISTTEST) {
        used->drv->Close(h);
        return 1;
    }
    fs->FreeFileSysHandlesMutex.Lock();
    FILESYSHANDLE *fh = fs->FreeFileSysHandles.PopFront();
    if (fh)
        fh->inuse = 1;
    fs->FreeFileSysHandlesMutex.Unlock();
    if (!fh) {
        PRINT_string(PRINT_ALERT, "File system: all %d file handles are in use; \"%s\" not opened\n",
                     fs->nHandles, name);
        // The driver has already opened the file, so it must be closed again or the driver's own
        // handle would stay taken.
        used->drv->Close(h);
        return 0;
    }
    fh->hFile = h;
    fh->dev = used;
    fh->offset = 0;
    fh->length = used->drv->Getsize(h);
    FILESYSHANDLE *p = parent != -1 ? HandleFromInt(parent) : nullptr;
    fh->pParentFile = p ? p : fh;
    return HandleToInt(fh);
}

// Operation kinds.

class ExistOperation : public FILEOPERATION {
public:
    void Exec(FILEDEVICE *dev) override {
        value = iOpenHandle(dev, static_cast<char *>(data), 0x30001) ? 1 : 0;
        // A missing file still counts as a finished operation; the answer is in value, which
        // Complete returns.
        status = 1;
    }
    int64_t Complete() override {
        FreeName(data);
        return value;
    }
};

class OpenOperation : public FILEOPERATION {
public:
    void Exec(FILEDEVICE *dev) override {
        int h = iOpenHandle(dev, static_cast<char *>(data), static_cast<int>(value));
        filehandle = h ? HandleFromInt(h) : nullptr;
        status = filehandle ? 1 : -2;
    }
    int64_t Complete() override {
        FreeName(data);
        // Until Complete hands it out, nobody else has been told the handle, so a cancelled open
        // must close it here or the record would stay in use.
        if (cancelled) {
            iCloseHandle(filehandle);
            return 0;
        }
        return filehandle ? HandleToInt(filehandle) : 0;
    }
};

// Does the closing in Complete and not in Exec: the handle stays open until the caller collects
// this operation, and the driver's Close runs on the collecting thread.
class CloseOperation : public FILEOPERATION {
public:
    void Exec(FILEDEVICE *) override { status = 1; }
    int64_t Complete() override {
        iCloseHandle(filehandle);
        return 1;
    }
};

// Reads in slices, so that more urgent requests can get in between. A slice is the smallest of the
// bytes left, SliceLimit and the driver's optimal size, where a limit of 0 or less does not count.
// With 300000 bytes and an optimal size of 65536, four slices of 65536 and one of 37856 are read,
// and the operation goes back to the queue after each of the first four.
class ReadOperation : public FILEOPERATION {
public:
    // Most bytes of one slice before the driver's own limit; 0 for none.
    virtual int64_t SliceLimit() const { return 0; }
    void Exec(FILEDEVICE *dev) override {
        int64_t slice = amount;
        int64_t limit = SliceLimit();
        if (limit > 0 && slice > limit)
            slice = limit;
        OvurFile::DeviceDriver *drv = filehandle->dev->drv;
        int64_t optimal = drv->GetOptimalReadSize();
        if (optimal > 0 && optimal < slice)
            slice = optimal;
        FILESYSHANDLE *parent = filehandle->pParentFile;
        OvurFile::DeviceDriver *parentDrv = parent->dev->drv;
        // Each slice seeks to its own position, since other operations may have used the same
        // driver file since the last one.
        parent->offset =
            drv->Seek(filehandle->hFile, value, OvurFile::SEEK_FROM_START, parentDrv, parent->hFile);
        int64_t n = drv->Read(filehandle->hFile, data, slice, parentDrv, parent->hFile);
        // A driver error counts as nothing read. The operation then ends with status 1, and the
        // caller sees the failure only as a total smaller than the size asked for.
        if (n < 0)
            n = 0;
        if (n > slice)
            n = slice; // a driver never hands back more than was asked for
        value += n;
        totalbytes += static_cast<uint64_t>(n);
        data = static_cast<char *>(data) + n;
        amount -= n;
        // Only a full slice with more to come is continued; a short one means the end of the data
        // or an error. Status stays 0 here, which tells the thread's loop that the operation is
        // not finished.
        if (amount > 0 && n == slice && n > 0)
            Requeue(dev, this);
        else
            status = 1;
    }
    int64_t Complete() override { return static_cast<int64_t>(totalbytes); }
};

class ReadLargeOperation : public ReadOperation {
public:
    // Read anew for each slice, so a change of the option takes effect in the middle of a read.
    int64_t SliceLimit() const override { return gFileSysOpts.LargeReadSliceSize; }
};

// Hands the whole request to the driver in one call, without slices, so nothing else runs on the
// device until it returns.
class WriteOperation : public FILEOPERATION {
public:
    void Exec(FILEDEVICE *) override {
        OvurFile::DeviceDriver *drv = filehandle->dev->drv;
        FILESYSHANDLE *parent = filehandle->pParentFile;
        OvurFile::DeviceDriver *parentDrv = parent->dev->drv;
        if (value != parent->offset)
            parent->offset =
                drv->Seek(filehandle->hFile, value, OvurFile::SEEK_FROM_START, parentDrv, parent->hFile);
        int64_t n = drv->Write(filehandle->hFile, data, amount, parentDrv, parent->hFile);
        if (n < 0)
            n = 0;
        if (n > amount)
            n = amount;
        // From here on amount is the result: the bytes the driver took, 0 after an error.
        amount = n;
        parent->offset += n;
        status = 1;
    }
    int64_t Complete() override { return amount; }
};

class SizeOperation : public FILEOPERATION {
public:
    void Exec(FILEDEVICE *) override {
        value = filehandle->length;
        status = 1;
    }
    int64_t Complete() override { return value; }
};

// NewOp builds each kind in a record of kOpSlotSize bytes, so a new kind with large fields of its
// own must be added here.
static_assert(sizeof(ExistOperation) <= kOpSlotSize && sizeof(OpenOperation) <= kOpSlotSize &&
                  sizeof(CloseOperation) <= kOpSlotSize && sizeof(ReadLargeOperation) <= kOpSlotSize &&
                  sizeof(WriteOperation) <= kOpSlotSize && sizeof(SizeOperation) <= kOpSlotSize,
              "every operation kind fits one record");

// Body of a device's thread. It takes the head of the queue if its priority is allowed, runs it
// outside the lock and files it under completed when its status is no longer 0.
void iDeviceCommandProcessorThreadFunc(void *param) {
    FILEDEVICE *dev = static_cast<FILEDEVICE *>(param);
    dev->running = 1;
    SIGNAL_set(&dev->attention);
    while (!dev->terminate.load()) {
        dev->mutex.Lock();
        // Done under the same lock as the removal from pending, so FindOp cannot look at a moment
        // when the operation is in neither place.
        dev->current = nullptr;
        FILEOPERATION *op = dev->pending.head;
        // The queue is sorted by priority, so when the head is held back by minpriority,
        // everything behind it is too.
        if (op && op->priority <= dev->minpriority.load()) {
            dev->pending.PopFront();
            dev->current = op;
        } else {
            op = nullptr;
        }
        dev->mutex.Unlock();
        if (!op) {
            SIGNAL_wait(&dev->signal);
            continue;
        }
        if (!op->cancelled)
            op->Exec(dev);
        else
            op->status = 1;
        // Reading op after a requeue is sound because only this thread takes operations off
        // pending to run them, so the record cannot have been finished and freed in the meantime.
        if (op->status != 0) {
            dev->mutex.Lock();
            dev->completed.PushFront(op);
            dev->current = nullptr;
            // Everything the callback needs is copied under the lock. Once the lock is released
            // another thread, or the callback itself, may collect the operation, and the record is
            // then reused.
            FILESYS_CALLBACK callback = op->callback;
            int id = op->id;
            int result = op->cancelled ? -1 : op->status;
            void *userdata = op->userdata;
            dev->mutex.Unlock();
            callback(id, result, userdata);
            SIGNAL_set(&dev->attention);
            EVENTCOUNT_advance(&gActivity);
        }
    }
    dev->running = 0;
}

// Queues a name-carrying operation on the name's device.
template <class T> int QueueNamed(const char *name, int priority, void *userdata, int64_t value) {
    if (!gpFileSysInfo || !name)
        return 0;
    FILEDEVICE *dev = FILE_nametodevice(name);
    if (!dev)
        dev = DeviceAt(0); // an unknown device: the null device fails the open
    T *op = NewOp<T>(dev, priority, userdata);
    if (!op)
        return 0;
    // Copied because the operation runs later, when the caller's string may be gone. Complete
    // frees the copy.
    op->data = CopyName(name);
    if (!op->data) {
        FreeOp(op);
        return 0;
    }
    op->value = value;
    // Taken before queueing: once the operation is queued it may finish and be collected by
    // another thread before this function returns.
    int id = op->id;
    AddToQueue(dev, op);
    return id;
}

template <class T> T *NewHandleOp(int handle, int priority, void *userdata, FILEDEVICE *&dev) {
    FILESYSHANDLE *fh = HandleFromInt(handle);
    if (!fh)
        return nullptr;
    // The operation goes to the device that opened the file, found through the handle, as the name
    // is no longer known.
    dev = fh->dev;
    T *op = NewOp<T>(dev, priority, userdata);
    if (op)
        op->filehandle = fh;
    return op;
}

template <class T>
int QueueRead(int handle, int64_t position, void *buffer, int64_t size, int priority, void *userdata) {
    FILEDEVICE *dev = nullptr;
    // A null buffer is accepted only for a read of 0 bytes. The buffer is not copied, so it has to
    // stay valid until the operation has finished.
    if (size < 0 || (!buffer && size > 0))
        return 0;
    T *op = NewHandleOp<T>(handle, priority, userdata, dev);
    if (!op)
        return 0;
    op->value = position;
    op->amount = size;
    op->data = buffer;
    int id = op->id;
    AddToQueue(dev, op);
    return id;
}

} // namespace

// Starts with a callback that does nothing, so the device's thread can call it without a test.
FILEOPERATION::FILEOPERATION() : callback(NullCallback) {}

int bIsFileSysInitialized = 0;

void *FILE_alloc(uint32_t size, const char *name, uint32_t alignment, bool high) {
    // Small alignments such as CopyName's 4 are raised to 16, which also meets posix_memalign's
    // demand for a multiple of the pointer size.
    if (alignment < 16)
        alignment = 16;
    if (Qiv::Allocator::IAllocator *a = gFileSysOpts.allocator) {
        Qiv::Allocator::TagValuePair tags[3];
        tags[0].mTag = Qiv::Allocator::ATT_NAME;
        tags[0].mValue.mPointer = name;
        tags[0].mNext = &tags[1];
        tags[1].mTag = Qiv::Allocator::ATT_ALIGNMENT;
        tags[1].mValue.mSize = alignment;
        // The third tag is filled in either way but is linked into the chain only for a high
        // allocation.
        tags[1].mNext = high ? &tags[2] : nullptr;
        tags[2].mTag = Qiv::Allocator::ATT_ALLOC_HIGH;
        tags[2].mValue.mInt = 1;
        tags[2].mNext = nullptr;
        return a->Alloc(size, tags);
    }
    void *p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void FILE_free(void *block, uint32_t size) {
    if (!block)
        return;
    // Picks the way to free by the option as it is now, so the allocator must not be changed while
    // blocks are out.
    if (Qiv::Allocator::IAllocator *a = gFileSysOpts.allocator)
        a->Free(block, size);
    else
        free(block);
}

// Size of the block FILE_init needs, added up part by part in the same order in which FILE_init
// lays them out; a change to one must be made in the other. More than 256 devices are refused
// because an id has one byte for the index. The result is 0 for unusable options or a total that
// does not fit an int.
int FILE_overhead() {
    const FILESYSOPTS &o = gFileSysOpts;
    if (o.MaxFileOps <= 0 || o.MaxOpenFiles <= 0 || o.nSearchLocs <= 0 || o.nSearchPathLength <= 0 ||
        o.MaxDevices <= 0 || o.MaxDevices > 256)
        return 0;
    size_t n = Round16(sizeof(FILESYSINFO));
    n += Round16(sizeof(char *) * static_cast<size_t>(o.nSearchLocs));
    n += Round16(static_cast<size_t>(o.nSearchPathLength));
    n += kOpSlotSize * static_cast<size_t>(o.MaxFileOps);
    n += Round16(sizeof(FILESYSHANDLE) * static_cast<size_t>(o.MaxOpenFiles));
    n += Round16(sizeof(FILEDEVICE) * static_cast<size_t>(o.MaxDevices));
    return n > 0x7FFFFFFF ? 0 : static_cast<int>(n);
}

// Returns 1 at once when the system is already up, whatever block is passed. A block from the
// caller must stay in place until FILE_restore; without one, a block is allocated here and freed
// there.
int FILE_init(void *memory, int size) {
    if (gpFileSysInfo)
        return 1;
    int need = FILE_overhead();
    if (!need) {
        PRINT_string(PRINT_ALERT,
                     "File system: the options give no room for operations, handles or devices\n");
        return 0;
    }
    void *owned = nullptr;
    if (!memory) {
        owned = memory = FILE_alloc(static_cast<uint32_t>(need), "File System", 16, false);
        if (!memory)
            return 0;
    } else if (size < need || (reinterpret_cast<uintptr_t>(memory) & 15)) {
        PRINT_string(PRINT_ALERT,
                     "File system: the block given is %d bytes, %d (16-byte aligned) are needed\n", size,
                     need);
        return 0;
    }
    const FILESYSOPTS &o = gFileSysOpts;
    uint8_t *p = static_cast<uint8_t *>(memory);
    // The search path table counts on this: a null pointer in it marks its end.
    memset(p, 0, static_cast<size_t>(need));
    FILESYSINFO *fs = new (p) FILESYSINFO();
    p += Round16(sizeof(FILESYSINFO));
    fs->psearchpaths = reinterpret_cast<char **>(p);
    p += Round16(sizeof(char *) * static_cast<size_t>(o.nSearchLocs));
    fs->searchpath = reinterpret_cast<char *>(p);
    p += Round16(static_cast<size_t>(o.nSearchPathLength));
    fs->OpMemory = p;
    p += kOpSlotSize * static_cast<size_t>(o.MaxFileOps);
    fs->FileSysHandleMemory = reinterpret_cast<FILESYSHANDLE *>(p);
    p += Round16(sizeof(FILESYSHANDLE) * static_cast<size_t>(o.MaxOpenFiles));
    fs->DeviceMemory = reinterpret_cast<FILEDEVICE *>(p);
    // The pool sizes are kept with the block, so a later change of the options cannot push an
    // index past the memory laid out here.
    fs->nOps = o.MaxFileOps;
    fs->nHandles = o.MaxOpenFiles;
    fs->nDevices = o.MaxDevices;
    fs->nSearchLocs = o.nSearchLocs;
    fs->nSearchPathLength = o.nSearchPathLength;
    fs->ownedBlock = owned;
    fs->ownedSize = static_cast<uint32_t>(need);
    fs->FreeOpsMutex.Create();
    fs->FreeFileSysHandlesMutex.Create();
    fs->NextOpMutex.Create();
    gpFileSysInfo = fs;
    for (int i = 0; i < fs->nOps; ++i)
        fs->FreeOps.PushBack(new (OpAt(i)) FreeOpSlot{nullptr});
    for (int i = 0; i < fs->nHandles; ++i)
        fs->FreeFileSysHandles.PushBack(&fs->FileSysHandleMemory[i]);
    for (int i = 0; i < fs->nDevices; ++i) {
        FILEDEVICE *dev = new (&fs->DeviceMemory[i]) FILEDEVICE();
        dev->index = i;
        fs->FreeDevices.PushBack(dev);
    }
    fs->NextOp = 1;

    // The null driver has to be added first: index 0 is how FILE_nametodevice and iOpenHandle
    // recognise a name without a device.
    OvurFile::AddDevice(&gNullDriver);
    OvurFile::AddDevice(&Ps2Dvd_fdd);
    OvurFile::AddDevice(&gHost0Driver);
    OvurFile::SetSearchPath(o.DiscType ? "cdrom0:" : "host0:");
    iStartDevice(FILE_nametodevice(fs->psearchpaths[0]));
    SYSTEM_addexit(FILE_restore);
    bIsFileSysInitialized = 1;
    return 1;
}

void FILE_restore() {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs)
        return;
    // The devices go first, because their threads still use the pools, lists and mutexes that are
    // taken down below.
    for (int i = 0; i < fs->nDevices; ++i)
        OvurFile::RemoveDevice(i);
    for (int i = 0; i < fs->nDevices; ++i)
        fs->DeviceMemory[i].~FILEDEVICE();
    fs->FreeOpsMutex.Destroy();
    fs->FreeFileSysHandlesMutex.Destroy();
    fs->NextOpMutex.Destroy();
    fs->FreeOps.Clear();
    fs->FreeFileSysHandles.Clear();
    fs->FreeDevices.Clear();
    fs->AllocatedDevices.Clear();
    void *owned = fs->ownedBlock;
    uint32_t ownedSize = fs->ownedSize;
    fs->~FILESYSINFO();
    gpFileSysInfo = nullptr;
    bIsFileSysInitialized = 0;
    FILE_free(owned, ownedSize);
}

// Finds the device in three ways: by the prefix up to ':', in either case; for a name that starts
// with a slash, by the first search location; for any other name, device 0, whose thread goes
// through the search path. An unknown prefix gives null.
FILEDEVICE *FILE_nametodevice(const char *name) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs || !name)
        return nullptr;
    if (const char *colon = strchr(name, ':')) {
        size_t n = static_cast<size_t>(colon - name) + 1;
        for (FILEDEVICE *dev = fs->AllocatedDevices.head; dev; dev = dev->link) {
            const char *dn = dev->drv->GetName();
            // The length test makes the match exact: in "CDROM0:\A.BIN" the prefix is 7 characters
            // long, just as "cdrom0:" is.
            if (strlen(dn) == n && strncasecmp(dn, name, n) == 0)
                return dev;
        }
        return nullptr;
    }
    if (name[0] == '/' || name[0] == '\\') {
        const char *first = fs->psearchpaths[0];
        // Without the test for ':', a first location such as "/data" would come back to this
        // branch and call itself without end.
        return first && strchr(first, ':') ? FILE_nametodevice(first) : nullptr;
    }
    return DeviceAt(0);
}

int FILESYS_open(const char *name, int flags, int priority, void *userdata) {
    return QueueNamed<OpenOperation>(name, priority, userdata, flags);
}

int FILESYS_exists(const char *name, int priority, void *userdata) {
    return QueueNamed<ExistOperation>(name, priority, userdata, 0);
}

int FILESYS_close(int handle, int priority, void *userdata) {
    FILEDEVICE *dev = nullptr;
    CloseOperation *op = NewHandleOp<CloseOperation>(handle, priority, userdata, dev);
    if (!op)
        return 0;
    int id = op->id;
    AddToQueue(dev, op);
    return id;
}

int FILESYS_read(int handle, int64_t position, void *buffer, int64_t size, int priority, void *userdata) {
    return QueueRead<ReadOperation>(handle, position, buffer, size, priority, userdata);
}

int FILESYS_readlarge(int handle, int64_t position, void *buffer, int64_t size, int priority,
                      void *userdata) {
    return QueueRead<ReadLargeOperation>(handle, position, buffer, size, priority, userdata);
}

int FILESYS_write(int handle, int64_t position, const void *buffer, int64_t size, int priority,
                  void *userdata) {
    FILEDEVICE *dev = nullptr;
    if (size < 0 || (!buffer && size > 0))
        return 0;
    WriteOperation *op = NewHandleOp<WriteOperation>(handle, priority, userdata, dev);
    if (!op)
        return 0;
    op->value = position;
    op->amount = size;
    op->data = const_cast<void *>(buffer);
    int id = op->id;
    AddToQueue(dev, op);
    return id;
}

int FILESYS_size(int handle, int priority, void *userdata) {
    FILEDEVICE *dev = nullptr;
    SizeOperation *op = NewHandleOp<SizeOperation>(handle, priority, userdata, dev);
    if (!op)
        return 0;
    int id = op->id;
    AddToQueue(dev, op);
    return id;
}

int FILESYS_opstatus(int id) {
    FILEDEVICE *dev = DeviceOfId(id);
    if (!dev)
        return FILESYS_STATUS_UNKNOWN;
    dev->mutex.Lock();
    FindResult where;
    FILEOPERATION *op = FindOp(dev, id, where);
    int result = FILESYS_STATUS_UNKNOWN;
    if (where == RUNNING || where == WAITING)
        result = 0;
    else if (where == FINISHED)
        result = op->cancelled ? static_cast<int>(FILESYS_STATUS_CANCELLED) : op->status;
    dev->mutex.Unlock();
    return result;
}

int FILESYS_waitop(int id) {
    FILEDEVICE *dev = DeviceOfId(id);
    if (!dev || !dev->running.load())
        return FILESYS_STATUS_UNKNOWN;
    // Looks once, then sleeps until some operation finishes or a device
    // needs the main thread's tasks (a disc reset), and looks again.
    for (;;) {
        // The count is read before the status. If the operation finishes between the check and the
        // sleep, the count has moved past seen and the wait returns at once, so the wake is not
        // lost.
        uint32_t seen = FILESYS_activity();
        // The disc's reset runs as a synchronous task, so a thread that has to serve such tasks
        // must do it here, or it could wait for a read that itself waits for the reset.
        if (THREAD_iscurrent(nullptr))
            SYNCTASK_run();
        int status = FILESYS_opstatus(id);
        if (status != 0)
            return status;
        FILESYS_waitactivity(seen);
    }
}

uint32_t FILESYS_activity() {
    return EVENTCOUNT_read(&gActivity);
}

void FILESYS_waitactivity(uint32_t seen) {
    EVENTCOUNT_wait(&gActivity, seen);
}

// Wakes the waiters though no operation has finished, so that FILESYS_waitop goes round its loop
// and runs the synchronous tasks again.
void FILESYS_signalactivity() {
    EVENTCOUNT_advance(&gActivity);
}

int64_t FILESYS_completeop64(int id) {
    FILEDEVICE *dev = DeviceOfId(id);
    if (!dev)
        return 0;
    dev->mutex.Lock();
    FindResult where;
    FILEOPERATION *op = FindOp(dev, id, where);
    if (where != FINISHED) {
        dev->mutex.Unlock();
        PRINT_string(PRINT_ALERT, "File system: operation %08x is not finished or was collected already\n",
                     id);
        return 0;
    }
    // Taking it off the list under the lock makes sure one caller alone gets the result; a second
    // call with the same id finds nothing. Complete then runs without the lock, since it may call
    // the driver to close a file.
    dev->completed.Remove(op);
    dev->mutex.Unlock();
    int64_t result = op->Complete();
    op->id = 0;
    FreeOp(op);
    return result;
}

// Narrows the result to int, so a transfer of 2 GB or more needs FILESYS_completeop64.
int FILESYS_completeop(int id) {
    return static_cast<int>(FILESYS_completeop64(id));
}

void FILESYS_callbackop(int id, FILESYS_CALLBACK callback) {
    FILEDEVICE *dev = DeviceOfId(id);
    if (!dev)
        return;
    if (!callback)
        callback = NullCallback;
    // The lock settles who makes the call: either the callback is stored before the device's
    // thread copies it, or the operation is seen as finished and the callback is called below.
    dev->mutex.Lock();
    FindResult where;
    FILEOPERATION *op = FindOp(dev, id, where);
    if (where != FINISHED) {
        if (op)
            op->callback = callback;
        dev->mutex.Unlock();
        return;
    }
    const int result = op->cancelled ? -1 : op->status;
    void *userdata = op->userdata;
    dev->mutex.Unlock();
    // Called without the device's lock, as the device thread calls it: a
    // callback takes its owner's locks, and that owner may be waiting here.
    callback(id, result, userdata);
}

void FILESYS_priorityop(int id, int priority) {
    FILEDEVICE *dev = DeviceOfId(id);
    if (!dev)
        return;
    dev->mutex.Lock();
    FindResult where;
    FILEOPERATION *op = FindOp(dev, id, where);
    // Only a waiting operation is moved; for one that is running or finished the call changes
    // nothing.
    if (where == WAITING) {
        dev->pending.Remove(op);
        op->priority = static_cast<unsigned char>(priority < 0 ? 0 : priority > 255 ? 255 : priority);
        // AddToQueue takes the device's mutex again while it is held here, so this counts on a
        // mutex that its owner may lock twice.
        AddToQueue(dev, op);
    }
    dev->mutex.Unlock();
}

// Runs function on the calling thread while the device starts only operations whose priority
// number is at most priority. One that is already running is not interrupted or waited for.
int FILESYS_atomic(FILESYS_ATOMICFUNC function, FILEDEVICE *device, int priority, void *userdata) {
    if (!function || !device || !iStartDevice(device))
        return 0;
    device->atomic.Lock();
    int old = device->minpriority.load();
    device->minpriority = priority;
    int result = function(priority, userdata);
    device->minpriority = old;
    // The thread may have gone to sleep with held-back operations in its queue; it must look again
    // now that the limit is back.
    SIGNAL_set(&device->signal);
    device->atomic.Unlock();
    return result;
}

namespace OvurFile {

// Only takes a slot for the driver; its Init and its thread wait until iStartDevice is first
// called for the device. Gives the index, or -1 when no slot is free.
int AddDevice(DeviceDriver *driver) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs || !driver)
        return -1;
    fs->FreeOpsMutex.Lock();
    FILEDEVICE *dev = fs->FreeDevices.PopFront();
    if (dev) {
        dev->drv = driver;
        dev->started = 0;
        dev->running = 0;
        fs->AllocatedDevices.PushBack(dev);
    }
    fs->FreeOpsMutex.Unlock();
    if (!dev) {
        PRINT_string(PRINT_ALERT, "File system: no room for device \"%s\"\n", driver->GetName());
        return -1;
    }
    return dev->index;
}

void RemoveDevice(int index) {
    FILESYSINFO *fs = gpFileSysInfo;
    FILEDEVICE *dev = DeviceAt(index);
    if (!dev)
        return;
    fs->FreeOpsMutex.Lock();
    fs->AllocatedDevices.Remove(dev);
    fs->FreeOpsMutex.Unlock();
    if (dev->started) {
        if (dev->running.load()) {
            // The thread tests terminate between operations and may be asleep, so it is woken as
            // well; an Exec in progress is finished first.
            dev->terminate = 1;
            SIGNAL_set(&dev->signal);
            while (dev->running.load())
                THREAD_yield(0);
        }
        SIGNAL_destroy(&dev->signal);
        SIGNAL_set(&dev->attention);
        SIGNAL_destroy(&dev->attention);
        FILE_free(dev->pThreadStack, static_cast<uint32_t>(gFileSysOpts.ThreadStackSize));
        dev->pThreadStack = nullptr;
        dev->mutex.Destroy();
        dev->atomic.Destroy();
        dev->drv->Restore();
    }
    dev->drv = nullptr;
    dev->started = 0;
    dev->current = nullptr;
    dev->pending.Clear();
    dev->completed.Clear();
    fs->FreeOpsMutex.Lock();
    fs->FreeDevices.PushBack(dev);
    fs->FreeOpsMutex.Unlock();
}

// Cuts the text at each ';' into locations that point into searchpath: "host0:/data/;cdrom0:"
// gives "host0:/data" and "cdrom0:". Empty pieces are dropped, as are locations beyond
// nSearchLocs, and text too long for the buffer is cut off.
void SetSearchPath(const char *text) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs)
        return;
    memset(fs->searchpath, 0, static_cast<size_t>(fs->nSearchPathLength));
    memset(fs->psearchpaths, 0, sizeof(char *) * static_cast<size_t>(fs->nSearchLocs));
    if (!text)
        return;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(fs->nSearchPathLength - 1))
        n = static_cast<size_t>(fs->nSearchPathLength - 1);
    memcpy(fs->searchpath, text, n);
    char *s = fs->searchpath;
    int entries = 0;
    char *start = s;
    for (size_t i = 0; i <= n; ++i) {
        if (s[i] != ';' && s[i] != '\0')
            continue;
        bool end = s[i] == '\0';
        s[i] = '\0';
        // One closing slash is removed because iOpenHandle puts its own '/' between location and
        // name.
        if (i > 0 && &s[i - 1] >= start && (s[i - 1] == '/' || s[i - 1] == '\\'))
            s[i - 1] = '\0';
        if (*start && entries < fs->nSearchLocs)
            fs->psearchpaths[entries++] = start;
        start = &s[i + 1];
        if (end)
            break;
    }
}

void GetSearchPath(char *out, int size) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!out || size <= 0)
        return;
    out[0] = '\0';
    if (!fs)
        return;
    int used = 0;
    for (int i = 0; i < fs->nSearchLocs && fs->psearchpaths[i]; ++i) {
        const char *loc = fs->psearchpaths[i];
        int n = static_cast<int>(strlen(loc));
        // Using >= keeps a byte for the closing zero. With size 16, "host0:/data" fits with 11
        // characters, but ";cdrom0:" would make 19, so the output ends after the first location.
        if (used + (i ? 1 : 0) + n >= size)
            break;
        if (i)
            out[used++] = ';';
        memcpy(out + used, loc, static_cast<size_t>(n));
        used += n;
        out[used] = '\0';
    }
}

// Rebuilds the whole path from a copy, as SetSearchPath clears the buffer the old locations point
// into. With "cdrom0:" set, adding "host0:/data" as first gives "host0:/data;cdrom0:".
void AddSearchLocation(const char *location, bool first) {
    FILESYSINFO *fs = gpFileSysInfo;
    if (!fs || !location)
        return;
    char old[1024];
    GetSearchPath(old, sizeof(old));
    char path[2048];
    if (!old[0])
        snprintf(path, sizeof(path), "%s", location);
    else if (first)
        snprintf(path, sizeof(path), "%s;%s", location, old);
    else
        snprintf(path, sizeof(path), "%s;%s", old, location);
    SetSearchPath(path);
}

// Works on the calling thread, past the queue: it opens the file, asks the driver and closes it
// again before returning. Both results are 0 when it fails.
bool GetInfoFastByName(const char *name, int flags, int64_t &location, int64_t &size) {
    location = 0;
    size = 0;
    FILEDEVICE *dev = FILE_nametodevice(name);
    if (!dev || !iStartDevice(dev))
        return false;
    // The existence test is masked out because iOpenHandle would then return a plain 1, which is
    // not a handle to look up.
    int h = iOpenHandle(dev, name, (flags | 0x20001) & ~OPEN_EXISTTEST);
    FILESYSHANDLE *fh = HandleFromInt(h);
    if (!fh)
        return false;
    location = fh->dev->drv->QueryLocation(fh->hFile);
    size = fh->length;
    iCloseHandle(fh);
    return true;
}

bool GetInfoFastByHandle(int handle, int64_t &location, int64_t &size) {
    location = 0;
    size = 0;
    FILESYSHANDLE *fh = HandleFromInt(handle);
    if (!fh)
        return false;
    location = fh->dev->drv->QueryLocation(fh->hFile);
    size = fh->length;
    return true;
}

// Gives the device that holds the file, which for a name found through the search path is the
// location's device and not 0; -1 for a handle that is not open.
int GetHandleDevice(int handle) {
    FILESYSHANDLE *fh = HandleFromInt(handle);
    return fh ? fh->dev->index : -1;
}

int GetDriverHandle(int handle) {
    FILESYSHANDLE *fh = HandleFromInt(handle);
    return fh ? fh->hFile : -1;
}

DeviceDriver *GetDeviceDriver(int index) {
    FILEDEVICE *dev = DeviceAt(index);
    return dev ? dev->drv : nullptr;
}

} // namespace OvurFile
