/*
 * Keeps one copy of each distinct text in a fixed table of 8-byte units and counts its references.
 * Allocate looks for a live copy first, through a hash-indexed cache and then a walk of the table,
 * and only then carves a new entry from free space. Free finds the entry from the character
 * pointer, and the last reference gives the space back to Merge. Both hold the pool's mutex while
 * they touch entries. Init has to run first; until a table exists, Allocate returns null and Free
 * does nothing.
 */
#include "Nokra/bSharedString.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstring>

bSharedStringPool gSharedStringPool;

namespace {
constexpr int kHeaderBytes = 6;

// The mask replaces a modulo because the table length is a power of two: a hash of 5000 gives 5000
// & 2047 = 904.
int Index(const char *s) {
    return static_cast<int>(bStringHash(s) & (SHARED_STRING_FAST_LOOKUP - 1));
}
} // namespace

void bSharedStringPool::Init(int size) {
    Mutex.Create();
    // Rounds down to whole units: 100 bytes become 96, which is 12 units.
    StringTableSizeBytes = size & ~7;
    StringTableSize = StringTableSizeBytes / 8;
    NumBytesAllocated = MostBytesAllocated = NumStringsAllocated = MostStringsAllocated = 0;
    std::memset(FastLookupTable, 0, sizeof(FastLookupTable));
    std::memset(FastLookupTableCount, 0, sizeof(FastLookupTableCount));
    StringTable = nullptr;
    LargestFreeString = nullptr;
    if (StringTableSize <= 0)
        return;
    StringTable = static_cast<bSharedString *>(bMalloc(StringTableSizeBytes, 0));
    if (!StringTable) {
        StringTableSize = StringTableSizeBytes = 0;
        return;
    }
    // One free space, cut into entries no larger than a size field holds.
    int prev = 0;
    // 100000 units become two entries, of 65535 and 34465 units, the second with Prev 65535.
    for (int unit = 0; unit < StringTableSize;) {
        int units = StringTableSize - unit;
        if (units > SHARED_STRING_MAX_UNITS)
            units = SHARED_STRING_MAX_UNITS;
        bSharedString *entry = StringTable + unit;
        entry->Size = static_cast<uint16_t>(units);
        entry->Prev = static_cast<uint16_t>(prev);
        entry->Count = 0;
        prev = units;
        unit += units;
    }
    LargestFreeString = StringTable;
}

bSharedString *bSharedStringPool::Find(const char *s) {
    for (bSharedString *e = StringTable; e < End(); e = e->GetNext())
        if (e->Count && bStrCmp(e->Characters, s) == 0)
            return e;
    return nullptr;
}

// Returns null when the text is null or too long, or when no single free entry can hold it. Each
// successful call adds a reference that needs its own Free.
const char *bSharedStringPool::Allocate(const char *s) {
    if (!s || !StringTable)
        return nullptr;
    int length = bStrLen(s);
    // Header, text and terminator, rounded up to units: length 1 gives 15 / 8 = 1 unit, length 2
    // gives 16 / 8 = 2.
    int units = (length + kHeaderBytes + 8) / 8;
    if (units > SHARED_STRING_MAX_UNITS)
        return nullptr;
    int i = Index(s);
    Mutex.Lock();
    bSharedString *entry = FastLookupTable[i];
    if (!entry || bStrCmp(entry->Characters, s) != 0) {
        entry = nullptr;
        // The count covers live strings sharing this index, so the slow walk runs only if one
        // besides the cached entry exists. A count of 1 with a cached mismatch leaves 0 and skips
        // it.
        int others = FastLookupTableCount[i] - (FastLookupTable[i] ? 1 : 0);
        if (others > 0 && (entry = Find(s)) != nullptr)
            FastLookupTable[i] = entry;
    }
    if (entry) {
        // A count that would wrap to 0 stays put: the string lives on.
        if (entry->Count != 0xFFFF)
            ++entry->Count;
        Mutex.Unlock();
        return entry->Characters;
    }

    // The pointer is just a starting hint and may name a live entry. It must still be an entry
    // start, since the circular first-fit walk ends only on meeting it again.
    bSharedString *start = LargestFreeString ? LargestFreeString : StringTable;
    bSharedString *e = start;
    entry = nullptr;
    do {
        if (e->Count == 0 && e->Size >= units) {
            entry = e;
            break;
        }
        e = e->GetNext();
        if (e >= End())
            e = StringTable;
    } while (e != start);
    if (!entry) {
        Mutex.Unlock();
        return nullptr;
    }
    // Even one spare unit can stand alone, as a header fits in it. Taking 3 units from 10 leaves a
    // rest with Size 7 and Prev 3, and the following entry's Prev drops from 10 to 7.
    if (entry->Size > units) {
        bSharedString *rest = entry + units;
        rest->Size = static_cast<uint16_t>(entry->Size - units);
        rest->Prev = static_cast<uint16_t>(units);
        rest->Count = 0;
        if (rest->GetNext() < End())
            rest->GetNext()->Prev = rest->Size;
        entry->Size = static_cast<uint16_t>(units);
    }
    entry->Count = 1;
    std::memcpy(entry->Characters, s, static_cast<size_t>(length) + 1);
    FastLookupTable[i] = entry;
    ++FastLookupTableCount[i];
    NumBytesAllocated += units * 8;
    ++NumStringsAllocated;
    if (NumBytesAllocated > MostBytesAllocated)
        MostBytesAllocated = NumBytesAllocated;
    if (NumStringsAllocated > MostStringsAllocated)
        MostStringsAllocated = NumStringsAllocated;
    LargestFreeString = entry->GetNext() < End() ? entry->GetNext() : StringTable;
    Mutex.Unlock();
    return entry->Characters;
}

