#pragma once
// A vinyl as loaded: its path sets in drawing order.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "VinylSystem/PathSet.hpp"

namespace VinylSystem {

class Vinyl {
public:
    bPtr32<Vinyl> m_Link[2]; // next and previous of the loaded vinyls
    uint32_t m_NumPathSets;
    bPtr32<bPtr32<PathSet>> m_PathSets;
    uint32_t m_NameHash;
    bVector2 m_Center;
    float m_AspectRatio;

    PathSet *GetPathSet(int index) {
        bPtr32<PathSet> *table = m_PathSets.get();
        if (!table || index < 0 || static_cast<uint32_t>(index) >= m_NumPathSets)
            return nullptr;
        return table[index].get();
    }

    // The vinyl of a vinyl chunk with its path-set table filled, or null
    // (with a message naming the sub-chunk). A chunk handed over again after
    // its memory moved only has its references moved.
    static Vinyl *Load(bChunk *chunk);
    // True when the table and the path sets match m_NumPathSets.
    static bool Verify(bChunk *chunk);
    static Vinyl *Unload(bChunk *chunk);
    void PlatEndianSwap() {}
    void PlatConvertColors();
};
static_assert(sizeof(Vinyl) == 32);

} // namespace VinylSystem
