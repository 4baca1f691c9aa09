#pragma once
// The chunked stream engine: a queue of chunked sources (files or memory
// blocks) read into one ring buffer and handed out chunk by chunk to taps.
// All state lives in the caller's block; a handle is the arena offset of a
// tap record (the stream's own handle is tap 1). File operations are queued
// on the file system and collected whenever the stream is next asked for
// anything, so reading never blocks the caller.

#include "Nokra/bPtr32.hpp"
#include "ovurcore/system/OvurMutex.hpp"

#include <cstdint>

using MUTEX = OvurSystem::Mutex;

struct STREAMCHUNKHDR {
    int32_t type; // -1 wrap marker, -2 consumed or skipped
    uint32_t size;
};
static_assert(sizeof(STREAMCHUNKHDR) == 8);

enum STREAMSTATE { STREAM_IDLE = 0, STREAM_RUNNING = 1, STREAM_STOPPED = 2 };
enum STREAM_PRIORITY { STREAM_PRIORITYHIGH = 50, STREAM_PRIORITYLOW = 150 };
enum STREAM_TAP { STREAM_NULLTAP = -1, STREAM_ABORTTAP = -2 };
enum STREAMREQUESTSTATE {
    STREAMREQUEST_FREE = 0,
    STREAMREQUEST_PENDING = 1,
    STREAMREQUEST_EXECUTING = 2,
    STREAMREQUEST_COMPLETED = 3,
    STREAMREQUEST_CANCELED = 4,
};
enum READTYPE { FILEREAD = 0, MEMREAD = 1 };

struct REQUESTSTRUCT {
    uint32_t id;
    int32_t state;
    bPtr32<REQUESTSTRUCT> prev;
    bPtr32<REQUESTSTRUCT> next;
    int32_t type;
    char fname[256];
    bPtr32<uint8_t> address;
    int32_t parm;
    int32_t endchunkid;
    bPtr32<uint8_t> datastart;
};
static_assert(sizeof(REQUESTSTRUCT) == 292);

struct FILTERSTRUCT {
    int32_t mask;
    int32_t value;
    int32_t tapnum;
};
static_assert(sizeof(FILTERSTRUCT) == 12);

struct STREAMHEADER;
struct TAPSTRUCT {
    bPtr32<STREAMHEADER> stream;
    int32_t tapnum;
    int32_t gettable;
    bPtr32<STREAMCHUNKHDR> getptr;
};
static_assert(sizeof(TAPSTRUCT) == 16);

struct STREAMHEADER {
    int32_t id;
    MUTEX mutex;
    bPtr32<REQUESTSTRUCT> request;
    int32_t requests;
    bPtr32<FILTERSTRUCT> filter;
    int32_t filters;
    bPtr32<TAPSTRUCT> tap;
    int32_t taps;
    bPtr32<uint8_t> actualbufferstart;
    bPtr32<uint8_t> bufferstart;
    bPtr32<uint8_t> bufferend;
    int8_t state;
    int8_t fopkind; // what the outstanding file operation is
    int8_t yielded; // stopped to let world data read
    int8_t pad;
    int32_t prioritylow;
    int32_t priorityhigh;
    int32_t greedylevel;
    int32_t greedystate;
    int32_t bufferusage;
    bPtr32<uint8_t> datastart;
    bPtr32<uint8_t> datatail;
    bPtr32<uint8_t> dataend;
    bPtr32<REQUESTSTRUCT> firstreq;
    bPtr32<REQUESTSTRUCT> curreq;
    bPtr32<REQUESTSTRUCT> lastreq;
    bPtr32<REQUESTSTRUCT> freereq;
    char fname[256];
    int32_t fhandle;
    int32_t foffset;
    int32_t fop;
    int32_t readsize;
    int32_t readblocksize;
};
static_assert(sizeof(STREAMHEADER) == 384);

int STREAM_overhead(int requests, int filters, int taps);
int STREAM_create(int requests, int filters, int taps, void *memory, int size);
void STREAM_destroy(int handle);
void STREAM_setfilter(int handle, int index, int mask, int value, int tap);
void STREAM_setpriority(int handle, int low, int high);
void STREAM_setgreedylevel(int handle, int bytes);
void STREAM_setgreedystate(int handle, int on);
int STREAM_taphandle(int handle, int tapnum);
int STREAM_queuefile(int handle, const char *name, int position, int endchunkid);
int STREAM_queuemem(int handle, void *address, int size, int endchunkid);
// Cancels a queued request (freed) or one that is reading or read (its
// chunks still waiting on their taps are given back); others are ignored.
void STREAM_cancelrequest(int handle, int id);
void STREAM_kill(int handle);
STREAMCHUNKHDR *STREAM_get(int tap);
void STREAM_release(int tap, STREAMCHUNKHDR *chunk);
int STREAM_gettable(int tap);
int STREAM_state(int handle);
int STREAM_isendofstream(int tap);
int STREAM_buffersize(int handle);
