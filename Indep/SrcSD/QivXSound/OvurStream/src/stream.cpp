/*
 * Feeds chunked sound data from files or arena memory through a ring buffer to numbered taps.
 * Queue appends a request, startnextrequest makes it current and opens its file if needed,
 * restartstream makes room and fills the buffer, and readcallback has parsechunks route the chunks
 * to taps by filter. Readers take a chunk with STREAM_get and give it back with STREAM_release,
 * because space is reclaimed in buffer order. A stream has at most one file operation in flight;
 * Pump collects it inside calls such as STREAM_get and STREAM_state, so finished reads are parsed
 * only when such a call comes.
 */
#include "QivXSound/OvurStream/src/stream.hpp"

#include "Misc/bFile.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kStreamId = 0x4D525453; // "STRM"
// Once a chunk is routed, the top 8 bits of its size word carry the tap number, so a size has to
// fit in the 24 bits below.
constexpr uint32_t kMaxChunk = 0x1000000;
constexpr int kHeaderBytes = 384;

// Tells Pump which callback the finished operation belongs to.
enum FileOpKind : int8_t { FOP_NONE = 0, FOP_OPEN = 1, FOP_CLOSE = 2, FOP_READ = 3 };

// Steps by 256 so that the low byte of a request id is free for the request's table index. The
// first value used is 256, so an id is not 0, which Queue returns for failure.
uint32_t gRequestCounter = 0;

