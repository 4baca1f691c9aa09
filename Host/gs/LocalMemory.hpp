#pragma once
// The Graphics Synthesizer's 4 MiB local memory. A buffer is named by a base
// (in 256-byte blocks), a width (in 64-pixel units) and a pixel format; the
// format decides how its pixels are arranged in pages of 8 KiB, blocks of
// 256 bytes and columns of 64 bytes, so that any buffer can be read back
// under another format exactly as the hardware would see it.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Host::Gs {

constexpr uint32_t LOCAL_MEMORY_SIZE = 4 * 1024 * 1024;
constexpr uint32_t BLOCK_BYTES = 256;
constexpr uint32_t PAGE_BYTES = 8192;
constexpr uint32_t LOCAL_MEMORY_PAGES = LOCAL_MEMORY_SIZE / PAGE_BYTES;

enum : uint32_t {
    PSMCT32 = 0,
    PSMCT24 = 1,
    PSMCT16 = 2,
    PSMCT16S = 10,
    PSMT8 = 19,
    PSMT4 = 20,
    PSMT8H = 27,
    PSMT4HL = 36,
    PSMT4HH = 44,
    PSMZ32 = 48,
    PSMZ24 = 49,
    PSMZ16 = 50,
    PSMZ16S = 58,
};

bool IsKnownPsm(uint32_t psm);

// The arrangement of one format. Addresses are in the format's storage
// units: words for the 32-bit formats (and the 24-bit and high-bit formats
// that share them), halfwords, bytes or nibbles.
struct PsmLayout {
    uint32_t Psm;
    uint32_t PageWidth, PageHeight; // pixels
    uint32_t PageWidthShift, PageHeightShift;
    uint32_t UnitShift;             // log2 of storage units per block
    uint32_t UnitBits;              // 32, 16, 8 or 4
    uint32_t ValueShift, ValueBits; // where a pixel sits inside its unit
    const uint16_t *Table;          // unit offset in the page, row by row
};

// The layout of a format; an unknown format gets the 32-bit layout.
const PsmLayout &LayoutOf(uint32_t psm);

struct RowAddress;

// What the rows of one buffer share, worked out once for many rows.
struct BufferRows {
    uint32_t Start, PerRow, HeightShift, HeightMask;
    const uint16_t *Table;
    uint32_t WidthShift, PageUnitShift, WidthMask, Mask;

    BufferRows(const PsmLayout &l, uint32_t bp, uint32_t bw) {
        uint32_t perRow = (bw * 64) >> l.PageWidthShift;
        PerRow = perRow == 0 ? 1 : perRow;
        PageUnitShift = l.UnitShift + 5;
        Start = bp << l.UnitShift;
        HeightShift = l.PageHeightShift;
        HeightMask = l.PageHeight - 1;
        Table = l.Table;
        WidthShift = l.PageWidthShift;
        WidthMask = l.PageWidth - 1;
        Mask = (1u << (14 + l.UnitShift)) - 1;
    }
    inline RowAddress Row(uint32_t y) const;
};

// Addresses of the pixels of one buffer row, for loops along x.
struct RowAddress {
    uint32_t Base;         // units of the row's first page row
    const uint16_t *Table; // the row of the page table
    uint32_t WidthShift, PageUnitShift, WidthMask, Mask;

    RowAddress(const BufferRows &b, uint32_t y) {
        y &= 2047;
        PageUnitShift = b.PageUnitShift;
        Base = b.Start + (((y >> b.HeightShift) * b.PerRow) << PageUnitShift);
        Table = b.Table + ((y & b.HeightMask) << b.WidthShift);
        WidthShift = b.WidthShift;
        WidthMask = b.WidthMask;
        Mask = b.Mask;
    }
    RowAddress(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t y) {
        y &= 2047;
        uint32_t perRow = (bw * 64) >> l.PageWidthShift;
        if (perRow == 0)
            perRow = 1;
        PageUnitShift = l.UnitShift + 5;
        Base = (bp << l.UnitShift) + (((y >> l.PageHeightShift) * perRow) << PageUnitShift);
        Table = l.Table + ((y & (l.PageHeight - 1)) << l.PageWidthShift);
        WidthShift = l.PageWidthShift;
        WidthMask = l.PageWidth - 1;
        Mask = (1u << (14 + l.UnitShift)) - 1;
    }
    uint32_t operator()(uint32_t x) const {
        x &= 2047;
        return (Base + ((x >> WidthShift) << PageUnitShift) + Table[x & WidthMask]) & Mask;
    }
    // The units of pixels x .. x + n - 1 of a short stretch, one at a time.
    void FillShort(uint32_t x, uint32_t n, uint32_t *out) const {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = (*this)(x + i);
    }
    // The units of pixels x .. x + n - 1, a page at a time.
    void Fill(uint32_t x, uint32_t n, uint32_t *out) const {
        while (n > 0) {
            x &= 2047;
            uint32_t in = x & WidthMask, k = WidthMask + 1 - in;
            k = k < n ? k : n;
            uint32_t page = Base + ((x >> WidthShift) << PageUnitShift);
            const uint16_t *t = Table + in;
            uint32_t i = 0;
#if defined(__SSE2__)
            const __m128i base = _mm_set1_epi32(static_cast<int>(page)),
                          mask = _mm_set1_epi32(static_cast<int>(Mask));
            for (; i + 8 <= k; i += 8) {
                __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
                __m128i lo = _mm_unpacklo_epi16(units, _mm_setzero_si128());
                __m128i hi = _mm_unpackhi_epi16(units, _mm_setzero_si128());
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                                 _mm_and_si128(_mm_add_epi32(lo, base), mask));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 4),
                                 _mm_and_si128(_mm_add_epi32(hi, base), mask));
            }
