#include "Host/display/Readout.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/GsState.hpp"

#include <algorithm>

namespace Host::Display {

namespace {

using Host::Gs::Bits;

struct Circuit {
    bool Enabled = false;
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0; // raster rectangle: clocks and lines
    uint32_t MagH = 1, MagV = 1;
    uint32_t Fbp = 0, Fbw = 0, Psm = 0, Dbx = 0, Dby = 0;
};

Circuit CircuitOf(uint64_t dispfb, uint64_t display, bool enabled) {
    Circuit c;
    c.Enabled = enabled;
    c.X0 = Bits(display, 0, 12);
    c.Y0 = Bits(display, 12, 11);
    c.MagH = Bits(display, 23, 4) + 1;
    c.MagV = Bits(display, 27, 2) + 1;
    c.X1 = c.X0 + Bits(display, 32, 12) + 1;
    c.Y1 = c.Y0 + Bits(display, 44, 11) + 1;
    c.Fbp = Bits(dispfb, 0, 9) * 32;
    c.Fbw = Bits(dispfb, 9, 6);
    c.Psm = Bits(dispfb, 15, 5);
    c.Dbx = Bits(dispfb, 32, 11);
    c.Dby = Bits(dispfb, 43, 11);
    return c;
}

// RGBA of a buffer pixel; 24-bit buffers read as opaque.
uint32_t BufferPixel(const Host::Gs::LocalMemory &m, const Circuit &c, uint32_t x, uint32_t y) {
    using namespace Host::Gs;
    uint32_t psm = c.Psm;
    if (psm != PSMCT32 && psm != PSMCT24 && psm != PSMCT16 && psm != PSMCT16S)
        psm = PSMCT32;
    const PsmLayout &l = LayoutOf(psm);
    uint32_t v = m.Read(l, c.Fbp, c.Fbw, x, y);
    if (psm == PSMCT16 || psm == PSMCT16S)
        return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
               ((v & 0x8000) ? 0x80000000u : 0u);
    if (psm == PSMCT24)
        return (v & 0xFFFFFF) | 0x80000000u;
    return v;
}

uint32_t Mix(uint32_t top, uint32_t bottom, uint32_t alpha) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t a = (top >> s) & 0xFF, b = (bottom >> s) & 0xFF;
        out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << s;
    }
    return out;
}

} // namespace

void ReadOut(const Host::Gs::DisplaySettings &s, const Host::Gs::LocalMemory &m, Picture *out) {
    bool en1 = Bits(s.Pmode, 0, 1), en2 = Bits(s.Pmode, 1, 1);
    bool fixedAlpha = Bits(s.Pmode, 5, 1), alphaOfTwo = Bits(s.Pmode, 6, 1),
         overBackground = Bits(s.Pmode, 7, 1);
    uint32_t alp = Bits(s.Pmode, 8, 8);
    // Interlaced frame mode reads every buffer line in both fields.
    bool lineTwice = Bits(s.Smode2, 0, 1) && Bits(s.Smode2, 1, 1);
    Circuit c[2] = {CircuitOf(s.Dispfb[0], s.Display[0], en1), CircuitOf(s.Dispfb[1], s.Display[1], en2)};
    const Circuit *shown[2];
    int n = 0;
    for (const Circuit &k : c)
        if (k.Enabled)
            shown[n++] = &k;
    if (n == 0)
        shown[n++] = &c[0]; // nothing enabled: the background over circuit 1's place
    int64_t x0 = shown[0]->X0, y0 = shown[0]->Y0, x1 = shown[0]->X1, y1 = shown[0]->Y1;
    uint32_t clocks = shown[0]->MagH;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, shown[i]->X0), y0 = std::min(y0, shown[i]->Y0);
        x1 = std::max(x1, shown[i]->X1), y1 = std::max(y1, shown[i]->Y1);
        clocks = std::min(clocks, shown[i]->MagH);
    }
    out->Width = static_cast<uint32_t>(std::max<int64_t>(1, (x1 - x0) / clocks));
    out->Height = static_cast<uint32_t>(std::max<int64_t>(1, y1 - y0));
    out->Pixels.assign(size_t(out->Width) * out->Height, 0);
    uint32_t background = static_cast<uint32_t>(s.Bgcolor & 0xFFFFFF);
    auto inside = [](const Circuit &k, int64_t vck, int64_t line) {
        return k.Enabled && vck >= k.X0 && vck < k.X1 && line >= k.Y0 && line < k.Y1;
    };
    auto read = [&](const Circuit &k, int64_t vck, int64_t line) {
        uint32_t bx = k.Dbx + static_cast<uint32_t>((vck - k.X0) / k.MagH);
        uint32_t l = static_cast<uint32_t>(line - k.Y0);
        if (lineTwice)
            l /= 2;
        uint32_t by = k.Dby + l / k.MagV;
        return BufferPixel(m, k, bx, by);
    };
    for (uint32_t y = 0; y < out->Height; ++y) {
        int64_t line = y0 + y;
        for (uint32_t x = 0; x < out->Width; ++x) {
            int64_t vck = x0 + int64_t(x) * clocks;
            uint32_t two = inside(c[1], vck, line) ? read(c[1], vck, line) : 0;
            uint32_t lower = (!overBackground && inside(c[1], vck, line)) ? two : background;
            uint32_t pixel = lower;
            if (inside(c[0], vck, line)) {
                uint32_t one = read(c[0], vck, line);
                uint32_t alpha = fixedAlpha ? alp : (alphaOfTwo ? two >> 24 : one >> 24);
                pixel = Mix(one, lower, alpha);
            }
            out->Pixels[size_t(y) * out->Width + x] = (pixel & 0xFFFFFF) | 0xFF000000u;
        }
    }
}

void ReadOutNow(Picture *out) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    ReadOut(Host::Gs::GetDisplaySettings(), Host::Gs::Memory(), out);
}

} // namespace Host::Display