// Rounds up to a multiple of 64: 130 becomes 192, while 128 stays 128.
uint8_t *Align64(uint8_t *p) {
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

STREAMCHUNKHDR *Chunk(uint8_t *p) {
    return reinterpret_cast<STREAMCHUNKHDR *>(p);
}

// Drops the tap number: 0x02000400, a 1024-byte chunk on tap 2, gives 0x400.
uint32_t ChunkSize(const STREAMCHUNKHDR *c) {
    return c->size & 0xFFFFFF;
}

// The tap behind a handle, or null: the handle must be a tap record inside a
// live stream's tap table.
TAPSTRUCT *Tap(int handle) {
    if (handle == 0)
        return nullptr;
    const uint32_t offset = static_cast<uint32_t>(handle);
    // A handle is an arena offset, so it must be aligned and leave room for a whole tap record
    // before anything is read through it.
    if (offset % 4 != 0 || offset > bGetArenaSize() - sizeof(TAPSTRUCT))
        return nullptr;
    TAPSTRUCT *tap = bPtr32<TAPSTRUCT>{offset}.get();
    if (!tap)
        return nullptr;
    // The handle may point at something that is no tap, so the stream offset found there is range
    // checked as well before it is followed.
    const uint32_t headerOffset = tap->stream.Offset;
    if (headerOffset % 4 != 0 || headerOffset > bGetArenaSize() - sizeof(STREAMHEADER))
        return nullptr;
    STREAMHEADER *s = tap->stream.get();
    if (!s || s->id != kStreamId)
        return nullptr;
    TAPSTRUCT *first = s->tap.get();
    // Tap numbers count from 1: the record at table index 2 must hold tapnum 3.
    if (!first || tap < first || tap >= first + s->taps || (tap - first) + 1 != tap->tapnum)
        return nullptr;
    return tap;
}

STREAMHEADER *Stream(int handle) {
    TAPSTRUCT *t = Tap(handle);
    return t ? t->stream.get() : nullptr;
}

int Handle(TAPSTRUCT *t) {
    return static_cast<int>(bArenaOffset(t));
}

void Unlink(STREAMHEADER *s, REQUESTSTRUCT *r) {
    REQUESTSTRUCT *prev = r->prev.get();
    REQUESTSTRUCT *next = r->next.get();
    if (prev)
        prev->next.set(next);
    else
        s->firstreq.set(next);
    if (next)
        next->prev.set(prev);
    else
        s->lastreq.set(prev);
    // Freeing the current request moves curreq to its successor. startnextrequest relies on this:
    // it finds a pending request already current and starts it instead of stepping past it.
    if (s->curreq.get() == r)
        s->curreq.set(next);
}

void FreeRequest(STREAMHEADER *s, REQUESTSTRUCT *r) {
    Unlink(s, r);
    r->state = STREAMREQUEST_FREE;
    r->prev.set(nullptr);
    r->next.set(s->freereq.get());
    s->freereq.set(r);
}

// Takes n bytes off the buffer usage. Only a drop across greedylevel turns the greedy state on:
// with a level of 1000, going from 1200 to 900 does, going from 900 to 600 changes nothing. A read
// already in flight is then raised to the high priority.
void decbufferusage(STREAMHEADER *s, int n) {
    const bool wasAbove = s->bufferusage >= s->greedylevel;
    s->bufferusage -= n;
    if (s->bufferusage < 0)
        s->bufferusage = 0;
    if (wasAbove && s->bufferusage < s->greedylevel) {
        s->greedystate = 1;
        if (s->state == STREAM_RUNNING && s->fop && s->fopkind == FOP_READ)
            FILESYS_priorityop(s->fop, s->priorityhigh);
    }
}

void restartstream(STREAMHEADER *s, int priority);
void startnextrequest(STREAMHEADER *s, int priority);

// One message for a damaged chunk: where it is and what is wrong; the
// request ends there.
void Refused(STREAMHEADER *s, uint8_t *at, uint32_t size, const char *problem) {
    const REQUESTSTRUCT *r = s->curreq.get();
    // foffset already counts the bytes just read, so the chunk lies as far before it as it lies
    // before dataend: foffset 8192 with the chunk 2048 bytes back gives 6144.
    const long offset = static_cast<long>(s->foffset) - static_cast<long>(s->dataend.get() - at);
    bReleasePrintf("STREAM: %s: the chunk at offset %ld (size %u) %s; the stream ends there\n",
                   r && r->type == FILEREAD ? r->fname : "data in memory", offset, size, problem);
}

// Routes the chunks read so far; 1 once the request's end chunk went by.
int parsechunks(STREAMHEADER *s) {
    REQUESTSTRUCT *r = s->curreq.get();
    const int32_t endid = r ? r->endchunkid : 0;
    // For a 32768-byte buffer the read block is 8192, so the largest chunk accepted is 32768 - (2
    // * 8192 + 256) = 16128 bytes.
    const uint32_t bufferBytes = static_cast<uint32_t>(s->bufferend.get() - s->actualbufferstart.get());
    // A chunk that could never fit beside the wrap room would stop the
    // stream for ever: it ends the request instead.
    const uint32_t largest = bufferBytes > static_cast<uint32_t>(2 * s->readblocksize + 256)
                                 ? bufferBytes - static_cast<uint32_t>(2 * s->readblocksize + 256)
                                 : 8;
    // A chunk header needs 8 bytes; fewer are left in place until more data lands behind them.
    while (s->dataend.get() - s->datatail.get() >= 8) {
        uint8_t *at = s->datatail.get();
        STREAMCHUNKHDR *c = Chunk(at);
        // A size off the 4-byte grid would leave every later header unaligned.
        if (c->size >= kMaxChunk || c->size < 8 || c->size % 4 != 0 || c->size > largest) {
            Refused(s, at, c->size, "is not a size a chunk can have");
            // The bad chunk is rewritten as a minimal end chunk, so the request finishes by the
            // ordinary path below and the taps still see an end.
            c->type = endid;
            c->size = 8;
        } else if (c->type == -1 || c->type == -2) {
            // The buffer's own wrap and consumed marks: taken as data they
            // would send the taps and the reader through the buffer wrongly.
            Refused(s, at, c->size,
                    c->type == -1 ? "has the type of a wrap mark" : "has the type of a consumed chunk");
            c->type = endid;
            c->size = 8;
        }
        uint32_t size = c->size;
        // The chunk has not fully arrived. datatail stays on its header, and the next read or a
        // wrap carries on from there.
        if (static_cast<uint32_t>(s->dataend.get() - at) < size)
            return 0;
        const bool isEnd = c->type == endid;
        if (isEnd) {
            // The end chunk is stretched to the next 64-byte boundary, so the next request's data
            // starts aligned. An 8-byte end chunk 40 bytes past a boundary grows to 24.
            size = static_cast<uint32_t>(Align64(at + size) - at);
            c->size = size;
        }
        int tapnum = STREAM_ABORTTAP;
        // The first matching filter wins, so the order of the table matters.
        for (int i = 0; i < s->filters; ++i) {
            const FILTERSTRUCT &f = s->filter.get()[i];
            if ((c->type & f.mask) == f.value) {
                tapnum = f.tapnum;
                break;
            }
        }
        if (tapnum < 1 || tapnum > s->taps) {
            // A chunk for no real tap is marked consumed at once. It is not counted in
            // bufferusage, and restartstream skips it when it reclaims space.
            c->type = -2;
        } else {
            TAPSTRUCT &t = s->tap.get()[tapnum - 1];
            c->size = size | (static_cast<uint32_t>(tapnum) << 24);
            t.gettable += static_cast<int>(size);
            // getptr stays on the oldest chunk the tap has not fetched, so it is set only when the
            // tap had none waiting.
            if (!t.getptr)
                t.getptr.set(c);
            // The counterpart of decbufferusage: reaching greedylevel from below ends the greedy
            // state.
            const bool wasBelow = s->bufferusage < s->greedylevel;
            s->bufferusage += static_cast<int>(size);
            if (wasBelow && s->bufferusage >= s->greedylevel)
                s->greedystate = 0;
        }
        s->datatail.set(at + size);
        if (isEnd)
            return 1;
    }
    return 0;
}

void readcallback(STREAMHEADER *s, int n, bool isShort) {
    s->foffset += n;
    s->dataend.set(s->dataend.get() + n);
    REQUESTSTRUCT *r = s->curreq.get();
    if (!r)
        return;
    // Freeing the canceled request makes the next one current. The bytes that just landed are
    // dropped, because startnextrequest pulls dataend back to datatail.
    if (r->state == STREAMREQUEST_CANCELED) {
        FreeRequest(s, r);
        startnextrequest(s, s->priorityhigh);
        return;
    }
    const int ended = parsechunks(s);
    if (!isShort && !ended) {
        // This priority is not above priorityhigh, so a request that is already reading does not
        // give way to world data in restartstream.
        restartstream(s, s->priorityhigh - 1);
        return;
    }
    // A chunk that runs past the end of its source is dropped with the rest.
    if (!ended && s->dataend.get() - s->datatail.get() >= 8)
        Refused(s, s->datatail.get(), Chunk(s->datatail.get())->size, "runs past the end of the data");
    // A completed request stays in the list while its data is in the buffer; restartstream frees
    // it later.
    r->state = STREAMREQUEST_COMPLETED;
    startnextrequest(s, s->priorityhigh);
}

// Tells whether p lies in the used part of the ring. When dataend has wrapped below datastart, the
// used part is everything from datastart up plus everything below dataend.
bool Live(STREAMHEADER *s, uint8_t *p) {
    uint8_t *a = s->datastart.get();
    uint8_t *b = s->dataend.get();
    return a <= b ? (p >= a && p < b) : (p >= a || p < b);
}

void restartstream(STREAMHEADER *s, int priority) {
    // Reclaims space, wraps the buffer if its end is near, then starts one read or memory copy.
    // With an operation in flight it does nothing, since that operation is still writing at
    // dataend.
    REQUESTSTRUCT *r = s->curreq.get();
    if (!r || s->fop)
        return;
    // Consumed space ahead of the live data.
    for (int guard = 0; s->datastart.get() != s->datatail.get() && guard < 1 << 20; ++guard) {
        // Space comes back strictly from the front: the loop stops at the first chunk not marked
        // consumed, so one chunk kept by a reader holds back all released chunks behind it.
        STREAMCHUNKHDR *c = Chunk(s->datastart.get());
        if (c->type == -2)
            s->datastart.set(s->datastart.get() + ChunkSize(c));
        else if (c->type == -1)
            s->datastart.set(s->bufferstart.get());
        else
            break;
    }
    while (REQUESTSTRUCT *first = s->firstreq.get()) {
        // An older request can go once the byte just before its successor's data is no longer
        // live, which means all of its own data has been consumed. A pending successor has no data
        // position to compare with yet.
        REQUESTSTRUCT *next = first->next.get();
        if (first == r || !next || next->state == STREAMREQUEST_PENDING || Live(s, next->datastart.get() - 1))
            break;
        FreeRequest(s, first);
    }
    uint8_t *datastart = s->datastart.get();
    uint8_t *dataend = s->dataend.get();
    long free = 0;
    if (datastart > dataend) {
        // Some bytes are held back so that dataend cannot reach datastart, which would look like a
        // buffer that has not wrapped.
        free = datastart - dataend - 65;
    } else {
        free = s->bufferend.get() - dataend - 64;
        // Less than one read block is left before the buffer's end, so the unparsed bytes move to
        // the front and reading goes on from there.
        if (free < s->readblocksize) {
            uint8_t *tail = s->datatail.get();
            const long partial = dataend - tail;
            const long room = datastart - s->bufferstart.get() - (r->type == FILEREAD ? 64 : 0);
            // The front is still occupied. The stream stops until STREAM_release frees space and
            // calls this function again.
            if (partial + 1 > room) {
                s->state = STREAM_STOPPED;
                return;
            }
            uint8_t *start = s->actualbufferstart.get();
            // File reads should land on a 64-byte boundary, so the moved bytes are shifted to end
            // on one: 100 partial bytes start 28 bytes in and end at 128.
            if (r->type == FILEREAD && partial % 64 != 0)
                start += 64 - partial % 64;
            std::memmove(start, tail, static_cast<size_t>(partial));
            // The wrap mark overwrites the first 8 bytes at the old tail, so it may be written
            // only after the move.
            STREAMCHUNKHDR *marker = Chunk(tail);
            marker->type = -1;
            marker->size = 8;
            const bool atMarker = datastart == tail;
            // bufferstart follows the shift, so whoever meets the wrap mark jumps to the first
            // real chunk and not into the padding.
            s->bufferstart.set(start);
            s->datatail.set(start);
            s->dataend.set(start + partial);
            // If nothing before the mark was live, datastart moves along and the space up to the
            // buffer's end is free. Otherwise the free space ends at the old datastart.
            if (atMarker) {
                s->datastart.set(start);
                free = s->bufferend.get() - s->dataend.get() - 64;
            } else {
                free = datastart - s->dataend.get() - 1;
            }
        }
    }
    // Audio gives the drive to world data unless it is running short.
    s->yielded = 0;
    // Only a call with a priority value above priorityhigh can yield, and only outside the greedy
    // state. The yielded flag lets Pump resume the stream without a release.
    if (!s->greedystate && priority > s->priorityhigh && IsWorldDataStreaming(bArenaOffset(s->tap.get()))) {
        s->state = STREAM_STOPPED;
        s->yielded = 1;
        return;
    }
    if (free < s->readblocksize) {
        s->state = STREAM_STOPPED;
        return;
    }
    s->state = STREAM_RUNNING;
    // For memory, parm counts the bytes still to copy. The copy finishes at once, and readcallback
    // comes back here until the source is used up, its end chunk is found or the buffer is full.
    if (r->type == MEMREAD) {
        const int n = static_cast<int>(free < r->parm ? free : r->parm);
        std::memcpy(s->dataend.get(), r->address.get(), static_cast<size_t>(n));
        r->address.set(r->address.get() + n);
        r->parm -= n;
        s->readsize = n;
        readcallback(s, n, r->parm == 0);
        return;
    }
    // Reads whole blocks only: with 20000 bytes free and 8192-byte blocks it asks for 16384.
    s->readsize = static_cast<int>(free / s->readblocksize) * s->readblocksize;
    s->fop = FILESYS_read(s->fhandle, s->foffset, s->dataend.get(), s->readsize, priority, nullptr);
    s->fopkind = FOP_READ;
    if (!s->fop) {
        s->fopkind = FOP_NONE;
        // A read that could not be started counts as the end of the source, so the request
        // completes instead of hanging.
        readcallback(s, 0, true);
    }
}

// Opens the name already stored in s->fname. If no operation starts, the name is cleared so that a
// later request for the same file does not take it for open, and the next request is tried.
void OpenFile(STREAMHEADER *s, int priority) {
    s->fop = FILESYS_open(s->fname, 1, priority, nullptr);
    s->fopkind = FOP_OPEN;
    if (!s->fop) {
        s->fopkind = FOP_NONE;
        s->fname[0] = 0;
        if (REQUESTSTRUCT *r = s->curreq.get())
            FreeRequest(s, r);
        startnextrequest(s, s->priorityhigh);
    }
}

void startnextrequest(STREAMHEADER *s, int priority) {
    REQUESTSTRUCT *r = s->curreq.get();
    // A request that has run is stepped over; a pending one is already the one to start.
    if (r && r->state != STREAMREQUEST_PENDING)
        r = r->next.get();
    s->curreq.set(r);
    if (!r) {
        s->state = STREAM_IDLE;
        return;
    }
    s->state = STREAM_RUNNING;
    r->state = STREAMREQUEST_EXECUTING;
    r->datastart.set(s->datatail.get());
    // Drops bytes read past the last end chunk. It also brings dataend up when rounding that chunk
    // to 64 bytes moved datatail beyond it.
    s->dataend.set(s->datatail.get());
    if (r->type == MEMREAD) {
        s->foffset = 0;
        restartstream(s, 0);
        return;
    }
    // For a file, parm is the byte position to start from.
    s->foffset = r->parm;
    // Consecutive requests for the same file keep its handle and go straight to reading. Otherwise
    // the old file is closed first, and the read starts from opencallback.
    if (std::strncmp(r->fname, s->fname, sizeof(s->fname)) != 0 || !s->fhandle) {
        std::memcpy(s->fname, r->fname, sizeof(s->fname));
        if (s->fhandle) {
            s->fop = FILESYS_close(s->fhandle, priority, nullptr);
            s->fopkind = FOP_CLOSE;
            s->fhandle = 0;
            if (!s->fop) {
                s->fopkind = FOP_NONE;
                OpenFile(s, priority);
            }
        } else {
            OpenFile(s, priority);
        }
        return;
    }
    restartstream(s, priority);
}

// The old file is shut: the new one opens.
void closecallback(STREAMHEADER *s, REQUESTSTRUCT *r) {
    // A canceled request is still opened here; opencallback then frees it.
    if (r)
        OpenFile(s, s->priorityhigh);
}

void opencallback(STREAMHEADER *s, REQUESTSTRUCT *r, int handle) {
    if (handle > 0) {
        s->fhandle = handle;
        if (r && r->state == STREAMREQUEST_CANCELED) {
            FreeRequest(s, r);
            startnextrequest(s, s->priorityhigh);
        } else {
            restartstream(s, s->priorityhigh);
        }
        return;
    }
    // A file that does not open skips its request.
    s->fname[0] = 0;
    if (r)
        FreeRequest(s, r);
    startnextrequest(s, s->greedystate ? s->priorityhigh : s->prioritylow);
}

// Waits for a file operation without running the synchronous tasks: the
// stream's lock is held.
int WaitOp(int op) {
    for (;;) {
        // The activity count is taken before the status, so an operation that finishes between the
        // two is not missed by the wait.
        const uint32_t seen = FILESYS_activity();
        const int status = FILESYS_opstatus(op);
        if (status != FILESYS_STATUS_PENDING)
            return status;
        FILESYS_waitactivity(seen);
    }
}

// Collects finished file operations and carries on from them. When the file
// system hands reads back in a fixed pass (headless runs), the main thread
// waits for them here, so what a stream has read when the main thread asks
// does not depend on the devices' timing.
void Pump(STREAMHEADER *s) {
    // A stream that gave way with nothing on its taps would never see a
    // release: it goes on once world data has finished.
    if (s->yielded && s->state == STREAM_STOPPED && !s->fop &&
        !IsWorldDataStreaming(bArenaOffset(s->tap.get()))) {
        s->yielded = 0;
        s->state = STREAM_RUNNING;
        restartstream(s, s->priorityhigh);
    }
    // A callback may start another operation, which is collected in the same pass if it has
    // finished too.
    for (int guard = 0; s->fop && guard < 64; ++guard) {
        int status = FILESYS_opstatus(s->fop);
        if (status == FILESYS_STATUS_PENDING) {
            if (!bFileServiceWaitsForReads || !THREAD_iscurrent(nullptr))
                return;
            status = WaitOp(s->fop);
        }
        const int result = FILESYS_completeop(s->fop);
        const int8_t kind = s->fopkind;
        // Cleared before the callbacks run, because restartstream refuses to start anything while
        // fop is set.
        s->fop = 0;
        s->fopkind = FOP_NONE;
        REQUESTSTRUCT *r = s->curreq.get();
        switch (kind) {
        case FOP_CLOSE:
            closecallback(s, r);
            break;
        case FOP_OPEN:
            opencallback(s, r, status == FILESYS_STATUS_DONE && result > 0 ? result : 0);
            break;
        case FOP_READ: {
            // A failed read counts as 0 bytes. That is less than was asked for, so it ends the
            // request as the end of the file does.
            const int n = status == FILESYS_STATUS_DONE && result > 0 ? result : 0;
            readcallback(s, n > s->readsize ? s->readsize : n, n < s->readsize);
            break;
        }
        default:
            break;
        }
    }
}

// Holds the stream's mutex for a scope; a null stream is skipped.
struct Locked {
    STREAMHEADER *s;
    explicit Locked(STREAMHEADER *stream) : s(stream) {
        if (s)
            s->mutex.Lock();
    }
    ~Locked() {
        if (s)
            s->mutex.Unlock();
    }
};

} // namespace

