// The workers that draw the GS's bands of rows, the record the feeding
// thread makes for them, and what each waits for (DrawWorkers.hpp).

#include "Host/gs/DrawWorkers.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/Rasterizer.hpp"
#include "Host/gs/TextureSampler.hpp"
#include "Host/gs/Undrawn.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <emmintrin.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Host::Gs {

void FreeMine() {
    OwnedByWorker &o = tOwned;
    while (o.Count > 0) {
        o.Count -= 1;
        o.Free[o.Count](o.Object[o.Count]);
    }
}

namespace {

using namespace Record;

// The record: a ring of records of whole 32-byte units, each a head and
// its payload; a record never wraps (a WRAP record fills the ring's end).
constexpr size_t kRingBytes = size_t(32) << 20;
constexpr int kSpins = 256;

struct alignas(32) Head {
    uint8_t Kind, Pad;
    uint16_t WaitMask; // the workers that must have drawn WaitFor first
    uint32_t Bytes;    // payload bytes, a multiple of 32
    uint64_t Seq;      // runs and registers numbered from 1, others the one before
    uint64_t WaitFor;
    uint64_t Value;
};
static_assert(sizeof(Head) == 32);

// A run's record carries the simple records around it that most runs
// come with (a kick's PRIM, the held triangles' start and end).
enum : uint8_t { RUN_PRIM = 1, RUN_DRAW_HELD = 2, RUN_HOLD = 4, RUN_UNHOLD = 8 };

struct RunPayload {
    uint8_t Regs[16];
    uint8_t Nreg, Flags;
    uint16_t Prim;
    uint32_t RegIndex, LoopLeft, Qw;
};
static_assert(sizeof(RunPayload) == 32);

// A thread's wait for others: a short spin, then a futex. A change is
// published with a store, a full fence and a look at the sleepers; the
// futex's time is only a guard.
struct Signal {
    std::atomic<uint32_t> Count{0};
    std::atomic<uint32_t> Sleepers{0};
    void Notify() {
        // The change stored before is seen by a sleeper counted after, or
        // the sleeper is seen here: else both miss and it sleeps its time.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (Sleepers.load(std::memory_order_relaxed) == 0)
            return;
        Count.fetch_add(1, std::memory_order_relaxed);
        syscall(SYS_futex, reinterpret_cast<uint32_t *>(&Count), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
                nullptr, 0);
    }
    template <class Ready> void WaitUntil(Ready ready) {
        for (int i = 0; i < kSpins; ++i) {
            if (ready())
                return;
            _mm_pause();
        }
        while (!ready()) {
            const uint32_t seen = Count.load(std::memory_order_relaxed);
            Sleepers.fetch_add(1, std::memory_order_seq_cst);
            if (!ready()) {
                timespec wake{0, 200 * 1000};
                syscall(SYS_futex, reinterpret_cast<uint32_t *>(&Count), FUTEX_WAIT_PRIVATE, seen, &wake,
                        nullptr, 0);
            }
            Sleepers.fetch_sub(1, std::memory_order_relaxed);
        }
    }
};

struct alignas(64) Worker {
    alignas(64) std::atomic<uint64_t> ReadAt{0}; // ring bytes taken
    alignas(64) std::atomic<uint64_t> Done{0};   // the last record drawn, nothing held after it
    alignas(64) pthread_t Thread{};
    int Index = 0;
    int32_t Y0 = 0, Y1 = 2047;
    GsState *State = nullptr;
};

struct Pool {
    int Asked = 1;
    bool Chosen = false;
    int Count = 0; // running
    Worker Workers[kMostDrawWorkers];
    uint8_t *Ring = nullptr;
    uint64_t WriteAt = 0; // the feeding thread's end of the ring
    std::atomic<uint64_t> Published{0};
    std::atomic<bool> Stop{false};
    Signal More, Progress, Room;
    // The least record a sleeper on Progress waits for: only a worker that
    // brings every awaited one to it wakes them.
    std::atomic<uint64_t> Wanted{~0ull};
    uint16_t WaitedMask = 0;
    uint64_t Seq = 0; // records made
};
Pool gPool;

uint16_t AllWorkers() {
    return static_cast<uint16_t>((1u << gPool.Count) - 1);
}

// ---- What the workers draw and sample, page by page.

// How the last writer's pixels lay over a page: a buffer's base, width and
// format whose rows the workers share out by bands, or one worker alone.
constexpr uint32_t kAloneKey = 0xFFFF0000u;
uint32_t KeyOf(uint32_t bp, uint32_t bw, uint32_t psm) {
    return 1 + (bp | bw << 14 | psm << 20);
}
bool IsAlone(uint32_t key) {
    return (key & 0xFFFF0000u) == kAloneKey;
}

struct Pages {
    uint64_t LastWrite[LOCAL_MEMORY_PAGES] = {};
    uint32_t Key[LOCAL_MEMORY_PAGES] = {};
    uint64_t LastReadShared[LOCAL_MEMORY_PAGES] = {};               // read by every worker (bands)
    uint64_t LastReadBy[LOCAL_MEMORY_PAGES][kMostDrawWorkers] = {}; // by one alone
    bool ReadAlone[LOCAL_MEMORY_PAGES] = {};                        // any of LastReadBy
    uint64_t Invalidated[LOCAL_MEMORY_PAGES] = {};
    // The last primitives weighed, while records of their state follow.
    struct Weighed {
        bool On = false;
        uint64_t Generation = 0;
        uint32_t Attributes = 0;
        PageSet Frame, Depth, Read;
        uint32_t FrameKey = 0, DepthKey = 0;
        int Alone = -1;
        uint64_t Last = 0, Marked = 0; // their last record, and as far as the tables have it
    } W;
    int AloneNow = -1;            // the worker drawing alone now (REC_ALONE), -1 bands
    uint32_t NextAlone = 0;       // who draws the next alone
    PageSet Invalid;              // written by the feeding thread, not yet told
    bool AnywhereWritten = false; // memory was handed out to be written
};
Pages &ThePages() {
    static Pages *p = MakeInCLibrary<Pages>();
    return *p;
}

// What each worker must have drawn before the next record.
struct Needs {
    uint64_t Of[kMostDrawWorkers] = {};
    bool Any = false;
    void Add(uint16_t mask, uint64_t seq) {
        if (seq == 0)
            return;
        for (int i = 0; i < kMostDrawWorkers; ++i)
            if ((mask >> i) & 1)
                Of[i] = std::max(Of[i], seq);
        Any = true;
    }
};
Needs gNeeds;

// The run being recorded.
struct Run {
    Kind K = REC_WRAP;
    uint8_t Nreg = 0, Regs[16] = {};
    const uint8_t *Data = nullptr;
    size_t Qw = 0;
    Cursor Start;
};
Run gRun;
// The record the next made gets, and where the noted primitives start.
uint64_t gPendingSeq = 1;
Cursor gNotedAt;

// Simple records put off to go with the next run's record.
struct Deferred {
    uint8_t Flags = 0;
    uint16_t Prim = 0;
};
Deferred gDeferred;
// Where the last record lies while it is a run's, for a HOLD(0) after it.
uint64_t gLastRunAt = ~0ull;

template <class F> void ForEachPage(const PageSet &s, F f) {
    for (uint32_t w = 0; w < LOCAL_MEMORY_PAGES / 64; ++w)
        for (uint64_t bits = s.Words[w]; bits; bits &= bits - 1)
            f(w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits)));
}

