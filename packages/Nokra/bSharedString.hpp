#pragma once
// A pool of shared, reference-counted strings: equal texts share one copy.

#include "Nokra/bMutex.hpp"

#include <cstdint>

// An entry of the table; entries tile it without gaps, 8 bytes per unit.
struct bSharedString {
    uint16_t Size;  // units, header included
    uint16_t Prev;  // the previous entry's units, 0 for the first
    uint16_t Count; // references, 0 = free
    char Characters[2];

    bSharedString *GetNext() { return this + Size; }
};
static_assert(sizeof(bSharedString) == 8);

constexpr int SHARED_STRING_FAST_LOOKUP = 2048;
// An entry's size field holds at most this many units.
constexpr int SHARED_STRING_MAX_UNITS = 0xFFFF;

class bSharedStringPool {
public:
    int StringTableSize; // units
    int StringTableSizeBytes;
    bSharedString *StringTable;
    bMutex Mutex;
    int NumBytesAllocated;
    int MostBytesAllocated;
    int NumStringsAllocated;
    int MostStringsAllocated;
    bSharedString *FastLookupTable[SHARED_STRING_FAST_LOOKUP];
    int FastLookupTableCount[SHARED_STRING_FAST_LOOKUP]; // live strings per index
    bSharedString *LargestFreeString;

    void Init(int size);
    const char *Allocate(const char *s);
    void Free(const char *s);

private:
    bSharedString *Find(const char *s);
    bSharedString *EntryOf(const char *s);
    bSharedString *End() { return StringTable + StringTableSize; }
    void Merge(bSharedString *entry);
};

extern bSharedStringPool gSharedStringPool;

void bInitSharedStringPool(int size);
const char *bAllocateSharedString(const char *s);
void bFreeSharedString(const char *s);
