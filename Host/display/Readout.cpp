#include "Host/display/Readout.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/GsMemory.hpp"
#include "Host/gs/GsState.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The format a circuit reads its buffer in: the colour formats it shows,
// any other read as 32-bit.
uint32_t ShownPsm(uint32_t psm) {
    using namespace Host::Gs;
    return psm == PSMCT32 || psm == PSMCT24 || psm == PSMCT16 || psm == PSMCT16S ? psm : PSMCT32;
}

// RGBA of a stored buffer value; 24-bit buffers read as opaque.
uint32_t Rgba(uint32_t psm, uint32_t v) {
    using namespace Host::Gs;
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

// out[i] = Mix(top[i], lower[i], alpha) made opaque, where alpha is the top
// byte of alphas[i], or `fixed` when there is no such row.
void BlendRow(const uint32_t *top, const uint32_t *lower, const uint32_t *alphas, uint32_t fixed,
              uint32_t *out, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), round = _mm_set1_epi16(127),
                  one = _mm_set1_epi16(1), opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i constant = _mm_set1_epi16(static_cast<short>(fixed));
    for (; i + 2 <= n; i += 2) {
        const __m128i t =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(top + i)), zero);
        const __m128i l =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(lower + i)), zero);
        __m128i a = constant;
        if (alphas) {
            const __m128i v =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(alphas + i)), zero);
            a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        }
        // The sums stay below 65536; (x + 1 + x / 256) / 256 is x / 255 for them.
        __m128i x = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(t, a), _mm_mullo_epi16(l, _mm_sub_epi16(full, a))), round);
        x = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i),
                         _mm_or_si128(_mm_packus_epi16(x, zero), opaque));
    }
#endif
    for (; i < n; ++i)
        out[i] = Mix(top[i], lower[i], alphas ? alphas[i] >> 24 : fixed) | 0xFF000000u;
}

// Work buffers from the C library: the readout also runs on the frame
// writers' threads, which must not use the program's new and delete.
using Host::Gs::CAllocator;
using Words = std::vector<uint32_t, CAllocator<uint32_t>>;

// One circuit's reads for the picture: for each picture column the buffer
// column it shows, worked out once (the columns it shows are one stretch);
// rows are read through the buffer's row addresses into the reader's row,
// which is 0 outside the stretch.
struct CircuitReader {
    const Circuit &C;
    uint32_t Psm;
    const Host::Gs::PsmLayout &Layout;
    Host::Gs::BufferRows Rows;
    Words Columns;
    uint32_t Begin = 0, End = 0; // the picture columns shown
    bool Consecutive = true;     // one buffer column after another
    Words Units;
    Words Row;
    int64_t RowHeld = -1; // the buffer row Row holds

    CircuitReader(const Circuit &c, int64_t x0, uint32_t clocks, uint32_t width)
        : C(c), Psm(ShownPsm(c.Psm)), Layout(Host::Gs::LayoutOf(Psm)), Rows(Layout, c.Fbp, c.Fbw),
          Columns(width, 0), Row(width, 0) {
        for (uint32_t x = 0; c.Enabled && x < width; ++x) {
            const int64_t vck = x0 + int64_t(x) * clocks;
            if (vck < c.X0 || vck >= c.X1)
                continue;
            if (Begin == End)
                Begin = x;
            End = x + 1;
            Columns[x] = c.Dbx + static_cast<uint32_t>((vck - c.X0) / c.MagH);
            Consecutive = Consecutive && Columns[x] == Columns[Begin] + (x - Begin);
        }
        Units.resize(End - Begin);
    }
    bool SameReads(const CircuitReader &o) const {
        return C.Fbp == o.C.Fbp && C.Fbw == o.C.Fbw && Psm == o.Psm && Begin == o.Begin && End == o.End &&
               std::equal(Columns.begin() + Begin, Columns.begin() + End, o.Columns.begin() + Begin);
    }
    bool Shows(int64_t line) const { return C.Enabled && line >= C.Y0 && line < C.Y1 && Begin < End; }
    // The buffer row shown at `line`.
    uint32_t BufferRow(int64_t line, bool lineTwice) const {
        uint32_t l = static_cast<uint32_t>(line - C.Y0);
        if (lineTwice)
            l /= 2;
        return C.Dby + l / C.MagV;
    }
    // The columns it shows of the picture's row at `line`. A buffer row
    // shown on consecutive lines is read once; a twin (the other circuit
    // reading the same buffer the same way) that holds the row gives it
    // over and takes this reader's row in exchange.
    void Read(const uint8_t *bytes, int64_t line, bool lineTwice, CircuitReader *twin = nullptr) {
        const uint32_t y = BufferRow(line, lineTwice);
        if (RowHeld == y)
            return;
        if (twin && twin->RowHeld == y) {
            std::swap(Row, twin->Row);
            std::swap(RowHeld, twin->RowHeld);
            return;
        }
        RowHeld = y;
        uint32_t *out = Row.data();
        const Host::Gs::RowAddress row = Rows.Row(y);
        if (Layout.UnitBits == 32 && Layout.ValueBits == 32 && Psm == Host::Gs::PSMCT32) {
            if (Consecutive) {
                row.Fill(Columns[Begin], End - Begin, Units.data());
                for (uint32_t i = 0, x = Begin; x < End; ++i, ++x)
                    std::memcpy(&out[x], bytes + size_t(Units[i]) * 4u, 4);
                return;
            }
            for (uint32_t x = Begin; x < End; ++x)
                std::memcpy(&out[x], bytes + size_t(row(Columns[x])) * 4u, 4);
            return;
        }
        for (uint32_t x = Begin; x < End; ++x)
            out[x] = Rgba(Psm, Host::Gs::LocalMemory::ReadUnitFrom(bytes, Layout, row(Columns[x])));
    }
};

