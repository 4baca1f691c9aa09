// Drawing without pixels: which pages of local memory primitives taken
// without their pixels would have written, so that a readback of one is
// told apart from one of pixels that are all there.

#include "Host/dma/DmaController.hpp"
#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/PageSet.hpp"
#include "Host/gs/Rasterizer.hpp"
#include "Host/gs/Undrawn.hpp"

#include <cstdio>
#include <mutex>

namespace Host::Gs {

namespace {

PageSet gUndrawn;

// What primitives wrote, as marked since memory was last cleared: FRAME,
// ZBUF and SCISSOR. A frame's passes take turns with a few buffers and
// scissors, whose pages are marked once.
struct Marked {
    uint64_t Frame = ~0ull, Zbuf = ~0ull, Scissor = ~0ull;
    bool operator==(const Marked &) const = default;
};
constexpr int kMarked = 16;
Marked gMarked[kMarked];
int gNextMarked = 0;

} // namespace

bool IsDrawablePsm(uint32_t psm) {
    switch (psm) {
    case PSMCT32:
    case PSMCT24:
    case PSMCT16:
    case PSMCT16S:
    case PSMZ32:
    case PSMZ24:
    case PSMZ16:
    case PSMZ16S:
        return true;
    default:
        return false;
    }
}

void MarkUndrawn(const GsState &s, uint32_t ctxt) {
    const DrawContext &c = s.Context[ctxt & 1];
    const Marked m{c.Frame, c.Zbuf, c.Scissor};
    for (const Marked &k : gMarked)
        if (k == m)
            return;
    gMarked[gNextMarked] = m;
    gNextMarked = (gNextMarked + 1) % kMarked;
    const uint32_t x0 = Bits(c.Scissor, 0, 11), x1 = Bits(c.Scissor, 16, 11);
    const uint32_t y0 = Bits(c.Scissor, 32, 11), y1 = Bits(c.Scissor, 48, 11);
    if (x1 < x0 || y1 < y0)
        return;
    // As the set-up takes them: formats that cannot be drawn into draw as 32-bit.
    const uint32_t fbw = Bits(c.Frame, 16, 6);
    uint32_t framePsm = Bits(c.Frame, 24, 6);
    if (!IsDrawablePsm(framePsm))
        framePsm = PSMCT32;
    if (Bits(c.Frame, 32, 32) != 0xFFFFFFFFu)
        gUndrawn.AddRect(LayoutOf(framePsm), Bits(c.Frame, 0, 9) * 32, fbw, x0, y0, x1, y1);
    uint32_t zPsm = Bits(c.Zbuf, 24, 4) | 0x30;
    if (!IsDrawablePsm(zPsm))
        zPsm = PSMZ32;
    if (!Bits(c.Zbuf, 32, 1))
        gUndrawn.AddRect(LayoutOf(zPsm), Bits(c.Zbuf, 0, 9) * 32, fbw, x0, y0, x1, y1);
}

bool HoldsUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                  uint32_t y1) {
    if (gUndrawn.Empty())
        return false;
    PageSet read;
    read.AddRect(l, bp, bw, x0, y0, x1, y1);
    return gUndrawn.Intersects(read);
}

void SpreadUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1) {
    gUndrawn.AddRect(l, bp, bw, x0, y0, x1, y1);
}

void ReadingBack(const char *what, const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0,
                 uint32_t x1, uint32_t y1) {
    if (gDrawPixels || !HoldsUndrawn(l, bp, bw, x0, y0, x1, y1))
        return;
    std::fprintf(stderr,
                 "GS: %s reads pixels of block %u that were not drawn (a run without pixels); primitives "
                 "draw their pixels from here on\n",
                 what, bp);
    // Drawn here, from the registers as they stand.
    gDrawPixels = true;
    gFeedMode = FEED_DRAWS;
    gNoted = NotedState{};
}

void SetDrawPixels(bool draw) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    gDrawPixels = draw;
    UpdateFeedMode();
}

bool DrawsPixels() {
    return gDrawPixels;
}

uint32_t UndrawnPages() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    return gUndrawn.Count();
}

// Cleared memory holds no undrawn pixels.
void ForgetUndrawn() {
    gUndrawn.Clear();
    for (Marked &k : gMarked)
        k = Marked{};
    gNextMarked = 0;
    gNoted = NotedState{};
}

} // namespace Host::Gs