// Whether the workers of `mask` have drawn `seq`.
bool Drawn(uint16_t mask, uint64_t seq) {
    for (int i = 0; i < gPool.Count; ++i)
        if (((mask >> i) & 1) && gPool.Workers[i].Done.load(std::memory_order_acquire) < seq)
            return false;
    return true;
}

void WaitUntilDrawn(uint16_t mask, uint64_t seq) {
    gPool.Progress.WaitUntil([&] {
        if (Drawn(mask, seq))
            return true;
        // Asked again before each sleep: a wake forgets what was wanted.
        uint64_t wanted = gPool.Wanted.load(std::memory_order_relaxed);
        while (seq < wanted && !gPool.Wanted.compare_exchange_weak(wanted, seq, std::memory_order_seq_cst))
            ;
        return Drawn(mask, seq);
    });
}

// ---- The ring.

uint8_t *RingAt(uint64_t offset) {
    return gPool.Ring + offset % kRingBytes;
}

uint64_t LeastReadAt() {
    uint64_t least = ~0ull;
    for (int i = 0; i < gPool.Count; ++i)
        least = std::min(least, gPool.Workers[i].ReadAt.load(std::memory_order_acquire));
    return least;
}

void WaitForRoom(uint64_t end) {
    if (end - LeastReadAt() <= kRingBytes)
        return;
    Publish();
    gPool.Room.WaitUntil([&] { return end - LeastReadAt() <= kRingBytes; });
}

// Room for `bytes` at the ring's end; its offset.
uint64_t Room(uint64_t bytes) {
    uint64_t at = gPool.WriteAt;
    const uint64_t in = at % kRingBytes;
    if (in + bytes > kRingBytes) {
        // The ring's end filled by a WRAP record.
        const uint64_t wrapAt = at;
        at += kRingBytes - in;
        WaitForRoom(at + bytes);
        Head h{REC_WRAP, 0, 0, static_cast<uint32_t>(kRingBytes - in - sizeof(Head)), 0, 0, 0};
        std::memcpy(RingAt(wrapAt), &h, sizeof(h));
        gPool.WriteAt = at;
        return at;
    }
    WaitForRoom(at + bytes);
    return at;
}

void Put(Kind kind, uint64_t value, const void *payload, size_t payloadBytes, const void *data,
         size_t dataBytes);

// A record that only waits: for workers that must have drawn different
// records before the next.
struct WaitPayload {
    uint64_t Of[kMostDrawWorkers];
};

// The waits the next record carries in its head, or a record of their own
// before it when the workers wait for different records.
void TakeNeeds(uint64_t &waitFor, uint16_t &mask) {
    waitFor = 0, mask = 0;
    if (!gNeeds.Any)
        return;
    Needs n = gNeeds;
    gNeeds = Needs{};
    for (int i = 0; i < gPool.Count; ++i)
        if (n.Of[i] > waitFor)
            waitFor = n.Of[i];
    bool alike = true;
    for (int i = 0; i < gPool.Count; ++i) {
        if (n.Of[i] == waitFor)
            mask |= static_cast<uint16_t>(1u << i);
        else if (n.Of[i] != 0)
            alike = false;
    }
    if (!alike) {
        WaitPayload w{};
        std::memcpy(w.Of, n.Of, sizeof(w.Of));
        Put(REC_WAIT, 0, &w, sizeof(w), nullptr, 0);
        waitFor = 0, mask = 0;
    }
}

// The simple records put off, as records of their own (before another).
void PutDeferred() {
    const Deferred d = gDeferred;
    gDeferred = Deferred{};
    if (d.Flags & RUN_PRIM)
        Put(REC_PRIM, d.Prim, nullptr, 0, nullptr, 0);
    if (d.Flags & RUN_DRAW_HELD)
        Put(REC_DRAW_HELD, 0, nullptr, 0, nullptr, 0);
    if (d.Flags & RUN_HOLD)
        Put(REC_HOLD, 1, nullptr, 0, nullptr, 0);
}