// 448 is the 384-byte header plus up to 64 bytes to align the buffer. With 8 requests, 4 filters
// and 2 taps the result is 448 + 2336 + 48 + 32 = 2864, and the buffer itself comes on top.
int STREAM_overhead(int requests, int filters, int taps) {
    return 448 + 292 * requests + 12 * filters + 16 * taps;
}

int STREAM_create(int requests, int filters, int taps, void *memory, int size) {
    // The limit of 256 requests comes from the id, whose low byte holds the table index.
    if (requests < 2 || requests > 256 || filters < 1 || filters > 16 || taps < 1 || taps > filters ||
        !memory || size <= 0)
        return 0;
    uint8_t *base = static_cast<uint8_t *>(memory);
    // Links are stored as arena offsets, so the whole block has to lie in the arena.
    if (!bArenaContains(base) || !bArenaContains(base + size - 1))
        return 0;
    uint8_t *tables = base + kHeaderBytes;
    uint8_t *afterTaps = tables + 292 * requests + 12 * filters + 16 * taps;
    uint8_t *buffer = Align64(afterTaps + 1);
    uint8_t *end = base + size;
    if (end - buffer < 6144)
        return 0;
    auto *s = new (base) STREAMHEADER();
    std::memset(static_cast<void *>(s), 0, sizeof(*s));
    // The memset wiped the mutex too, so it is constructed again before use.
    new (&s->mutex) OvurSystem::Mutex();
    s->mutex.Create();
    auto *req = reinterpret_cast<REQUESTSTRUCT *>(tables);
    auto *flt = reinterpret_cast<FILTERSTRUCT *>(tables + 292 * requests);
    auto *tap = reinterpret_cast<TAPSTRUCT *>(tables + 292 * requests + 12 * filters);
    s->request.set(req);
    s->requests = requests;
    s->filter.set(flt);
    s->filters = filters;
    s->tap.set(tap);
    s->taps = taps;
    s->prioritylow = STREAM_PRIORITYLOW;
    s->priorityhigh = STREAM_PRIORITYHIGH;
    s->actualbufferstart.set(buffer);
    s->bufferstart.set(buffer);
    s->datastart.set(buffer);
    s->datatail.set(buffer);
    s->dataend.set(buffer);
    // The end is one past the block: it is only compared with.
    s->bufferend.Offset = bArenaOffset(end - 1) + 1;
    const long b = end - buffer;
    // The read block grows with the buffer: 40000 bytes give 8192, 100000 give 32768.
    s->readblocksize = b < 16384 ? 2048 : b <= 32767 ? 4096 : b <= 65535 ? 8192 : b <= 98303 ? 16384 : 32768;
    for (int i = 0; i < requests; ++i) {
        std::memset(&req[i], 0, sizeof(req[i]));
        req[i].id = static_cast<uint32_t>(i);
        req[i].state = STREAMREQUEST_FREE;
        req[i].next.set(i + 1 < requests ? &req[i + 1] : nullptr);
    }
    s->freereq.set(&req[0]);
    // Mask 0 and value 0 match every chunk type, so until filters are set everything goes to tap
    // 1.
    for (int i = 0; i < filters; ++i)
        flt[i] = FILTERSTRUCT{0, 0, 1};
    for (int i = 0; i < taps; ++i) {
        std::memset(&tap[i], 0, sizeof(tap[i]));
        tap[i].stream.set(s);
        tap[i].tapnum = i + 1;
    }
    // Set last: Tap accepts a handle only once the id is there, and by then the tables are ready.
    s->id = kStreamId;
    return Handle(&tap[0]);
}