// Where the picture lies: the circuits and the rectangle they cover, one
// pixel per magnified pixel of the finer circuit.
struct Screen {
    Circuit C[2];
    int64_t X0 = 0, Y0 = 0;
    uint32_t Clocks = 1, Width = 1, Height = 1;
    bool LineTwice = false;

    explicit Screen(const Host::Gs::DisplaySettings &s) {
        C[0] = CircuitOf(s.Dispfb[0], s.Display[0], Bits(s.Pmode, 0, 1));
        C[1] = CircuitOf(s.Dispfb[1], s.Display[1], Bits(s.Pmode, 1, 1));
        // Interlaced frame mode reads every buffer line in both fields.
        LineTwice = Bits(s.Smode2, 0, 1) && Bits(s.Smode2, 1, 1);
        const Circuit *shown[2];
        int n = 0;
        for (const Circuit &k : C)
            if (k.Enabled)
                shown[n++] = &k;
        if (n == 0)
            shown[n++] = &C[0]; // nothing enabled: the background over circuit 1's place
        int64_t x1 = shown[0]->X1, y1 = shown[0]->Y1;
        X0 = shown[0]->X0, Y0 = shown[0]->Y0;
        Clocks = shown[0]->MagH;
        for (int i = 1; i < n; ++i) {
            X0 = std::min(X0, shown[i]->X0), Y0 = std::min(Y0, shown[i]->Y0);
            x1 = std::max(x1, shown[i]->X1), y1 = std::max(y1, shown[i]->Y1);
            Clocks = std::min(Clocks, shown[i]->MagH);
        }
        Width = static_cast<uint32_t>(std::max<int64_t>(1, (x1 - X0) / Clocks));
        Height = static_cast<uint32_t>(std::max<int64_t>(1, y1 - Y0));
    }
};

void MarkPage(uint32_t page, void *arg) {
    static_cast<bool *>(arg)[page] = true;
}

} // namespace

