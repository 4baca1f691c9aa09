// The privileged registers (display circuits, CSR) and the console
// library's reset calls.

#include "Host/display/Display.hpp"
#include "Host/dma/DmaController.hpp"
#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/Undrawn.hpp"
#include "Host/gs/Rasterizer.hpp"
#include "Host/vu/Vif.hpp"
#include "Host/vu/VuMemory.hpp"

namespace Host::Gs {

namespace {

// Holds the privileged registers in State().Priv and finds each by its address through Field,
// which the address test, reads and writes share. CSR is handled before that lookup in both
// directions, since neither its writes nor its reads are plain copies. The resets combine
// ResetDrawing, which leaves Priv alone, with their own clearing of these registers. Access to the
// shared registers goes through HardwareLock. gPal is set by sceGsResetGraph, cleared by
// PowerOnReset and handed to the readout with the display registers.
bool gPal = false;

// The result points into `p`, so it lives no longer than `p` does. Only exact addresses match:
// 0x12000004, inside PMODE's 64 bits, gives null.
uint64_t *Field(Privileged &p, uint32_t address) {
    switch (address) {
    case GS_PMODE:
        return &p.Pmode;
    case GS_SMODE1:
        return &p.Smode1;
    case GS_SMODE2:
        return &p.Smode2;
    case GS_SRFSH:
        return &p.Srfsh;
    case GS_SYNCH1:
        return &p.Synch1;
    case GS_SYNCH2:
        return &p.Synch2;
    case GS_SYNCV:
        return &p.Syncv;
    case GS_DISPFB1:
        return &p.Dispfb1;
    case GS_DISPLAY1:
        return &p.Display1;
    case GS_DISPFB2:
        return &p.Dispfb2;
    case GS_DISPLAY2:
        return &p.Display2;
    case GS_EXTBUF:
        return &p.Extbuf;
    case GS_EXTDATA:
        return &p.Extdata;
    case GS_EXTWRITE:
        return &p.Extwrite;
    case GS_BGCOLOR:
        return &p.Bgcolor;
    case GS_CSR:
        return &p.Csr;
    case GS_IMR:
        return &p.Imr;
    case GS_BUSDIR:
        return &p.Busdir;
    case GS_SIGLBLID:
        return &p.Siglblid;
    default:
        return nullptr;
    }
}

} // namespace

bool IsPrivilegedAddress(uint32_t address) {
    // A throwaway register set will do, as only the match counts; the shared state is not touched
    // and no lock is needed.
    Privileged p;
    return Field(p, address) != nullptr;
}

void WritePrivileged(uint32_t address, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Privileged &p = State().Priv;
    if (address == GS_CSR) {
        // Event bits are cleared by writing 1; RESET resets the GS.
        p.Csr &= ~(value & 0x1F);
        // Bit 9. A write of 0x201 clears the SIGNAL event and then resets the drawing state; the
        // other privileged registers keep their values.
        if (value & 0x200)
            ResetDrawing();
        // Going on to the plain store would set the very event bits that the write asks to clear.
        return;
    }
    // A write to an unknown address is dropped, and a read of one gives 0.
    if (uint64_t *f = Field(p, address))
        *f = value;
}

uint64_t ReadPrivileged(uint32_t address) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Privileged &p = State().Priv;
    // With SIGNAL and FINISH raised (Csr 3) the read gives 0x4003.
    if (address == GS_CSR) {
        // FIELD (bit 13) reads 0: every field shows the whole frame. The
        // FIFO is always empty (bit 14).
        return (p.Csr & 0x1F) | 1ull << 14;
    }
    uint64_t *f = Field(p, address);
    return f ? *f : 0;
}

// Copied under one hold of the lock, so the readout gets values that belong together.
DisplaySettings GetDisplaySettings() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    const Privileged &p = State().Priv;
    return DisplaySettings{p.Pmode,   p.Smode2, {p.Dispfb1, p.Dispfb2}, {p.Display1, p.Display2},
                           p.Bgcolor, gPal};
}

LocalMemory &Memory() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // What is read there is drawn first; what is written there the
    // workers' texels know nothing of.
    WaitForDrawing();
    if (Recording())
        Record::HostMayWriteAnywhere();
    return State().Memory;
}

// Unlike Memory(), records no possible host write, so callers must not cast the const away.
const LocalMemory &DrawnMemory() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    WaitForDrawing();
    return State().Memory;
}

uint64_t PrimitivesDrawn() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // The feeding thread's count and the workers' are kept apart; ResetDrawing clears neither here
    // nor in State.
    return State().Primitives + WorkersPrimitives();
}

void PowerOnReset(bool clear_memory) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    // Held triangles came before the reset: drawn, then kept or cleared.
    DrawAnyHeldSpans();
    sceDmaReset(1);
    Host::Vu::VifReset(0);
    Host::Vu::VifReset(1);
    GifResetPaths();
    ResetDrawing();
    GsState &s = State();
    // ResetDrawing leaves the privileged registers and the CLUT buffer as they were, so they are
    // replaced here.
    s.Priv = Privileged{};
    s.Clut = ClutBuffer{};
    if (Recording()) {
        Record::Simple(Record::REC_POWER_ON);
        if (clear_memory) {
            // The workers must be done with the old contents before the page records and then the
            // memory itself are cleared.
            WaitForDrawing();
            Record::ForgetPages();
        }
    }
    // When memory is kept, the record of undrawn pages stays too, as those pages still lack their
    // pixels.
    if (clear_memory) {
        s.Memory.Clear();
        ForgetUndrawn();
    }
    gPal = false;
}

} // namespace Host::Gs

void sceGsResetGraph(short mode, short inter, short omode, short ffmode) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    using namespace Host::Gs;
    ResetDrawing();
    if (mode != 0)
        return;
    GifResetPaths();
    Privileged &p = State().Priv;
    p.Pmode = 0;
    p.Dispfb1 = p.Dispfb2 = p.Display1 = p.Display2 = p.Bgcolor = 0;
    // Interlace goes to bit 0 and frame mode to bit 1: inter 1 with ffmode 1 gives 3, with ffmode
    // 0 gives 1.
    p.Smode2 = uint64_t(inter & 1) | uint64_t(ffmode & 1) << 1;
    p.Csr = 0;
    gPal = omode == 3;
    Host::Display::SetFieldRate(gPal ? 50 : 60);
    // The host's choice of drawing workers, at the game's first full reset.
    ChooseDrawWorkers();
}

sceGsGParam *sceGsGetGParam() {
    // One static block serves every call, so the pointer stays valid but the next call rewrites
    // its contents.
    static sceGsGParam param;
    param.sceGsInterMode = 1;
    param.sceGsOutMode = Host::Display::GetFieldRate() == 50 ? 3 : 2;
    param.sceGsFFMode = 0;
    param.sceGsVersion = 0;
    return &param;
}

void sceGsResetPath() {
    // Held across all three resets, so no other holder of the lock meets VIF1 reset with a GIF
    // packet still open.
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Host::Vu::VifReset(1);
    sceDevVu1Reset();
    Host::Gs::GifResetPaths();
}
