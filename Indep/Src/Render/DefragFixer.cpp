#include "Render/DefragFixer.hpp"

DefragFixer gDefragFixer;

bool DefragFixer::Add(const void *start, int size, intptr_t offset) {
    const uintptr_t low = reinterpret_cast<uintptr_t>(start);
    const uintptr_t high = low + static_cast<uintptr_t>(size);
    if (NumRanges == 0) {
        MemLow = low;
        MemHigh = high;
    } else {
        if (low < MemLow)
            MemLow = low;
        if (high > MemHigh)
            MemHigh = high;
        // Contiguous moves by the same distance become one range.
        Range &last = RangeTable[NumRanges - 1];
        if (last.Offset == offset) {
            last.End = high;
            return true;
        }
    }
    if (NumRanges >= kMaxRanges)
        return false;
    RangeTable[NumRanges++] = Range{low, high, offset};
    return true;
}

void *DefragFixer::Fix(void *p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a < MemLow || a >= MemHigh)
        return p;
    for (int i = 0; i < NumRanges; ++i) {
        const Range &r = RangeTable[i];
        if (r.Start <= a && a < r.End)
            return reinterpret_cast<void *>(a + static_cast<uintptr_t>(r.Offset));
    }
    return p;
}
