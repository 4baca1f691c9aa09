#pragma once
// Drawing on worker threads. The thread that feeds the GS keeps every
// register, transfer, readback and event the program can see, and records
// what it takes (its tags' data, a run at a time) for the workers; each
// worker takes all of it into a state of its own and draws the rows of its
// band, so that each pixel is drawn by the worker owning its row, in the
// order the primitives came. Where a primitive, a transfer or a readback
// depends on pixels or texels that others draw or read (a texture drawn
// into, a texture loaded over one still sampled, a buffer drawn under
// another layout, local copies, readbacks, the display), the worker or the
// feeding thread waits for those first; a primitive that samples what it
// draws is drawn by one worker alone. The pixels are the bits the feeding
// thread draws when it draws them itself.

#include "Host/gs/GsState.hpp"
#include "Host/gs/PageSet.hpp"
#include "Host/gs/PerThread.hpp"

#include <cstddef>
#include <cstdint>

namespace Host::Gs {

// How the primitives the feeding thread takes are drawn.
enum FeedMode : uint8_t {
    FEED_DRAWS,   // it sets them up and draws them itself
    FEED_RECORDS, // it records them for the workers
    FEED_NONE,    // nobody draws them (no pixels)
};
// Changed only while no worker runs.
inline FeedMode gFeedMode = FEED_DRAWS;

// Whether the calling thread sets up the primitives it takes.
[[gnu::always_inline]] inline bool SetsUp() {
    return gFeedMode == FEED_DRAWS || tWorker;
}
// Whether the calling thread records what it takes for the workers.
[[gnu::always_inline]] inline bool Recording() {
    return gFeedMode == FEED_RECORDS && !tWorker;
}

// The rows the calling thread draws: a worker's band (none while another
// draws alone), every row on the others.
inline TW_GS_THREAD_LOCAL int32_t tBandY0 = 0;
inline TW_GS_THREAD_LOCAL int32_t tBandY1 = 2047;

constexpr int kMostDrawWorkers = 16;

// The feed mode for the pixels' flag and the workers asked for: workers
// start or end as it changes.
void UpdateFeedMode();
// Workers for the GS's drawing when it draws pixels (1: the feeding thread
// draws them itself).
void SetDrawWorkers(int workers);
int DrawWorkers();
// TW_GS_THREADS, else the machine's processors less the game's own busy
// threads and the machine's load (1 to 8).
int DefaultDrawWorkers();
// The host's choice, made once (a full reset of the GS at start-up).
void ChooseDrawWorkers();
// Every pixel recorded so far is drawn.
void WaitForDrawing();
// Primitives the workers set up (the first's count: each takes them all).
uint64_t WorkersPrimitives();

// The feeding thread's record of what it takes.
namespace Record {

enum Kind : uint32_t {
    REC_WRAP = 0,
    REC_RUN_PACKED,  // PACKED data of a tag (PackedRun)
    REC_RUN_REGLIST, // REGLIST data (RegListRun)
    REC_PRIM,        // PRIM from a tag
    REC_HOLD,        // HoldTriangleSpans
    REC_KEEP,        // KeepHeldSpans
    REC_DRAW_HELD,   // DrawAnyHeldSpans
    REC_REGISTER,    // a register written outside a tag's data
    REC_INVALIDATE,  // pages written by the feeding thread
    REC_INVALIDATE_ALL,
    REC_RESET_DRAWING,
    REC_POWER_ON,
    REC_ALONE, // primitives drawn by worker n - 1 alone (n), or by bands again (0)
    REC_WAIT,  // the workers wait for what each must have drawn
};

// The write the feeding thread takes next in the run it records: its
// quadword, its half (REGLIST) and the tag's register index and loops
// before it; a wait within the run splits it there.
struct Cursor {
    size_t Qw = 0;
    uint32_t Half = 0, RegIndex = 0, LoopLeft = 0;
};
inline Cursor gAt;
inline bool gInRun = false;
[[gnu::always_inline]] inline void At(size_t qw, uint32_t half, uint32_t index, uint32_t loops) {
    gAt = Cursor{qw, half, index, loops};
}
[[gnu::always_inline]] inline bool InRun() {
    return gInRun;
}
// A run of `qw` quadwords of a tag's data (REC_RUN_PACKED or
// REC_RUN_REGLIST) with the tag's registers, index and loops at its start.
void BeginRun(Kind kind, uint32_t nreg, const uint8_t *regs, uint32_t index, uint32_t loops,
              const uint8_t *data, size_t qw);
void EndRun();
void Simple(Kind kind, uint64_t value = 0);
void Register(uint32_t address, uint64_t value);
// The workers have what is recorded (at the end of each feed).
void Publish();

// The primitives noted (gNoted) go into the record being made: what they
// draw and sample is weighed against what came before.
void CloseNoted();
// TEX0 with a CLUT load: the workers load it from memory.
void ClutRead(uint64_t tex0, uint64_t texclut);
// The feeding thread is about to write or read pages itself.
void HostWrites(const PageSet &pages);
void HostReads(const PageSet &pages);
// Local memory was handed out to be written: the workers let go of every
// texel before what they take next.
void HostMayWriteAnywhere();
void HostWritesTold();
// A page the feeding thread wrote: the workers let go of its texels.
void Invalidated(uint32_t page);
void FlushInvalidated();
// Everything recorded is let go of (memory cleared).
void ForgetPages();

} // namespace Record

// Where a primitive lies: its corners (12.4, before the offset), and the
// texels of a sprite in UV; a box that holds nothing (X0 > X1) stands for
// primitives whose extent is not followed, which are taken to cover the
// scissor.
struct NotedBox {
    uint32_t X0 = 1, Y0 = 1, X1 = 0, Y1 = 0;
    // UV (10.4) of sprites, when every primitive of the box is one.
    bool Uv = false;
    uint32_t U0 = 0xFFFF, V0 = 0xFFFF, U1 = 0, V1 = 0;
    void AddCorner(uint32_t x, uint32_t y) {
        if (X0 > X1) {
            X0 = X1 = x, Y0 = Y1 = y;
            return;
        }
        X0 = x < X0 ? x : X0, X1 = x > X1 ? x : X1;
        Y0 = y < Y0 ? y : Y0, Y1 = y > Y1 ? y : Y1;
    }
    void AddUv(uint64_t uv) {
        const uint32_t u = Bits(uv, 0, 14), v = Bits(uv, 16, 14);
        U0 = u < U0 ? u : U0, U1 = u > U1 ? u : U1;
        V0 = v < V0 ? v : V0, V1 = v > V1 ? v : V1;
    }
};

// The primitives of one state noted since the last record was made (by
// the feeding thread, while it does not draw them).
struct NotedState {
    uint64_t Generation = ~0ull;
    uint32_t Attributes = ~0u;
    bool Open = false;  // not yet weighed (FEED_RECORDS)
    bool Whole = false; // some cover what is not followed
    NotedBox Box;
    DrawContext Context; // the registers they are drawn under
};
inline NotedState gNoted;
void NoteNewState(const GsState &s, uint32_t attributes, const NotedBox *box);
// Vertex data that may complete primitives reached the feeding thread,
// which does not draw them: left undrawn, or tracked for the workers.
// `box` null: where they lie is not followed.
[[gnu::always_inline]] inline void NotePrimitives(const GsState &s, const NotedBox *box = nullptr) {
    const uint32_t attributes = static_cast<uint32_t>(s.PrModeCont ? s.Prim : s.PrMode) & 0x7F8;
    NotedState &n = gNoted;
    if (n.Generation == s.SetupGeneration && n.Attributes == attributes &&
        (gFeedMode != FEED_RECORDS || n.Open)) {
        if (gFeedMode != FEED_RECORDS || n.Whole)
            return;
        if (!box) {
            n.Whole = true;
            return;
        }
        n.Box.AddCorner(box->X0, box->Y0);
        n.Box.AddCorner(box->X1, box->Y1);
        if (n.Box.Uv) {
            n.Box.Uv = box->Uv;
            n.Box.U0 = box->U0 < n.Box.U0 ? box->U0 : n.Box.U0,
            n.Box.U1 = box->U1 > n.Box.U1 ? box->U1 : n.Box.U1;
            n.Box.V0 = box->V0 < n.Box.V0 ? box->V0 : n.Box.V0,
            n.Box.V1 = box->V1 > n.Box.V1 ? box->V1 : n.Box.V1;
        }
        return;
    }
    NoteNewState(s, attributes, box);
}

// The vertex a sprite the feeding thread takes waits for: its corner and UV.
struct FedVertex {
    uint32_t X = 0, Y = 0;
    uint64_t Uv = 0;
    bool Waiting = false;
};
inline FedVertex gFedVertex;
// A vertex the feeding thread takes without drawing it (`draw`: it kicks):
// a sprite's extent is followed, other primitives cover their scissor.
[[gnu::always_inline]] inline void NoteVertex(const GsState &s, uint32_t x, uint32_t y, bool draw) {
    FedVertex &v = gFedVertex;
    if (Bits(s.Prim, 0, 3) != PRIM_SPRITE) {
        if (draw)
            NotePrimitives(s);
        return;
    }
    if (!v.Waiting) {
        v = FedVertex{x, y, s.Uv, true};
        return;
    }
    v.Waiting = false;
    if (!draw)
        return;
    NotedBox b;
    b.AddCorner(v.X, v.Y);
    b.AddCorner(x, y);
    b.Uv = true;
    b.AddUv(v.Uv);
    b.AddUv(s.Uv);
    NotePrimitives(s, &b);
}

// The replay of a recorded run on a worker (Gif.cpp).
void ReplayRun(Record::Kind kind, const uint8_t *regs, uint32_t nreg, uint32_t index, uint32_t loops,
               const uint8_t *data, size_t qw, size_t firstHalf, size_t halves);
// Whether anything is held (Rasterizer.cpp).
bool AnyHeldSpans();

} // namespace Host::Gs