void STREAM_destroy(int handle) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return;
    // Drops the queued requests first, so the wait below does not go on to load them.
    STREAM_kill(handle);
    // A read in flight writes into the block: it has to land first.
    for (int guard = 0; guard < 100000; ++guard) {
        {
            Locked lock(s);
            Pump(s);
            if (!s->fop)
                break;
        }
        THREAD_yield(0);
    }
    Locked lock(s);
    s->id = 0;
    if (s->fhandle)
        FILESYS_closesync(s->fhandle, 100);
    s->fhandle = 0;
    // The mutex is unlocked by hand before it is destroyed, and clearing lock.s keeps the
    // destructor from unlocking it again.
    s->mutex.Unlock();
    s->mutex.Destroy();
    lock.s = nullptr;
}

void STREAM_setfilter(int handle, int index, int mask, int value, int tap) {
    STREAMHEADER *s = Stream(handle);
    // Filters change only while the stream is idle, so the chunks of one request are not routed by
    // two different tables.
    if (!s || s->state != STREAM_IDLE || index < 1 || index > s->filters)
        return;
    // The last filter has to stay the catch-all; only its tap may be changed.
    if (index == s->filters && (mask != 0 || value != 0))
        return;
    if ((tap < 1 || tap > s->taps) && tap != STREAM_NULLTAP && tap != STREAM_ABORTTAP)
        return;
    s->filter.get()[index - 1] = FILTERSTRUCT{mask, value, tap};
}

