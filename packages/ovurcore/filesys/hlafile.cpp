/*
 * Loads whole files in the background by chaining operations: open, then size and allocation when
 * no buffer was given, reads slice by slice, and close. Each step is the callback of the operation
 * before it, collects that result and queues the next. A record's fop is nonzero while the chain
 * runs and 0 once it has ended, which status, callback and release rely on. The mutex guards the
 * pool, the ids and fop. ASYNCFILE_init must come first.
 */
#include "ovurcore/filesys/hlafile.hpp"

#include <cstring>

#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"

namespace {

REQUESTSTRUCTtag *request = nullptr;
int numrequests = 0;
REQUESTQUEUE freequeue = {nullptr, nullptr};
int requestidcounter = 0;
OvurSystem::Mutex mutex;
bool mutexMade = false;

// Caller holds the mutex.
void PushFree(REQUESTSTRUCTtag *req) {
    req->nextreq = nullptr;
    if (freequeue.tail)
        freequeue.tail->nextreq = req;
    else
        freequeue.head = req;
    freequeue.tail = req;
}

REQUESTSTRUCTtag *PopFree() {
    REQUESTSTRUCTtag *req = freequeue.head;
    if (req) {
        freequeue.head = req->nextreq;
        if (!freequeue.head)
            freequeue.tail = nullptr;
        req->nextreq = nullptr;
    }
    return req;
}

// Caller holds the mutex.
REQUESTSTRUCTtag *FindRequest(int id) {
    // An id holds the slot in its low 8 bits and a load count above them, so the second load in
    // slot 1 gets 512 + 1 = 513. Comparing the full id refuses an old one after its slot was
    // reused.
    if (id < 256 || !request)
        return nullptr;
    int slot = id & 255;
    if (slot >= numrequests || request[slot].id != id)
        return nullptr;
    return &request[slot];
}

int SliceSize() {
    return gFileSysOpts.LargeReadSliceSize ? static_cast<int>(gFileSysOpts.LargeReadSliceSize) : 32768;
}

void SetOp(REQUESTSTRUCTtag *req, int fop) {
    mutex.Lock();
    req->fop = fop;
    mutex.Unlock();
}

void Finish(REQUESTSTRUCTtag *req);
void OpenStep(int id, int result, void *userdata);
void SizeStep(int id, int result, void *userdata);
void ReadStep(int id, int result, void *userdata);
void CloseStep(int id, int result, void *userdata);

// Queues the next step's operation; a step that cannot be queued ends the load.
void Chain(REQUESTSTRUCTtag *req, int fop, FILESYS_CALLBACK step) {
    if (!fop) {
        Finish(req);
        return;
    }
    // Store fop before setting the callback: FILESYS_callbackop runs the step at once when the
    // operation has finished, and a later store would overwrite the newer id which that step had
    // chained.
    SetOp(req, fop);
    FILESYS_callbackop(fop, step);
}

void Close(REQUESTSTRUCTtag *req) {
    int fop = FILESYS_close(req->fhandle, 99, req);
    Chain(req, fop, CloseStep);
}

void ReadSlice(REQUESTSTRUCTtag *req) {
    int n = req->readsize < SliceSize() ? req->readsize : SliceSize();
    if (n < 0)
        n = 0;
    int fop = FILESYS_read(req->fhandle, req->foffset, req->destaddr, n, 99, req);
    // The file is open by now, so a read that cannot be queued still goes through Close instead of
    // straight to Finish.
    if (!fop) {
        Close(req);
        return;
    }
    Chain(req, fop, ReadStep);
}

void OpenStep(int id, int, void *userdata) {
    REQUESTSTRUCTtag *req = static_cast<REQUESTSTRUCTtag *>(userdata);
    req->fhandle = FILESYS_completeop(id);
    if (!req->fhandle) {
        Finish(req);
    } else if (req->cancelflag) {
        Close(req);
    } else if (req->loadaddr == ASYNCFILE_ALLOCATE) {
        Chain(req, FILESYS_size(req->fhandle, 99, req), SizeStep);
    } else {
        ReadSlice(req);
    }
}

void SizeStep(int id, int, void *userdata) {
    REQUESTSTRUCTtag *req = static_cast<REQUESTSTRUCTtag *>(userdata);
    int64_t size = FILESYS_completeop64(id);
    if (req->cancelflag) {
        Close(req);
        return;
    }
    // Until here readsize carries the caller's allocation flags, so they must be taken out before
    // the file size replaces them.
    int flags = req->readsize;
    if (size < 0 || size > 0x7FFFFFFF) {
        req->loadaddr = nullptr;
        Close(req);
        return;
    }
    req->readsize = static_cast<int>(size);
    uint32_t align = (flags & ASYNCFILE_ALLOC_ALIGN) ? gFileSysOpts.AllocAlignBoundary : 16;
    void *block =
        FILE_alloc(static_cast<uint32_t>(size), "ASYNCFILE BUF", align, (flags & ASYNCFILE_ALLOC_HIGH) != 0);
    req->loadaddr = block;
    req->destaddr = static_cast<uint8_t *>(block);
    if (!block) {
        Close(req); // out of memory: the load ends with nothing read
        return;
    }
    ReadSlice(req);
}

void ReadStep(int id, int, void *userdata) {
    REQUESTSTRUCTtag *req = static_cast<REQUESTSTRUCTtag *>(userdata);
    int n = FILESYS_completeop(id);
    if (n < 0)
        n = 0;
    req->destaddr += n;
    req->bytesread += n;
    // A full slice means more may follow; a shorter one ends the load. With 32768-byte slices,
    // 70000 bytes arrive as 32768, 32768 and 4464, while exactly 65536 bytes take a third read of
    // 0 bytes.
    if (n >= SliceSize() && !req->cancelflag) {
        req->foffset += n;
        req->readsize -= n;
        ReadSlice(req);
    } else {
        Close(req);
    }
}

void CloseStep(int id, int, void *userdata) {
    REQUESTSTRUCTtag *req = static_cast<REQUESTSTRUCTtag *>(userdata);
    FILESYS_completeop(id);
    Finish(req);
}

void Finish(REQUESTSTRUCTtag *req) {
    mutex.Lock();
    req->fop = 0;
    // Callback and id are copied under the lock, because once fop is 0 another thread may release
    // the record and a new load reuse it. The callback runs unlocked, so it can itself call
    // ASYNCFILE_release, which then has nothing to wait for.
    ASYNCFILE_CALLBACK callback = req->callback;
    bool abandoned = req->cancelflag && !req->releaseflag;
    int id = req->id;
    if (abandoned) {
        req->id = 0;
        PushFree(req);
    }
    mutex.Unlock();
    if (!abandoned && callback)
        callback(id);
}

int StartLoad(const char *name, void *buffer, int sizeOrFlags, bool allocate) {
    if (!mutexMade || !name)
        return 0;
    mutex.Lock();
    REQUESTSTRUCTtag *req = PopFree();
    int id = 0;
    if (req) {
        requestidcounter += 256;
        if (requestidcounter == 0)
            requestidcounter = 256;
        id = requestidcounter | static_cast<int>(req - request);
        memset(req, 0, sizeof(*req));
        req->id = id;
        req->readsize = sizeOrFlags;
        req->loadaddr = allocate ? ASYNCFILE_ALLOCATE : nullptr;
        req->destaddr = static_cast<uint8_t *>(buffer);
    }
    mutex.Unlock();
    if (!req)
        return 0;
    // Opens queue at 100 and later steps at 99, so on one device the loads already started go
    // ahead of new opens.
    int fop = FILESYS_open(name, OvurFile::OPEN_READONLY, 100, req);
    if (!fop) {
        mutex.Lock();
        req->id = 0;
        PushFree(req);
        mutex.Unlock();
        return 0;
    }
    // The chain cannot move before its first callback is set.
    SetOp(req, fop);
    FILESYS_callbackop(fop, OpenStep);
    return id;
}

} // namespace