// A record of `kind` with payload and data.
void Put(Kind kind, uint64_t value, const void *payload, size_t payloadBytes, const void *data,
         size_t dataBytes) {
    if (gDeferred.Flags && kind != REC_RUN_PACKED && kind != REC_RUN_REGLIST && kind != REC_WAIT)
        PutDeferred();
    uint64_t waitFor = 0;
    uint16_t mask = 0;
    if (kind != REC_WAIT)
        TakeNeeds(waitFor, mask);
    const size_t bytes = (payloadBytes + dataBytes + 31) / 32 * 32;
    const uint64_t at = Room(sizeof(Head) + bytes);
    uint8_t *p = RingAt(at);
    // Only what the feeding thread takes (runs, registers) is numbered: the
    // records around it go with the one before, so that the number a
    // primitive's record gets is known when it is taken.
    if (kind == REC_RUN_PACKED || kind == REC_RUN_REGLIST || kind == REC_REGISTER)
        gPool.Seq += 1;
    const Head h{
        static_cast<uint8_t>(kind), 0, mask, static_cast<uint32_t>(bytes), gPool.Seq, waitFor, value};
    std::memcpy(p, &h, sizeof(h));
    if (payloadBytes)
        std::memcpy(p + sizeof(Head), payload, payloadBytes);
    if (dataBytes)
        std::memcpy(p + sizeof(Head) + payloadBytes, data, dataBytes);
    gLastRunAt = kind == REC_RUN_PACKED || kind == REC_RUN_REGLIST ? at : ~0ull;
    gPool.WriteAt = at + sizeof(Head) + bytes;
    gPendingSeq = gPool.Seq + 1;
    if (gPool.WriteAt - gPool.Published.load(std::memory_order_relaxed) > (128u << 10))
        Publish();
}

// The run's part from its start to `end` as a record of its own.
void SplitAt(const Cursor &end) {
    if (!gInRun)
        return;
    Run &r = gRun;
    const uint32_t half = r.K == REC_RUN_REGLIST ? end.Half : 0;
    if (end.Qw < r.Start.Qw || (end.Qw == r.Start.Qw && half <= r.Start.Half))
        return;
    const size_t halves = (end.Qw * 2 + half) - (r.Start.Qw * 2 + r.Start.Half);
    RunPayload p{};
    std::memcpy(p.Regs, r.Regs, 16);
    p.Nreg = r.Nreg, p.RegIndex = r.Start.RegIndex, p.LoopLeft = r.Start.LoopLeft;
    p.Flags = gDeferred.Flags, p.Prim = gDeferred.Prim;
    gDeferred = Deferred{};
    const size_t qw = end.Qw - r.Start.Qw + (half ? 1 : 0);
    p.Qw = static_cast<uint32_t>(qw);
    Put(r.K, uint64_t(r.Start.Half) | uint64_t(halves) << 1, &p, sizeof(p), r.Data + r.Start.Qw * 16,
        qw * 16);
    r.Start = Cursor{end.Qw, half, end.RegIndex, end.LoopLeft};
}

// Everything taken so far goes into records: the noted primitives are
// weighed first, then the run's part up to the cursor is made.
void SplitHere() {
    CloseNoted();
    SplitAt(gAt);
}

// A record other than the run's own: what was taken before goes first.
void PutOther(Kind kind, uint64_t value, const void *payload = nullptr, size_t bytes = 0) {
    SplitHere();
    Put(kind, value, payload, bytes, nullptr, 0);
}

// The feeding thread waits until every worker has drawn `seq`.
void WaitDone(uint64_t seq) {
    if (seq == 0)
        return;
    if (seq >= gPendingSeq)
        SplitHere();
    if (gDeferred.Flags && !gInRun)
        PutDeferred();
    seq = std::min(seq, gPool.Seq);
    Publish();
    if (Drawn(AllWorkers(), seq))
        return;
    WaitUntilDrawn(AllWorkers(), seq);
}

// The weighed primitives' pages written into the tables.
void Mark() {
    Pages &t = ThePages();
    Pages::Weighed &w = t.W;
    if (!w.On || w.Marked == w.Last)
        return;
    const uint64_t last = w.Last;
    auto written = [&](const PageSet &pages, uint32_t key) {
        ForEachPage(pages, [&](uint32_t p) {
            t.LastWrite[p] = std::max(t.LastWrite[p], last);
            t.Key[p] = key;
        });
    };
    written(w.Frame, w.FrameKey);
    written(w.Depth, w.DepthKey);
    ForEachPage(w.Read, [&](uint32_t p) {
        if (w.Alone >= 0)
            t.LastReadBy[p][w.Alone] = std::max(t.LastReadBy[p][w.Alone], last), t.ReadAlone[p] = true;
        else
            t.LastReadShared[p] = std::max(t.LastReadShared[p], last);
    });
    w.Marked = last;
}

// The pixels sprites between 12.4 corners cover after an offset (from the
// least corner's ceiling to the pixel before the greatest's), clipped to
// the scissor's rectangle [x0, x1] x [y0, y1].
bool PixelsOf(const NotedBox &b, uint32_t ofx, uint32_t ofy, uint32_t &x0, uint32_t &y0, uint32_t &x1,
              uint32_t &y1) {
    auto span = [](uint32_t lo, uint32_t hi, uint32_t of, uint32_t &from, uint32_t &to) {
        const int64_t a = (int64_t(lo) - int64_t(of) + 15) >> 4,
                      z = ((int64_t(hi) - int64_t(of) + 15) >> 4) - 1;
        from = static_cast<uint32_t>(std::max<int64_t>(a, from));
        to = static_cast<uint32_t>(std::min<int64_t>(z, to));
        return from <= to;
    };
    return span(b.X0, b.X1, ofx, x0, x1) && span(b.Y0, b.Y1, ofy, y0, y1);
}