// An operation already in flight keeps its priority; the new values count from the next one on.
void STREAM_setpriority(int handle, int low, int high) {
    if (STREAMHEADER *s = Stream(handle)) {
        s->prioritylow = low;
        s->priorityhigh = high;
    }
}

void STREAM_setgreedystate(int handle, int on) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return;
    Locked lock(s);
    s->greedystate = on;
    if (on && s->state == STREAM_RUNNING && s->fop)
        FILESYS_priorityop(s->fop, s->priorityhigh);
}

void STREAM_setgreedylevel(int handle, int bytes) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return;
    Locked lock(s);
    const bool below = s->bufferusage < s->greedylevel;
    s->greedylevel = bytes;
    // The greedy state is touched only when the new level moves the usage to its other side, so a
    // state set by hand otherwise stays.
    if ((s->bufferusage < bytes) != below)
        STREAM_setgreedystate(handle, s->bufferusage < bytes ? 1 : 0);
}

// Any tap's handle also serves as the stream's handle, since Stream goes through the tap to its
// header.
int STREAM_taphandle(int handle, int tapnum) {
    STREAMHEADER *s = Stream(handle);
    if (!s || tapnum < 1 || tapnum > s->taps)
        return 0;
    return Handle(&s->tap.get()[tapnum - 1]);
}

