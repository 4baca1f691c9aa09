#pragma once

// Asynchronous whole-file loads: open, size, allocate, read slice by slice
// and close, chained through completion callbacks on the device thread.
//
// The request pool must be handed over with ASYNCFILE_init before loads
// start; without it every load answers 0 (no free request). A finished load
// is collected with ASYNCFILE_release, which hands over the buffer: a buffer
// the loader allocated is freed by the caller with FILE_free(buffer, size).
#include <cstdint>

#include "ovurcore/system/OvurMutex.hpp"

typedef void (*ASYNCFILE_CALLBACK)(int id);

// Load flags.
enum {
    ASYNCFILE_ALLOC_HIGH = 0x100,  // buffer from the high end of the pool
    ASYNCFILE_ALLOC_ALIGN = 0x400, // buffer aligned to AllocAlignBoundary
};

struct REQUESTSTRUCTtag {
    int id; // sequence number in bits 8-31, slot index in bits 0-7; 0 while free
    REQUESTSTRUCTtag *nextreq;
    int bytesread;
    int releaseflag;
    int cancelflag;
    void *loadaddr; // ASYNCFILE_ALLOCATE while the loader is to allocate, then the block; null for a caller's
                    // buffer
    ASYNCFILE_CALLBACK callback;
    int fop; // operation in flight, 0 when none
    int fhandle;
    int foffset;
    int readsize; // allocation flags or the caller's size at first, then bytes still to read
    uint8_t *destaddr;
};

struct REQUESTQUEUE {
    REQUESTSTRUCTtag *head;
    REQUESTSTRUCTtag *tail;
};

#define ASYNCFILE_ALLOCATE (reinterpret_cast<void *>(intptr_t(1)))

// Hands the loader its request pool (at most 256 requests are used).
void ASYNCFILE_init(REQUESTSTRUCTtag *requests, int count);
void ASYNCFILE_restore();

// Request id, 0 when no request is free or the open could not be queued.
int ASYNCFILE_load(const char *name, int flags);
// Reads at most `size` bytes into the caller's buffer.
int ASYNCFILE_loadat(const char *name, void *buffer, int size);
// Sets the callback of a request that has none; runs it at once when the load has finished.
void ASYNCFILE_setcallback(int id, ASYNCFILE_CALLBACK callback);
// 1 finished, 0 loading, -1 unknown id.
int ASYNCFILE_getstatus(int id);
// Waits for the load, hands over the buffer and its byte count and frees the
// request: 1, or -1 for an unknown (or cancelled) request.
int ASYNCFILE_release(int id, void **buffer, int *size);