void ReadOutImage(const Host::Gs::DisplaySettings &s, const uint8_t *memory, uint32_t *pixels) {
    const Screen screen(s);
    const bool fixedAlpha = Bits(s.Pmode, 5, 1), alphaOfTwo = Bits(s.Pmode, 6, 1),
               overBackground = Bits(s.Pmode, 7, 1);
    const uint32_t alp = Bits(s.Pmode, 8, 8);
    const uint32_t width = screen.Width;
    const uint32_t background = static_cast<uint32_t>(s.Bgcolor & 0xFFFFFF);
    CircuitReader one(screen.C[0], screen.X0, screen.Clocks, width),
        two(screen.C[1], screen.X0, screen.Clocks, width);
    // Circuit 2 gives 0 where it shows nothing (its alpha may be read there).
    Words lower(width), nothing(width, 0);
    // The circuits often show one buffer a line apart: circuit 1 takes the
    // row circuit 2 read for the line before.
    CircuitReader *twin = one.SameReads(two) ? &two : nullptr;
    for (uint32_t y = 0; y < screen.Height; ++y) {
        const int64_t line = screen.Y0 + y;
        const bool showsOne = one.Shows(line), showsTwo = two.Shows(line);
        if (showsOne)
            one.Read(memory, line, screen.LineTwice, twin);
        if (showsTwo)
            two.Read(memory, line, screen.LineTwice);
        // What circuit 1 is blended over: circuit 2 or the background.
        const uint32_t *under = lower.data();
        if (showsTwo && !overBackground && two.Begin == 0 && two.End == width) {
            under = two.Row.data();
        } else {
            std::fill(lower.begin(), lower.end(), background);
            if (showsTwo && !overBackground)
                std::copy(two.Row.begin() + two.Begin, two.Row.begin() + two.End, lower.begin() + two.Begin);
        }
        uint32_t *out = pixels + size_t(y) * width;
        // Where circuit 1 shows, the blend below writes the pixels.
        const uint32_t skipBegin = showsOne ? one.Begin : width, skipEnd = showsOne ? one.End : width;
        for (uint32_t x = 0; x < skipBegin; ++x)
            out[x] = under[x] | 0xFF000000u;
        for (uint32_t x = skipEnd; x < width; ++x)
            out[x] = under[x] | 0xFF000000u;
        if (showsOne) {
            const uint32_t *alphas = fixedAlpha   ? nullptr
                                     : alphaOfTwo ? (showsTwo ? two.Row.data() : nothing.data())
                                                  : one.Row.data();
            BlendRow(one.Row.data() + one.Begin, under + one.Begin, alphas ? alphas + one.Begin : nullptr,
                     alp, out + one.Begin, one.End - one.Begin);
        }
    }
}

void PictureSize(const Host::Gs::DisplaySettings &s, uint32_t *width, uint32_t *height) {
    const Screen screen(s);
    *width = screen.Width;
    *height = screen.Height;
}

void CopyShownPages(const Host::Gs::DisplaySettings &s, const Host::Gs::LocalMemory &m, uint8_t *image) {
    using namespace Host::Gs;
    const Screen screen(s);
    bool pages[LOCAL_MEMORY_PAGES] = {};
    bool everything = false;
    for (const Circuit &c : screen.C) {
        if (!c.Enabled)
            continue;
        const CircuitReader reader(c, screen.X0, screen.Clocks, screen.Width);
        int64_t first = -1, last = -1;
        for (uint32_t y = 0; y < screen.Height; ++y)
            if (reader.Shows(screen.Y0 + y)) {
                const int64_t row = reader.BufferRow(screen.Y0 + y, screen.LineTwice);
                first = first < 0 ? row : first;
                last = row;
            }
        if (first < 0)
            continue;
        const uint32_t x0 = reader.Columns[reader.Begin], x1 = reader.Columns[reader.End - 1];
        // Stretches that wrap round the buffer's 2048 pixels: all of it.
        if (x1 - x0 >= 2048 || (x0 & 2047) > (x1 & 2047) || last - first >= 2048 ||
            (first & 2047) > (last & 2047)) {
            everything = true;
            break;
        }
        ForEachPage(reader.Layout, c.Fbp, c.Fbw, x0, static_cast<uint32_t>(first), x1,
                    static_cast<uint32_t>(last), MarkPage, pages);
    }
    const uint8_t *from = m.Bytes();
    if (everything) {
        std::memcpy(image, from, LOCAL_MEMORY_SIZE);
        return;
    }
    for (uint32_t p = 0; p < LOCAL_MEMORY_PAGES; ++p)
        if (pages[p])
            std::memcpy(image + size_t(p) * PAGE_BYTES, from + size_t(p) * PAGE_BYTES, PAGE_BYTES);
}

void ReadOut(const Host::Gs::DisplaySettings &s, const Host::Gs::LocalMemory &m, Picture *out) {
    PictureSize(s, &out->Width, &out->Height);
    out->Pixels.resize(size_t(out->Width) * out->Height);
    ReadOutImage(s, m.Bytes(), out->Pixels.data());
}

void ReadOutNow(Picture *out) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    ReadOut(Host::Gs::GetDisplaySettings(), Host::Gs::DrawnMemory(), out);
}

} // namespace Host::Display
