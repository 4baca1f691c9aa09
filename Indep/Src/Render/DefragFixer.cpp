/*
 * Keeps a table of moved address ranges and translates old pointers through it. Add also widens
 * one overall low and high bound, which lets Fix turn away most foreign pointers before it
 * searches the table.
 */
#include "Render/DefragFixer.hpp"

#include "Nokra/bPrintf.hpp"

DefragFixer gDefragFixer;

bool DefragFixer::Add(const void *start, int size, intptr_t offset) {
    const uintptr_t low = reinterpret_cast<uintptr_t>(start);
    const uintptr_t high = low + static_cast<uintptr_t>(size);
    // Contiguous moves by the same distance become one range.
    const bool merge = NumRanges > 0 && RangeTable[NumRanges - 1].Offset == offset;
    // Tested before anything is changed, so a refused move leaves the bounds and table as they
    // were. A merge needs no new slot.
    if (!merge && NumRanges >= kMaxRanges) {
        bPrintf("DefragFixer: %d moved ranges recorded, the table is full; a move of %d bytes is refused\n",
                kMaxRanges, size);
        return false;
    }
    if (NumRanges == 0) {
        MemLow = low;
        MemHigh = high;
    } else {
        if (low < MemLow)
            MemLow = low;
        if (high > MemHigh)
            MemHigh = high;
    }
    if (merge) {
        RangeTable[NumRanges - 1].End = high;
        return true;
    }
    RangeTable[NumRanges++] = Range{low, high, offset};
    return true;
}

void *DefragFixer::Fix(void *p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // With nothing recorded both bounds are 0, so every pointer, null included, comes back
    // unchanged.
    if (a < MemLow || a >= MemHigh)
        return p;
    for (int i = 0; i < NumRanges; ++i) {
        const Range &r = RangeTable[i];
        if (r.Start <= a && a < r.End)
            return reinterpret_cast<void *>(a + static_cast<uintptr_t>(r.Offset));
    }
    return p;
}