// The texels a coordinate range [lo, hi] reads under a wrap mode, in
// [min, max] of a size: false where they wrap round.
bool TexelsOf(uint32_t lo, uint32_t hi, uint32_t mode, uint32_t size, uint32_t min, uint32_t max,
              uint32_t &from, uint32_t &to) {
    switch (mode) {
    case 1: // clamp
        from = std::min(lo, size - 1), to = std::min(hi, size - 1);
        return true;
    case 2: // region clamp
        from = std::clamp(lo, min, max) & (size - 1), to = std::clamp(hi, min, max) & (size - 1);
        return from <= to;
    case 3: // region repeat: (u & MINU) | MAXU
        from = max & (size - 1), to = (min | max) & (size - 1);
        return from <= to;
    default: // repeat, in one turn
        if (hi - lo >= size || (lo & ~(size - 1)) != (hi & ~(size - 1)))
            return false;
        from = lo & (size - 1), to = hi & (size - 1);
        return true;
    }
}

// The pages of a context's texture that primitives read: the texels of
// sprites in UV where known, else every level's whole.
void TexturePages(const DrawContext &c, const NotedBox *uv, PageSet &read) {
    auto level = [&](uint32_t psm, uint32_t tbp, uint32_t tbw, uint32_t w, uint32_t h) {
        read.AddRect(LayoutOf(psm), tbp, tbw, 0, 0, w - 1, h - 1);
    };
    const uint32_t psm = Bits(c.Tex0, 20, 6), tbp = Bits(c.Tex0, 0, 14), tbw = Bits(c.Tex0, 14, 6);
    const uint32_t tw = std::min(Bits(c.Tex0, 26, 4), 10u), th = std::min(Bits(c.Tex0, 30, 4), 10u);
    const uint32_t w = 1u << tw, h = 1u << th;
    const uint32_t mxl = std::min(Bits(c.Tex1, 2, 3), kMaxMipLevel);
    if (uv && uv->Uv && mxl == 0) {
        // The texels of the corners' coordinates and the ones before and
        // after them (filtered, or rounded at an edge).
        const uint32_t more = 1;
        uint32_t u0, u1, v0, v1;
        if (TexelsOf((uv->U0 >> 4) - std::min(uv->U0 >> 4, more), (uv->U1 >> 4) + more, Bits(c.Clamp, 0, 2),
                     w, Bits(c.Clamp, 4, 10), Bits(c.Clamp, 14, 10), u0, u1) &&
            TexelsOf((uv->V0 >> 4) - std::min(uv->V0 >> 4, more), (uv->V1 >> 4) + more, Bits(c.Clamp, 2, 2),
                     h, Bits(c.Clamp, 24, 10), Bits(c.Clamp, 34, 10), v0, v1)) {
            read.AddRect(LayoutOf(psm), tbp, tbw, u0, v0, u1, v1);
            return;
        }
    }
    level(psm, tbp, tbw, w, h);
    for (uint32_t k = 1; k <= mxl; ++k) {
        const uint64_t m = k <= 3 ? c.MipTbp1 : c.MipTbp2;
        const uint32_t at = ((k - 1) % 3) * 20;
        level(psm, Bits(m, at, 14), Bits(m, at + 14, 6), std::max(w >> k, 1u), std::max(h >> k, 1u));
    }
}

// What the noted primitives draw and read.
struct Touched {
    PageSet Frame, Depth, Read;
    uint32_t FrameKey = 0, DepthKey = 0;
    bool Alone = false;
};

// Band w of n: rows in whole pages of 32-bit buffers over a frame's 512,
// the last down to the end.
void BandOf(int w, int n, int32_t &y0, int32_t &y1) {
    constexpr int kUnits = 512 / 32;
    y0 = (w * kUnits / n) * 32;
    y1 = w == n - 1 ? 2047 : ((w + 1) * kUnits / n) * 32 - 1;
}

Touched TouchedBy(uint32_t attributes, const NotedState &n) {
    Touched t;
    const DrawContext &c = n.Context;
    uint32_t x0 = Bits(c.Scissor, 0, 11), x1 = Bits(c.Scissor, 16, 11);
    uint32_t y0 = Bits(c.Scissor, 32, 11), y1 = Bits(c.Scissor, 48, 11);
    const uint32_t fbw = Bits(c.Frame, 16, 6);
    uint32_t framePsm = Bits(c.Frame, 24, 6), zPsm = Bits(c.Zbuf, 24, 4) | 0x30;
    if (!IsDrawablePsm(framePsm))
        framePsm = PSMCT32;
    if (!IsDrawablePsm(zPsm))
        zPsm = PSMZ32;
    const uint32_t fbp = Bits(c.Frame, 0, 9) * 32, zbp = Bits(c.Zbuf, 0, 9) * 32;
    const bool known = !n.Whole && n.Box.X0 <= n.Box.X1;
    bool any = x0 <= x1 && y0 <= y1;
    if (any && known)
        any = PixelsOf(n.Box, Bits(c.XyOffset, 0, 16), Bits(c.XyOffset, 32, 16), x0, y0, x1, y1);
    if (any) {
        // The frame is read where it is not written (blending, the
        // destination alpha test): its pages count either way.
        t.Frame.AddRect(LayoutOf(framePsm), fbp, fbw, x0, y0, x1, y1);
        // Depth is read by a test other than always (or never), written
        // unless masked.
        if ((Bits(c.Test, 16, 1) && Bits(c.Test, 17, 2) >= 2) || !Bits(c.Zbuf, 32, 1))
            t.Depth.AddRect(LayoutOf(zPsm), zbp, fbw, x0, y0, x1, y1);
        if (Bits(attributes, 4, 1))
            TexturePages(c, known && Bits(attributes, 8, 1) ? &n.Box : nullptr, t.Read);
    }
    t.FrameKey = KeyOf(fbp, fbw, framePsm);
    t.DepthKey = KeyOf(zbp, fbw, zPsm);
    // Columns past the buffer's width lie in the rows of pages below: one
    // worker's rows are then another's memory.
    const bool wraps = x1 >= std::max(fbw, 1u) * 64u;
    // Primitives that sample what they draw, or whose frame and depth share
    // pages, are drawn by one worker, as one thread draws them.
    t.Alone = any && (wraps || t.Read.Intersects(t.Frame) || t.Read.Intersects(t.Depth) ||
                      t.Frame.Intersects(t.Depth));
    return t;
}

} // namespace

