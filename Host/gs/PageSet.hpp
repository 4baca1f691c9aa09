#pragma once
// A set of the 512 pages of local memory, filled a rectangle of a buffer at
// a time: what a primitive, a transfer or a texture may touch.

#include "Host/gs/LocalMemory.hpp"

#include <cstdint>

namespace Host::Gs {

struct PageSet {
    uint64_t Words[LOCAL_MEMORY_PAGES / 64] = {};

    // Pages first to first + count - 1, wrapping round the memory.
    void AddRun(uint32_t first, uint32_t count) {
        if (count >= LOCAL_MEMORY_PAGES) {
            for (uint64_t &w : Words)
                w = ~0ull;
            return;
        }
        first &= LOCAL_MEMORY_PAGES - 1;
        while (count > 0) {
            const uint32_t in = first & 63, n = count < 64 - in ? count : 64 - in;
            Words[first >> 6] |= (n == 64 ? ~0ull : ((1ull << n) - 1)) << in;
            first = (first + n) & (LOCAL_MEMORY_PAGES - 1);
            count -= n;
        }
    }
    // The pages ForEachPage gives for the same rectangle, a row of pages at
    // a time.
    void AddRect(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                 uint32_t y1) {
        uint32_t perRow = (bw * 64) >> l.PageWidthShift;
        if (perRow == 0)
            perRow = 1;
        x0 &= 2047, x1 &= 2047, y0 &= 2047, y1 &= 2047;
        if (x1 < x0 || y1 < y0)
            return;
        const uint32_t spill = (bp & 31) ? 1 : 0;
        const uint32_t px0 = x0 >> l.PageWidthShift, px1 = x1 >> l.PageWidthShift;
        for (uint32_t py = y0 >> l.PageHeightShift; py <= y1 >> l.PageHeightShift; ++py)
            AddRun((bp >> 5) + py * perRow + px0, px1 - px0 + 1 + spill);
    }
    void Add(const PageSet &o) {
        for (int i = 0; i < 8; ++i)
            Words[i] |= o.Words[i];
    }
    bool Intersects(const PageSet &o) const {
        uint64_t any = 0;
        for (int i = 0; i < 8; ++i)
            any |= Words[i] & o.Words[i];
        return any != 0;
    }
    // Whether every page of o is in the set.
    bool Holds(const PageSet &o) const {
        uint64_t missing = 0;
        for (int i = 0; i < 8; ++i)
            missing |= o.Words[i] & ~Words[i];
        return missing == 0;
    }
    bool Empty() const {
        uint64_t any = 0;
        for (uint64_t w : Words)
            any |= w;
        return any == 0;
    }
    bool Test(uint32_t page) const { return (Words[(page >> 6) & 7] >> (page & 63)) & 1; }
    void Clear() {
        for (uint64_t &w : Words)
            w = 0;
    }
    uint32_t Count() const {
        uint32_t n = 0;
        for (uint64_t w : Words)
            n += static_cast<uint32_t>(__builtin_popcountll(w));
        return n;
    }
};

} // namespace Host::Gs
