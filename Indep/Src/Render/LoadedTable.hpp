#pragma once
// A presence table of name hashes: a count of loaded items and one counter
// per low 13 bits of a hash, so that a counter of 0 tells that no item with
// that hash is loaded without any search.

#include <cstdint>

struct LoadedTable {
    int32_t NumLoaded;
    uint8_t Counts[8192];

    uint8_t *GetPtr(unsigned int hash) { return &Counts[hash & 0x1FFF]; }
    bool MayBeLoaded(unsigned int hash) const { return Counts[hash & 0x1FFF] != 0; }
    // Counters wrap as the console's bytes do; a hash counted 256 times
    // reads as absent, which only makes a lookup miss.
    void Add(unsigned int hash) {
        NumLoaded += 1;
        Counts[hash & 0x1FFF] += 1;
    }
    void Remove(unsigned int hash) {
        NumLoaded -= 1;
        Counts[hash & 0x1FFF] -= 1;
    }
};
static_assert(sizeof(LoadedTable) == 8196);

extern LoadedTable TextureLoadedTable;
extern LoadedTable SolidLoadedTable;