// ---- The record.

namespace Record {

void BeginRun(Kind kind, uint32_t nreg, const uint8_t *regs, uint32_t index, uint32_t loops,
              const uint8_t *data, size_t qw) {
    FlushInvalidated();
    HostWritesTold();
    Run &r = gRun;
    r.K = kind, r.Nreg = static_cast<uint8_t>(nreg);
    std::memcpy(r.Regs, regs, 16);
    r.Data = data, r.Qw = qw;
    r.Start = Cursor{0, 0, index, loops};
    gAt = r.Start;
    gInRun = true;
}

void EndRun() {
    gAt = Cursor{gRun.Qw, 0, 0, 0};
    SplitHere();
    gInRun = false;
}

// Before a record of the feeding thread's taking: what was written
// behind the GS's back is let go of.
void HostWritesTold() {
    Pages &t = ThePages();
    if (!t.AnywhereWritten)
        return;
    t.AnywhereWritten = false;
    PutOther(REC_INVALIDATE_ALL, 0);
}

void Simple(Kind kind, uint64_t value) {
    HostWritesTold();
    Deferred &d = gDeferred;
    if (!gInRun) {
        // Put off to go with a run's record, in the order they run there.
        if (kind == REC_PRIM && d.Flags == 0) {
            d.Flags = RUN_PRIM, d.Prim = static_cast<uint16_t>(value);
            return;
        }
        if (kind == REC_DRAW_HELD && !(d.Flags & (RUN_DRAW_HELD | RUN_HOLD))) {
            d.Flags |= RUN_DRAW_HELD;
            return;
        }
        if (kind == REC_HOLD && value && !(d.Flags & RUN_HOLD)) {
            d.Flags |= RUN_HOLD;
            return;
        }
        if (kind == REC_HOLD && !value && d.Flags == 0 && !gNoted.Open && gLastRunAt != ~0ull &&
            gLastRunAt >= gPool.Published.load(std::memory_order_relaxed)) {
            // The run just recorded and not yet published ends with it.
            uint8_t *flags = RingAt(gLastRunAt) + sizeof(Head) + offsetof(RunPayload, Flags);
            *flags |= RUN_UNHOLD;
            return;
        }
    }
    PutOther(kind, value);
}

void Register(uint32_t address, uint64_t value) {
    HostWritesTold();
    const uint64_t payload[4] = {address, 0, 0, 0};
    PutOther(REC_REGISTER, value, payload, sizeof(payload));
}

void Publish() {
    if (gPool.Count == 0)
        return;
    if (gPool.Published.load(std::memory_order_relaxed) == gPool.WriteAt)
        return;
    gPool.Published.store(gPool.WriteAt, std::memory_order_release);
    gPool.More.Notify();
}

void ClutRead(uint64_t tex0, uint64_t texclut) {
    if (!Tex0MayLoadClut(tex0))
        return;
    Pages &t = ThePages();
    CloseNoted();
    Mark();
    const uint32_t psm = Bits(tex0, 20, 6), cbp = Bits(tex0, 37, 14), cpsm = Bits(tex0, 51, 4);
    const bool eightBit = psm == PSMT8 || psm == PSMT8H;
    const bool wide = cpsm == PSMCT32 || cpsm == PSMCT24;
    const PsmLayout &l = LayoutOf(wide ? PSMCT32 : cpsm);
    PageSet pages;
    if (Bits(tex0, 55, 1) == 0) {
        pages.AddRect(l, cbp, 1, 0, 0, eightBit ? 15 : 7, eightBit ? 15 : 1);
    } else {
        const uint32_t count = eightBit ? 256 : 16, cou = Bits(texclut, 6, 6) * 16,
                       cov = Bits(texclut, 12, 10);
        pages.AddRect(l, cbp, Bits(texclut, 0, 6), cou, cov, cou + count - 1, cov);
    }
    // Every worker loads the CLUT, the feeding thread too.
    uint64_t wait = 0;
    ForEachPage(pages, [&](uint32_t p) {
        wait = std::max(wait, t.LastWrite[p]);
        t.LastReadShared[p] = std::max(t.LastReadShared[p], gPendingSeq);
    });
    // The pixels may be the run's own, not yet a record: the wait makes
    // that record first, so the workers' need is added after it (added
    // before, that record would wait for itself).
    WaitDone(wait);
    gNeeds.Add(AllWorkers(), std::min(wait, gPool.Seq));
}

void HostWrites(const PageSet &pages) {
    Pages &t = ThePages();
    CloseNoted();
    Mark();
    uint64_t wait = 0;
    ForEachPage(pages, [&](uint32_t p) {
        wait = std::max({wait, t.LastWrite[p], t.LastReadShared[p]});
        for (int i = 0; i < gPool.Count; ++i)
            wait = std::max(wait, t.LastReadBy[p][i]);
    });
    WaitDone(wait);
}

void HostReads(const PageSet &pages) {
    Pages &t = ThePages();
    CloseNoted();
    Mark();
    uint64_t wait = 0;
    ForEachPage(pages, [&](uint32_t p) { wait = std::max(wait, t.LastWrite[p]); });
    WaitDone(wait);
}

void HostMayWriteAnywhere() {
    ThePages().AnywhereWritten = true;
}

void Invalidated(uint32_t page) {
    Pages &t = ThePages();
    t.Invalid.Words[(page >> 6) & 7] |= 1ull << (page & 63);
}

void FlushInvalidated() {
    Pages &t = ThePages();
    if (t.Invalid.Empty())
        return;
    const PageSet pages = t.Invalid;
    t.Invalid.Clear();
    PutOther(REC_INVALIDATE, 0, pages.Words, sizeof(pages.Words));
    ForEachPage(pages, [&](uint32_t p) { t.Invalidated[p] = gPool.Seq; });
}

void ForgetPages() {
    Pages &t = ThePages();
    const int aloneNow = t.AloneNow;
    t = Pages{};
    t.AloneNow = aloneNow;
    gNoted = NotedState{};
}

} // namespace Record