void ASYNCFILE_init(REQUESTSTRUCTtag *requests, int count) {
    if (!mutexMade) {
        mutex.Create();
        mutexMade = true;
    }
    mutex.Lock();
    request = count > 0 ? requests : nullptr;
    // The slot part of an id has 8 bits, so records beyond 256 stay unused.
    numrequests = request ? (count > 256 ? 256 : count) : 0;
    freequeue = {nullptr, nullptr};
    for (int i = 0; i < numrequests; ++i) {
        memset(&request[i], 0, sizeof(request[i]));
        PushFree(&request[i]);
    }
    mutex.Unlock();
}

void ASYNCFILE_restore() {
    ASYNCFILE_init(nullptr, 0);
}

int ASYNCFILE_load(const char *name, int flags) {
    return StartLoad(name, nullptr, flags, true);
}

int ASYNCFILE_loadat(const char *name, void *buffer, int size) {
    if (!buffer || size < 0)
        return 0;
    return StartLoad(name, buffer, size, false);
}

void ASYNCFILE_setcallback(int id, ASYNCFILE_CALLBACK callback) {
    if (!mutexMade || !callback)
        return;
    mutex.Lock();
    REQUESTSTRUCTtag *req = FindRequest(id);
    bool callNow = false;
    // fop is tested under the lock Finish takes, so either Finish sees the callback or the load
    // had already ended and it is called here. A second callback for the same load is ignored.
    if (req && !req->callback) {
        req->callback = callback;
        callNow = req->fop == 0;
    }
    mutex.Unlock();
    if (callNow)
        callback(id);
}