// The entry whose characters s points at, or null when s is not one.
bSharedString *bSharedStringPool::EntryOf(const char *s) {
    if (!StringTable || !s)
        return nullptr;
    const char *table = reinterpret_cast<const char *>(StringTable);
    if (s < table || s >= reinterpret_cast<const char *>(End()))
        return nullptr;
    // Characters begin 6 bytes into an entry, so offset 22 maps to unit 2, while offset 24 is
    // refused.
    intptr_t offset = s - table;
    if (offset % 8 != kHeaderBytes)
        return nullptr;
    bSharedString *entry = StringTable + offset / 8;
    // Only a consistent entry start is believed, so a stray pointer cannot
    // corrupt the table.
    if (entry->Size == 0 || entry + entry->Size > End())
        return nullptr;
    if (entry + entry->Size < End() && entry->GetNext()->Prev != entry->Size)
        return nullptr;
    if (entry->Prev && (entry - entry->Prev < StringTable || (entry - entry->Prev)->Size != entry->Prev))
        return nullptr;
    if (entry == StringTable ? entry->Prev != 0 : entry->Prev == 0)
        return nullptr;
    return entry;
}

// Expects an entry whose count is already 0. Freeing 3 units between free neighbours of 2 and 4
// grows it to 7, then the previous entry to 9. The hint moves off a header before that header is
// absorbed, or the next search would start inside an entry.
void bSharedStringPool::Merge(bSharedString *entry) {
    bSharedString *next = entry->GetNext();
    if (next < End() && next->Count == 0 && entry->Size + next->Size <= SHARED_STRING_MAX_UNITS) {
        if (LargestFreeString == next)
            LargestFreeString = entry;
        entry->Size = static_cast<uint16_t>(entry->Size + next->Size);
        if (entry->GetNext() < End())
            entry->GetNext()->Prev = entry->Size;
    }
    if (entry->Prev) {
        bSharedString *prev = entry - entry->Prev;
        if (prev->Count == 0 && prev->Size + entry->Size <= SHARED_STRING_MAX_UNITS) {
            if (LargestFreeString == entry)
                LargestFreeString = prev;
            prev->Size = static_cast<uint16_t>(prev->Size + entry->Size);
            if (prev->GetNext() < End())
                prev->GetNext()->Prev = prev->Size;
            entry = prev;
        }
    }
    if (!LargestFreeString || LargestFreeString->Size < entry->Size)
        LargestFreeString = entry;
}

void bSharedStringPool::Free(const char *s) {
    if (!StringTable)
        return;
    Mutex.Lock();
    bSharedString *entry = EntryOf(s);
    // A count of 0xFFFF no longer tells how many references exist, so such a string is never
    // released.
    if (!entry || entry->Count == 0 || entry->Count == 0xFFFF) {
        Mutex.Unlock();
        return;
    }
    if (--entry->Count == 0) {
        int i = Index(entry->Characters);
        if (FastLookupTable[i] == entry)
            FastLookupTable[i] = nullptr;
        --FastLookupTableCount[i];
        // Has to precede Merge, which can enlarge Size with units that were already free.
        NumBytesAllocated -= entry->Size * 8;
        --NumStringsAllocated;
        Merge(entry);
    }
    Mutex.Unlock();
}

void bInitSharedStringPool(int size) {
    gSharedStringPool.Init(size);
}
const char *bAllocateSharedString(const char *s) {
    return gSharedStringPool.Allocate(s);
}
// Takes the pointer that allocation returned, not an equal text held elsewhere, because the entry
// is found by address.
void bFreeSharedString(const char *s) {
    gSharedStringPool.Free(s);
}