namespace {

int Queue(STREAMHEADER *s, int type, const char *name, uint8_t *address, int parm, int endchunkid) {
    Locked lock(s);
    REQUESTSTRUCT *r = s->freereq.get();
    if (!r)
        return 0;
    // The next free slot is taken before the memset below wipes the link.
    s->freereq.set(r->next.get());
    gRequestCounter = gRequestCounter >= 0xFFFFFF00u ? 256 : gRequestCounter + 256;
    const uint32_t index = static_cast<uint32_t>(r - s->request.get());
    std::memset(r, 0, sizeof(*r));
    // Index 3 with the counter at 512 gives id 515. A reused slot gets a new id, so an old id no
    // longer matches it.
    r->id = gRequestCounter | index;
    r->type = type;
    if (name)
        std::strncpy(r->fname, name, sizeof(r->fname) - 1);
    r->address.set(address);
    r->parm = parm;
    r->endchunkid = endchunkid;
    r->state = STREAMREQUEST_PENDING;
    r->prev.set(s->lastreq.get());
    if (REQUESTSTRUCT *last = s->lastreq.get())
        last->next.set(r);
    else
        s->firstreq.set(r);
    s->lastreq.set(r);
    // With nothing current, the new request becomes current while pending, which is what
    // startnextrequest expects.
    if (!s->curreq)
        s->curreq.set(r);
    if (s->state == STREAM_IDLE && !s->fop) {
        s->state = STREAM_RUNNING;
        startnextrequest(s, type == MEMREAD ? 0 : s->greedystate ? s->priorityhigh : s->prioritylow);
    }
    return static_cast<int>(r->id);
}

} // namespace

int STREAM_queuefile(int handle, const char *name, int position, int endchunkid) {
    STREAMHEADER *s = Stream(handle);
    if (!s || !name || position < 0)
        return 0;
    return Queue(s, FILEREAD, name, nullptr, position, endchunkid);
}

