#pragma once
// A record of memory moves: the pools that move blocks add each move, and
// the objects holding pointers into moved memory pass them through Fix.

#include <cstdint>

class DefragFixer {
public:
    static constexpr int kMaxRanges = 1024;

    struct Range {
        uintptr_t Start;
        uintptr_t End; // exclusive
        intptr_t Offset;
    };

    uintptr_t MemLow = 0;
    uintptr_t MemHigh = 0;
    int NumRanges = 0;
    Range RangeTable[kMaxRanges];

    void Init() {
        MemLow = MemHigh = 0;
        NumRanges = 0;
    }
    // Records that [start, start + size) moved by offset; false, with a
    // message, when the table is full: the move is not recorded and the
    // pool moving blocks stops its pass.
    bool Add(const void *start, int size, intptr_t offset);
    void *Fix(void *p) const;
    template <class T> T *Fix(T *p) const { return static_cast<T *>(Fix(static_cast<void *>(p))); }
};

extern DefragFixer gDefragFixer;