// Gives 0 while running, 1 once ended and -1 for an unknown id; 1 does not mean success, as a
// failed open also ends the chain.
int ASYNCFILE_getstatus(int id) {
    if (!mutexMade)
        return -1;
    mutex.Lock();
    REQUESTSTRUCTtag *req = FindRequest(id);
    int status = !req ? -1 : req->fop ? 0 : 1;
    mutex.Unlock();
    return status;
}

int ASYNCFILE_release(int id, void **buffer, int *size) {
    if (buffer)
        *buffer = nullptr;
    if (size)
        *size = 0;
    if (!mutexMade)
        return -1;
    mutex.Lock();
    REQUESTSTRUCTtag *req = FindRequest(id);
    if (!req) {
        mutex.Unlock();
        return -1;
    }
    // Keeps Finish from recycling a cancelled record, since this call still reads it and returns
    // it to the pool itself.
    req->releaseflag = 1;
    mutex.Unlock();
    for (;;) {
        // The count is read before fop, so activity after this point makes FILESYS_waitactivity
        // return instead of being slept through.
        uint32_t seen = FILESYS_activity();
        mutex.Lock();
        int fop = req->fop;
        mutex.Unlock();
        if (!fop)
            break;
        // An operation already collected leaves fop set until the load
        // step's callback has run: wait for that, not for a time.
        if (FILESYS_waitop(fop) < 0)
            FILESYS_waitactivity(seen);
    }
    mutex.Lock();
    int result = 1;
    if (req->cancelflag) {
        if (req->loadaddr && req->loadaddr != ASYNCFILE_ALLOCATE)
            FILE_free(req->loadaddr, static_cast<uint32_t>(req->bytesread));
        result = -1;
    } else {
        // destaddr has moved past the bytes read, so subtracting bytesread gives the buffer's
        // start. After a failed open the result is still 1, with size 0.
        if (buffer)
            *buffer = req->destaddr ? req->destaddr - req->bytesread : nullptr;
        if (size)
            *size = req->bytesread;
    }
    // The id dies with the release: a second release or status query is refused.
    req->id = 0;
    PushFree(req);
    mutex.Unlock();
    return result;
}