int STREAM_queuemem(int handle, void *address, int size, int endchunkid) {
    STREAMHEADER *s = Stream(handle);
    uint8_t *p = static_cast<uint8_t *>(address);
    if (!s || !p || size < 0 || !bArenaContains(p))
        return 0;
    const uint32_t available = bGetArenaSize() - bArenaOffset(p);
    if (size == 0) {
        // Walk the chunks up to and including the end chunk, inside the arena
        // and the largest source a request can have; without its end chunk
        // there the data has no size, and the request is refused.
        const uint32_t limit = available < kMaxChunk ? available : kMaxChunk;
        uint32_t at = 0;
        bool ended = false;
        while (!ended && at + 8 <= limit) {
            const STREAMCHUNKHDR *c = Chunk(p + at);
            const uint32_t n = c->size;
            if (n < 8 || n % 4 != 0 || n >= kMaxChunk || n > limit - at || c->type == -1 || c->type == -2)
                break;
            // The end chunk's own size is added before the loop ends, so it is part of the data.
            at += n;
            ended = c->type == endchunkid;
        }
        if (!ended) {
            bReleasePrintf(
                "STREAM: data in memory: no end chunk 0x%08X %s (at offset %u); the request is refused\n",
                static_cast<unsigned>(endchunkid),
                at + 8 <= limit ? "before a damaged chunk" : "within 16 MiB", at);
            return 0;
        }
        size = static_cast<int>(at);
    } else if (static_cast<uint32_t>(size) > available) {
        return 0;
    }
    // Only the address is stored; the memory must stay valid until the stream has copied it into
    // its buffer.
    return Queue(s, MEMREAD, nullptr, p, size, endchunkid);
}

namespace {

// The next chunk after p in buffer order (past a wrap mark), or null at the
// end of the parsed data or at a chunk that cannot be walked.
uint8_t *NextChunk(STREAMHEADER *s, uint8_t *p) {
    const uint32_t size = ChunkSize(Chunk(p));
    if (size < 8)
        return nullptr;
    p += size;
    // At datatail no header has been parsed, so the bytes there are not tested for a wrap mark.
    if (p != s->datatail.get() && Chunk(p)->type == -1)
        p = s->bufferstart.get();
    return p == s->datatail.get() ? nullptr : p;
}

// Gives back, in place, the chunks of tap t that lie in [from, to); the
// tap then waits on its first chunk after the range when its next one was
// inside it.
void ReleaseTapRange(STREAMHEADER *s, TAPSTRUCT &t, uint8_t *from, uint8_t *to) {
    bool nextWasInside = false;
    uint8_t *p = from;
    if (p != s->datatail.get() && Chunk(p)->type == -1)
        p = s->bufferstart.get();
    for (int guard = 0; p && p != to && p != s->datatail.get() && guard < 1 << 20; ++guard) {
        STREAMCHUNKHDR *c = Chunk(p);
        uint8_t *next = NextChunk(s, p);
        // Chunks already fetched no longer carry a tap number, so they do not match here and stay
        // with their reader until released.
        if (c->type != -2 && static_cast<int>(c->size >> 24) == t.tapnum) {
            nextWasInside |= t.getptr.get() == c;
            const int size = static_cast<int>(ChunkSize(c));
            c->type = -2;
            c->size = static_cast<uint32_t>(size);
            t.gettable -= size;
            decbufferusage(s, size);
        }
        p = next;
    }
    if (t.gettable <= 0) {
        t.gettable = 0;
        t.getptr.set(nullptr);
        return;
    }
    if (!nextWasInside)
        return;
    t.getptr.set(nullptr);
    // The search goes on from the end of the range, because everything of this tap before it has
    // just been given back.
    for (int guard = 0; p && guard < 1 << 20; ++guard, p = NextChunk(s, p)) {
        STREAMCHUNKHDR *c = Chunk(p);
        if (c->type != -2 && c->type != -1 && static_cast<int>(c->size >> 24) == t.tapnum) {
            t.getptr.set(c);
            return;
        }
    }
    t.gettable = 0;
}

} // namespace

void STREAM_cancelrequest(int handle, int id) {
    STREAMHEADER *s = Stream(handle);
    if (!s || id == 0)
        return;
    Locked lock(s);
    // Settles finished operations first, so the state tested below is current.
    Pump(s);
    const int index = id & 0xFF;
    if (index >= s->requests)
        return;
    REQUESTSTRUCT *r = s->request.get() + index;
    // The full id must match, which turns down an id whose slot now serves another request.
    if (r->id != static_cast<uint32_t>(id) || r->state == STREAMREQUEST_FREE ||
        r->state == STREAMREQUEST_CANCELED)
        return;
    // A pending request has read nothing, so there are no chunks to give back.
    if (r->state == STREAMREQUEST_PENDING) {
        FreeRequest(s, r);
        return;
    }
    r->state = STREAMREQUEST_CANCELED;
    // For the oldest request the range begins at datastart, since the space before it may already
    // be reclaimed and reused.
    uint8_t *from = r == s->firstreq.get() ? s->datastart.get() : r->datastart.get();
    const REQUESTSTRUCT *next = r->next.get();
    // The range ends where the next started request's data begins, or at the end of the parsed
    // data.
    uint8_t *to = next && next->state != STREAMREQUEST_PENDING ? next->datastart.get() : s->datatail.get();
    for (int i = 0; i < s->taps; ++i) {
        TAPSTRUCT &t = s->tap.get()[i];
        if (t.gettable > 0 && t.getptr)
            ReleaseTapRange(s, t, from, to);
    }
}