// The noted primitives, taken since gNotedAt, are weighed: what they draw
// and read against what came before; the workers wait where they must,
// let go of stale texels and take turns drawing alone.
void Record::CloseNoted() {
    NotedState &n = gNoted;
    if (!n.Open)
        return;
    n.Open = false;
    Pages &t = ThePages();
    const Touched touched = TouchedBy(n.Attributes, n);
    Pages::Weighed &w = t.W;
    if (w.On && w.Generation == n.Generation && w.Attributes == n.Attributes &&
        w.Frame.Holds(touched.Frame) && w.Depth.Holds(touched.Depth) && w.Read.Holds(touched.Read)) {
        // More of what was weighed last, nothing weighed in between: it
        // needs nothing new.
        w.Last = gPendingSeq;
        return;
    }
    Mark();
    // One worker alone, where it must be, by the first page drawn: runs of
    // pages go to one worker in turn, so that a pass over a buffer page by
    // page (whose primitives read the pages next to their own) waits for
    // another worker only where its runs meet.
    int alone = -1;
    if (touched.Alone) {
        uint32_t first = 0;
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            if (touched.Frame.Words[i]) {
                first = i * 64 + static_cast<uint32_t>(__builtin_ctzll(touched.Frame.Words[i]));
                break;
            }
        const uint32_t count = static_cast<uint32_t>(gPool.Count), run = std::max(1u, 128u / count);
        alone = static_cast<int>(first / run % count);
    }
    const uint32_t frameKey = alone >= 0 ? kAloneKey | uint32_t(alone) : touched.FrameKey;
    const uint32_t depthKey = alone >= 0 ? kAloneKey | uint32_t(alone) : touched.DepthKey;
    // The least record each worker must have drawn, gathered page by page
    // (for every worker, and for each on its own) and added once.
    uint64_t ofAll = 0, ofOne[kMostDrawWorkers] = {};
    const int count = gPool.Count;
    auto written = [&](uint32_t p) {
        const uint32_t k = t.Key[p];
        if (IsAlone(k))
            ofOne[k & 0xFFFF] = std::max(ofOne[k & 0xFFFF], t.LastWrite[p]);
        else
            ofAll = std::max(ofAll, t.LastWrite[p]);
    };
    PageSet invalid;
    ForEachPage(touched.Read, [&](uint32_t p) {
        // What a worker drew alone it samples alone, in order.
        if (alone >= 0 && t.Key[p] == frameKey)
            return;
        written(p);
        if (t.LastWrite[p] > t.Invalidated[p])
            invalid.Words[p >> 6] |= 1ull << (p & 63);
    });
    auto drawn = [&](const PageSet &pages, uint32_t key) {
        ForEachPage(pages, [&](uint32_t p) {
            if (t.Key[p] != key)
                written(p);
            ofAll = std::max(ofAll, t.LastReadShared[p]);
            if (!t.ReadAlone[p])
                return;
            const uint64_t *by = t.LastReadBy[p];
            for (int i = 0; i < count; ++i)
                ofOne[i] = i == alone ? ofOne[i] : std::max(ofOne[i], by[i]);
        });
    };
    drawn(touched.Frame, frameKey);
    drawn(touched.Depth, depthKey);
    Needs needs;
    needs.Add(AllWorkers(), ofAll);
    for (int i = 0; i < count; ++i)
        needs.Add(static_cast<uint16_t>(1u << i), ofOne[i]);
    // A wait for primitives taken before these in the record being made
    // splits it there.
    bool inRecord = false;
    for (int i = 0; i < gPool.Count; ++i)
        inRecord = inRecord || needs.Of[i] >= gPendingSeq;
    if (inRecord || alone != t.AloneNow || !invalid.Empty())
        SplitAt(gNotedAt);
    if (alone != t.AloneNow) {
        Put(REC_ALONE, static_cast<uint64_t>(alone + 1), nullptr, 0, nullptr, 0);
        t.AloneNow = alone;
    }
    if (!invalid.Empty()) {
        // The workers' texels of pages drawn since are let go of.
        Put(REC_INVALIDATE, 0, invalid.Words, sizeof(invalid.Words), nullptr, 0);
        ForEachPage(invalid, [&](uint32_t p) { t.Invalidated[p] = gPool.Seq; });
    }
    for (int i = 0; i < gPool.Count; ++i)
        gNeeds.Add(static_cast<uint16_t>(1u << i), std::min(needs.Of[i], gPool.Seq));
    w.On = true;
    w.Generation = n.Generation, w.Attributes = n.Attributes;
    w.Frame = touched.Frame, w.Depth = touched.Depth, w.Read = touched.Read;
    w.FrameKey = frameKey, w.DepthKey = depthKey, w.Alone = alone;
    w.Last = gPendingSeq, w.Marked = 0;
}

