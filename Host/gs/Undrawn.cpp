// Drawing without pixels: which pages of local memory primitives taken
// without their pixels would have written, so that a readback of one is
// told apart from one of pixels that are all there.

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/Undrawn.hpp"
#include "Host/gs/Rasterizer.hpp"

#include <bitset>
#include <cstdio>
#include <mutex>

namespace Host::Gs {

namespace {

std::bitset<LOCAL_MEMORY_PAGES> gUndrawn;

// What a context's primitives write, as last marked: FRAME, ZBUF and SCISSOR.
struct Marked {
    uint64_t Frame = ~0ull, Zbuf = ~0ull, Scissor = ~0ull;
};
Marked gMarked[2];

void Mark(uint32_t page, void *) {
    gUndrawn.set(page);
}

void Test(uint32_t page, void *any) {
    *static_cast<bool *>(any) = *static_cast<bool *>(any) || gUndrawn.test(page);
}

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
    gUndrawnMarked = UndrawnMarked{s.SetupGeneration, ctxt};
    const DrawContext &c = s.Context[ctxt & 1];
    Marked &m = gMarked[ctxt & 1];
    if (m.Frame == c.Frame && m.Zbuf == c.Zbuf && m.Scissor == c.Scissor)
        return;
    m = Marked{c.Frame, c.Zbuf, c.Scissor};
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
        ForEachPage(LayoutOf(framePsm), Bits(c.Frame, 0, 9) * 32, fbw, x0, y0, x1, y1, Mark, nullptr);
    uint32_t zPsm = Bits(c.Zbuf, 24, 4) | 0x30;
    if (!IsDrawablePsm(zPsm))
        zPsm = PSMZ32;
    if (!Bits(c.Zbuf, 32, 1))
        ForEachPage(LayoutOf(zPsm), Bits(c.Zbuf, 0, 9) * 32, fbw, x0, y0, x1, y1, Mark, nullptr);
}

bool HoldsUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                  uint32_t y1) {
    if (gUndrawn.none())
        return false;
    bool any = false;
    ForEachPage(l, bp, bw, x0, y0, x1, y1, Test, &any);
    return any;
}

void SpreadUndrawn(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1) {
    ForEachPage(l, bp, bw, x0, y0, x1, y1, Mark, nullptr);
}

void ReadingBack(const char *what, const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0,
                 uint32_t x1, uint32_t y1) {
    if (gDrawPixels || !HoldsUndrawn(l, bp, bw, x0, y0, x1, y1))
        return;
    std::fprintf(stderr,
                 "GS: %s reads pixels of block %u that were not drawn (a run without pixels); primitives "
                 "draw their pixels from here on\n",
                 what, bp);
    gDrawPixels = true;
}

void SetDrawPixels(bool draw) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    DrawAnyHeldSpans();
    gDrawPixels = draw;
}

bool DrawsPixels() {
    return gDrawPixels;
}

uint32_t UndrawnPages() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    return static_cast<uint32_t>(gUndrawn.count());
}

// Cleared memory holds no undrawn pixels.
void ForgetUndrawn() {
    gUndrawn.reset();
    gMarked[0] = gMarked[1] = Marked{};
    gUndrawnMarked = UndrawnMarked{};
}

} // namespace Host::Gs