#endif
            for (; i < k; ++i)
                out[i] = (page + t[i]) & Mask;
            out += k, x += k, n -= k;
        }
    }
    // As Fill, for n a multiple of eight: a stretch inside one page row is
    // filled eight units at a time with no page bookkeeping.
    [[gnu::always_inline]] void FillEights(uint32_t x, uint32_t n, uint32_t *out) const {
        x &= 2047;
        const uint32_t in = x & WidthMask;
#if defined(__SSE2__)
        if (in + n <= WidthMask + 1) {
            const uint16_t *t = Table + in;
            const __m128i base =
                              _mm_set1_epi32(static_cast<int>(Base + ((x >> WidthShift) << PageUnitShift))),
                          mask = _mm_set1_epi32(static_cast<int>(Mask));
            for (uint32_t i = 0; i < n; i += 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i *>(out + i),
                    _mm_and_si128(_mm_add_epi32(_mm_unpacklo_epi16(units, _mm_setzero_si128()), base), mask));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i *>(out + i + 4),
                    _mm_and_si128(_mm_add_epi32(_mm_unpackhi_epi16(units, _mm_setzero_si128()), base), mask));
            }
            return;
        }
#endif
        Fill(x, n, out);
    }
};

inline RowAddress BufferRows::Row(uint32_t y) const {
    return RowAddress(*this, y);
}

// Storage unit of pixel (x, y) of a buffer at block `bp`, `bw` 64-pixel
// units wide; coordinates are taken modulo 2048 as the hardware does.
uint32_t UnitAddress(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);
// Pages of the buffer that pixel rows y0..y1 and columns x0..x1 touch are
// passed to `mark` (page numbers 0-511).
void ForEachPage(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                 uint32_t y1, void (*mark)(uint32_t page, void *arg), void *arg);

class LocalMemory {
public:
    uint8_t *Bytes() { return mBytes; }
    const uint8_t *Bytes() const { return mBytes; }
    uint32_t *Words() { return reinterpret_cast<uint32_t *>(mBytes); }

    // The stored value of a pixel (for T8H the byte, for T4HL the nibble...).
    uint32_t Read(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const {
        return ReadUnit(l, UnitAddress(l, bp, bw, x, y));
    }
    void Write(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value) {
        WriteUnit(l, UnitAddress(l, bp, bw, x, y), value);
    }
    uint32_t ReadUnit(const PsmLayout &l, uint32_t unit) const { return ReadUnitFrom(mBytes, l, unit); }
    // The same from a copy of the memory's bytes.
    static uint32_t ReadUnitFrom(const uint8_t *bytes, const PsmLayout &l, uint32_t unit) {
        switch (l.UnitBits) {
        case 32: {
            uint32_t w;
            std::memcpy(&w, bytes + unit * 4u, 4);
            if (l.ValueBits == 32)
                return w;
            return (w >> l.ValueShift) & ((1u << l.ValueBits) - 1);
        }
        case 16: {
            uint16_t h;
            std::memcpy(&h, bytes + unit * 2u, 2);
            return h;
        }
        case 8:
            return bytes[unit];
        default:
            return (bytes[unit >> 1] >> ((unit & 1) * 4)) & 0xFu;
        }
    }
    void WriteUnit(const PsmLayout &l, uint32_t unit, uint32_t value) {
        switch (l.UnitBits) {
        case 32: {
            uint8_t *p = mBytes + unit * 4u;
            if (l.ValueBits == 32) {
                std::memcpy(p, &value, 4);
                return;
            }
            uint32_t w;
            std::memcpy(&w, p, 4);
            uint32_t mask = ((1u << l.ValueBits) - 1) << l.ValueShift;
            w = (w & ~mask) | ((value << l.ValueShift) & mask);
            std::memcpy(p, &w, 4);
            return;
        }
        case 16: {
            uint16_t h = static_cast<uint16_t>(value);
            std::memcpy(mBytes + unit * 2u, &h, 2);
            return;
        }
        case 8:
            mBytes[unit] = static_cast<uint8_t>(value);
            return;
        default: {
            uint8_t &b = mBytes[unit >> 1];
            uint32_t s = (unit & 1) * 4;
            b = static_cast<uint8_t>((b & ~(0xFu << s)) | ((value & 0xFu) << s));
            return;
        }
        }
    }

    void Clear();

private:
    // Vector loads of paired pixels may take a word past the last one (the
    // lane is never used): 16 bytes of slack in the same array keep that
    // read defined.
    alignas(64) uint8_t mBytes[LOCAL_MEMORY_SIZE + 16] = {};
};

} // namespace Host::Gs