namespace {

// ---- The workers.

void Alone(const Worker &w, int alone) {
    DrawAnyHeldSpans();
    if (alone < 0) {
        tBandY0 = w.Y0, tBandY1 = w.Y1;
    } else if (alone == w.Index) {
        tBandY0 = 0, tBandY1 = 2047;
    } else {
        tBandY0 = 2048, tBandY1 = -1;
    }
    // Set-ups take the band's rows: made again.
    State().SetupGeneration += 1;
}

void PublishDone(Worker &w, uint64_t seq) {
    if (w.Done.load(std::memory_order_relaxed) == seq)
        return;
    w.Done.store(seq, std::memory_order_release);
    // As in Signal::Notify: the sleeper's wish, or it sees the store.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint64_t wanted = gPool.Wanted.load(std::memory_order_relaxed);
    if (gPool.Progress.Sleepers.load(std::memory_order_relaxed) && seq >= wanted) {
        gPool.Wanted.store(~0ull, std::memory_order_relaxed);
        gPool.Progress.Notify();
    }
}

// Until the workers of `mask` have drawn `seq`, everything this one holds
// drawn first (another may wait for it).
void WaitFor(Worker &w, uint64_t last, uint16_t mask, uint64_t seq) {
    if (seq == 0 || Drawn(mask, seq))
        return;
    if (AnyHeldSpans())
        DrawAnyHeldSpans();
    PublishDone(w, last);
    WaitUntilDrawn(mask, seq);
}

void Execute(Worker &w, uint64_t last, const Head &h, const uint8_t *payload) {
    switch (h.Kind) {
    case REC_RUN_PACKED:
    case REC_RUN_REGLIST: {
        RunPayload p;
        std::memcpy(&p, payload, sizeof(p));
        if (p.Flags & RUN_PRIM)
            WritePrim(p.Prim);
        if (p.Flags & RUN_DRAW_HELD)
            DrawAnyHeldSpans();
        if (p.Flags & RUN_HOLD)
            HoldTriangleSpans(true);
        ReplayRun(static_cast<Kind>(h.Kind), p.Regs, p.Nreg, p.RegIndex, p.LoopLeft, payload + sizeof(p),
                  p.Qw, h.Value & 1, h.Value >> 1);
        if (p.Flags & RUN_UNHOLD)
            HoldTriangleSpans(false);
        break;
    }
    case REC_PRIM:
        WritePrim(h.Value);
        break;
    case REC_HOLD:
        HoldTriangleSpans(h.Value != 0);
        break;
    case REC_KEEP:
        KeepHeldSpans(h.Value != 0);
        break;
    case REC_DRAW_HELD:
        DrawAnyHeldSpans();
        break;
    case REC_REGISTER: {
        uint64_t address;
        std::memcpy(&address, payload, 8);
        WriteRegister(static_cast<uint32_t>(address), h.Value);
        break;
    }
    case REC_INVALIDATE: {
        PageSet pages;
        std::memcpy(pages.Words, payload, sizeof(pages.Words));
        ForEachPage(pages, [](uint32_t p) { InvalidatePage(p, nullptr); });
        break;
    }
    case REC_INVALIDATE_ALL:
        InvalidateAllTextures();
        break;
    case REC_RESET_DRAWING:
        DrawAnyHeldSpans();
        ResetDrawing();
        break;
    case REC_POWER_ON:
        DrawAnyHeldSpans();
        ResetDrawing();
        State().Clut = ClutBuffer{};
        break;
    case REC_ALONE:
        Alone(w, static_cast<int>(h.Value) - 1);
        break;
    case REC_WAIT: {
        WaitPayload wp;
        std::memcpy(&wp, payload, sizeof(wp));
        for (int i = 0; i < gPool.Count; ++i)
            WaitFor(w, last, static_cast<uint16_t>(1u << i), wp.Of[i]);
        break;
    }
    default:
        break;
    }
}

void *WorkerMain(void *arg) {
    Worker &w = *static_cast<Worker *>(arg);
    char name[16];
    std::snprintf(name, sizeof(name), "gs-draw-%d", w.Index);
    pthread_setname_np(pthread_self(), name);
    tWorker = true;
    tState = w.State;
    tBandY0 = w.Y0, tBandY1 = w.Y1;
    uint64_t at = w.ReadAt.load(std::memory_order_relaxed), last = w.Done.load(std::memory_order_relaxed);
    for (;;) {
        if (at == gPool.Published.load(std::memory_order_acquire)) {
            // Everything drawn before the worker says so.
            if (AnyHeldSpans())
                DrawAnyHeldSpans();
            PublishDone(w, last);
            gPool.More.WaitUntil([&] {
                return gPool.Stop.load(std::memory_order_acquire) ||
                       gPool.Published.load(std::memory_order_acquire) != at;
            });
            if (at == gPool.Published.load(std::memory_order_acquire))
                break;
            continue;
        }
        const uint8_t *p = RingAt(at);
        Head h;
        std::memcpy(&h, p, sizeof(h));
        if (h.Kind != REC_WRAP) {
            WaitFor(w, last, h.WaitMask, h.WaitFor);
            Execute(w, last, h, p + sizeof(Head));
            last = h.Seq;
        }
        at += sizeof(Head) + h.Bytes;
        w.ReadAt.store(at, std::memory_order_release);
        gPool.Room.Notify();
        if (!AnyHeldSpans())
            PublishDone(w, last);
    }
    FreeMine();
    return nullptr;
}

void StartWorkers() {
    Pool &pool = gPool;
    if (!pool.Ring) {
        pool.Ring = static_cast<uint8_t *>(std::aligned_alloc(64, kRingBytes));
        if (!pool.Ring)
            std::abort();
    }
    pool.WriteAt = 0;
    pool.Published.store(0);
    pool.Stop.store(false);
    pool.Seq = 0;
    gPendingSeq = 1;
    gNeeds = Needs{};
    gDeferred = Deferred{};
    gLastRunAt = ~0ull;
    Record::ForgetPages();
    ThePages().AloneNow = -1;
    GsState &fed = State();
    const int n = std::clamp(pool.Asked, 2, kMostDrawWorkers);
    for (int i = 0; i < n; ++i) {
        Worker &w = pool.Workers[i];
        w.Index = i;
        BandOf(i, n, w.Y0, w.Y1);
        w.ReadAt.store(0);
        w.Done.store(0);
        // Each starts from the fed state's registers, queue and CLUT.
        void *room = std::aligned_alloc(64, (sizeof(GsState) + 63) / 64 * 64);
        if (!room)
            std::abort();
        w.State = ::new (room) GsState(fed);
        w.State->Primitives = 0;
    }
    pool.Count = n;
    for (int i = 0; i < n; ++i) {
        // Plain threads: the drawing takes nothing from the game's memory.
        if (pthread_create(&pool.Workers[i].Thread, nullptr, WorkerMain, &pool.Workers[i]) != 0) {
            std::fprintf(stderr, "GS: no drawing worker can be started\n");
            std::abort();
        }
    }
}

void StopWorkers() {
    Pool &pool = gPool;
    WaitForDrawing();
    pool.Stop.store(true, std::memory_order_release);
    pool.More.Notify();
    for (int i = 0; i < pool.Count; ++i)
        pthread_join(pool.Workers[i].Thread, nullptr);
    gFeedMode = FEED_DRAWS;
    // The fed state goes on from the first worker's queue.
    GsState &fed = State();
    const GsState &first = *pool.Workers[0].State;
    std::memcpy(fed.Queue, first.Queue, sizeof(fed.Queue));
    std::memcpy(fed.Order, first.Order, sizeof(fed.Order));
    fed.QueueCount = first.QueueCount;
    fed.Primitives += first.Primitives;
    for (int i = 0; i < pool.Count; ++i) {
        pool.Workers[i].State->~GsState();
        std::free(pool.Workers[i].State);
        pool.Workers[i].State = nullptr;
    }
    pool.Count = 0;
    // What the workers drew, the feeding thread's texels know nothing of.
    InvalidateAllTextures();
    fed.SetupGeneration += 1;
}

} // namespace