void STREAM_kill(int handle) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return;
    Locked lock(s);
    Pump(s);
    REQUESTSTRUCT *cur = s->curreq.get();
    for (REQUESTSTRUCT *r = s->firstreq.get(); r;) {
        // Read before FreeRequest, which relinks the slot into the free list.
        REQUESTSTRUCT *next = r->next.get();
        // A request whose file operation is in flight is told when it lands.
        if (r == cur && s->fop)
            r->state = STREAMREQUEST_CANCELED;
        else
            FreeRequest(s, r);
        r = next;
    }
    for (int i = 0; i < s->taps; ++i) {
        s->tap.get()[i].gettable = 0;
        s->tap.get()[i].getptr.set(nullptr);
    }
    s->bufferusage = 0;
    if (s->fop && s->fopkind == FOP_READ) {
        // The read lands at the end of the data: everything before it goes.
        s->datastart.set(s->dataend.get());
        s->datatail.set(s->dataend.get());
        return;
    }
    // The whole buffer is reused from its start, so chunks a reader still holds may be overwritten
    // by the next request.
    s->bufferstart.set(s->actualbufferstart.get());
    s->datastart.set(s->bufferstart.get());
    s->datatail.set(s->bufferstart.get());
    s->dataend.set(s->bufferstart.get());
    // With an open or close in flight the state stays as it is, and the callback settles it when
    // the operation lands.
    if (!s->fop)
        s->state = STREAM_IDLE;
}

STREAMCHUNKHDR *STREAM_get(int handle) {
    TAPSTRUCT *t = Tap(handle);
    if (!t)
        return nullptr;
    STREAMHEADER *s = t->stream.get();
    Locked lock(s);
    Pump(s);
    if (t->gettable <= 0 || !t->getptr)
        return nullptr;
    STREAMCHUNKHDR *c = t->getptr.get();
    const uint32_t size = ChunkSize(c);
    // Removing the tap number marks the chunk as fetched. It leaves gettable now, but counts in
    // bufferusage until STREAM_release.
    c->size = size;
    t->gettable -= static_cast<int>(size);
    t->getptr.set(nullptr);
    if (t->gettable > 0) {
        uint8_t *p = reinterpret_cast<uint8_t *>(c) + size;
        // Looks ahead for this tap's next chunk, passing over consumed chunks and those of other
        // taps and following the wrap mark.
        for (int guard = 0; p != s->datatail.get() && guard < 1 << 20; ++guard) {
            STREAMCHUNKHDR *n = Chunk(p);
            if (n->type == -1) {
                p = s->bufferstart.get();
                continue;
            }
            if (n->type != -2 && static_cast<int>(n->size >> 24) == t->tapnum) {
                t->getptr.set(n);
                break;
            }
            if (ChunkSize(n) < 8)
                break;
            p += ChunkSize(n);
        }
        if (!t->getptr)
            t->gettable = 0;
    }
    return c;
}

void STREAM_release(int handle, STREAMCHUNKHDR *chunk) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return;
    Locked lock(s);
    uint8_t *p = reinterpret_cast<uint8_t *>(chunk);
    // A pointer outside the buffer or off the 4-byte grid is ignored, and so is a chunk released
    // before, which would otherwise lower the usage twice.
    if (p < s->bufferstart.get() || p > s->bufferend.get() - 8 || (p - s->bufferstart.get()) % 4 != 0 ||
        chunk->type == -2)
        return;
    chunk->type = -2;
    // Has to come before the restart: it may turn on the greedy state, which decides the priority
    // used below.
    decbufferusage(s, static_cast<int>(ChunkSize(chunk)));
    if (s->state == STREAM_STOPPED) {
        s->state = STREAM_RUNNING;
        restartstream(s, s->greedystate ? s->priorityhigh : s->prioritylow);
    }
}

int STREAM_gettable(int handle) {
    TAPSTRUCT *t = Tap(handle);
    if (!t)
        return 0;
    STREAMHEADER *s = t->stream.get();
    Locked lock(s);
    Pump(s);
    // Counts whole chunks, headers included, that are routed to this tap and not yet fetched.
    return t->gettable;
}

int STREAM_state(int handle) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return 0;
    Locked lock(s);
    Pump(s);
    return s->state;
}

int STREAM_isendofstream(int handle) {
    TAPSTRUCT *t = Tap(handle);
    if (!t)
        return 0;
    STREAMHEADER *s = t->stream.get();
    Locked lock(s);
    Pump(s);
    // Looks at this tap only; other taps may still have chunks waiting.
    return s->state == STREAM_IDLE && t->gettable == 0 && !s->curreq ? 1 : 0;
}

int STREAM_buffersize(int handle) {
    STREAMHEADER *s = Stream(handle);
    if (!s)
        return 0;
    // Measured from actualbufferstart, so the result does not change when a wrap shifts
    // bufferstart.
    return static_cast<int>(s->bufferend.Offset - s->actualbufferstart.Offset);
}
