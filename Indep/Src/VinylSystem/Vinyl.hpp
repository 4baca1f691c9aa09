#pragma once
// A vinyl as loaded: its path sets in drawing order.

#include <cstdint>

#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"
#include "VinylSystem/PathSet.hpp"

namespace VinylSystem {

class Vinyl {
public:
    uint32_t m_Link[2]; // list node of the loaded vinyls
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
};
static_assert(sizeof(Vinyl) == 32);

} // namespace VinylSystem