void NoteNewState(const GsState &s, uint32_t attributes, const NotedBox *box) {
    NotedState &n = gNoted;
    if (gFeedMode == FEED_RECORDS) {
        CloseNoted();
        gNotedAt = gAt;
        n.Open = true;
        n.Context = s.Context[Bits(attributes, 9, 1)];
    }
    n.Generation = s.SetupGeneration, n.Attributes = attributes;
    n.Whole = !box;
    n.Box = box ? *box : NotedBox{};
    if (gFeedMode != FEED_RECORDS)
        MarkUndrawn(s, Bits(attributes, 9, 1));
}

void UpdateFeedMode() {
    const FeedMode want = !gDrawPixels ? FEED_NONE : (gPool.Asked > 1 ? FEED_RECORDS : FEED_DRAWS);
    if (want == gFeedMode)
        return;
    if (gFeedMode == FEED_RECORDS)
        StopWorkers();
    else
        DrawAnyHeldSpans();
    gFeedMode = want;
    gNoted = NotedState{};
    gFedVertex = FedVertex{};
    if (want == FEED_RECORDS)
        StartWorkers();
}

void SetDrawWorkers(int workers) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    gPool.Chosen = true;
    gPool.Asked = std::clamp(workers, 1, kMostDrawWorkers);
    if (gFeedMode == FEED_RECORDS && gPool.Count != std::max(gPool.Asked, 2)) {
        // Another count: the workers start again.
        StopWorkers();
    }
    UpdateFeedMode();
}

int DrawWorkers() {
    return gPool.Asked;
}

int DefaultDrawWorkers() {
    if (const char *asked = std::getenv("TW_GS_THREADS"); asked && *asked) {
        char *end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (end && *end == '\0' && n >= 1 && n <= kMostDrawWorkers)
            return static_cast<int>(n);
        std::fprintf(stderr, "GS: TW_GS_THREADS \"%s\" is not a count of 1 to %d; the machine's is taken\n",
                     asked, kMostDrawWorkers);
    }
    // The game's main thread and its sound keep a processor each busy, and
    // what else the machine runs keeps its share: a worker that waits for
    // another that has no processor costs more than it draws.
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    double load = 0;
    if (getloadavg(&load, 1) != 1 || !(load >= 0))
        load = 0;
    const long busy = std::lround(std::min(load, double(processors)));
    return static_cast<int>(std::clamp<long>(processors - 2 - busy, 1, 8));
}

void ChooseDrawWorkers() {
    if (gPool.Chosen)
        return;
    gPool.Chosen = true;
    gPool.Asked = DefaultDrawWorkers();
    UpdateFeedMode();
}

void WaitForDrawing() {
    if (gFeedMode != FEED_RECORDS || tWorker)
        return;
    Record::FlushInvalidated();
    SplitHere();
    WaitDone(gPool.Seq);
}

uint64_t WorkersPrimitives() {
    if (gFeedMode != FEED_RECORDS)
        return 0;
    WaitForDrawing();
    return gPool.Workers[0].State->Primitives;
}

} // namespace Host::Gs
