/*
 * Carries a player number, a distance and a covered flag for audio reflection.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MAudioReflection : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MAudioReflection");
    int fPlayerNum;
    float fDist;
    uint32_t fCovered; // bool as a 32-bit word

    MAudioReflection(int playerNum, float dist, bool covered)
        : Message(kKind, sizeof(MAudioReflection)), fPlayerNum(playerNum), fDist(dist),
          fCovered(covered ? 1u : 0u) {}
};
// The 16-byte base and three 4-byte fields; the flag is widened to keep that layout.
static_assert(sizeof(MAudioReflection) == 28);
