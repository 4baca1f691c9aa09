/*
 * Describes a gameplay moment by three vectors, a world ID and an attribute key.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "UMath/UMath.hpp"
#include "eventsys/Zodeze.hpp"

class MGamePlayMoment : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MGamePlayMoment");
    UMath::Vector4 fPosition;
    UMath::Vector4 fVector;
    UMath::Vector4 fVelocity;
    uint32_t fWorldID;   // WUID
    uint32_t fAttribKey; // attribute collection key

    MGamePlayMoment(const UMath::Vector4 &position, const UMath::Vector4 &vector,
                    const UMath::Vector4 &velocity, uint32_t worldID, uint32_t attribKey);
};
// The record ends after its last field; the class's tail padding is not sent.
static_assert(sizeof(Zodeze::Message) + 3 * sizeof(UMath::Vector4) + 2 * sizeof(uint32_t) == 72);
// Only a lower bound, because the alignment of the vectors may round the class size up past 72.
static_assert(sizeof(MGamePlayMoment) >= 72);

// The base is given 72 instead of sizeof, which could include the padding; a new field must change
// this number and the assertion on the sum.
inline MGamePlayMoment::MGamePlayMoment(const UMath::Vector4 &position, const UMath::Vector4 &vector,
                                        const UMath::Vector4 &velocity, uint32_t worldID, uint32_t attribKey)
    : Message(kKind, 72), fPosition(position), fVector(vector), fVelocity(velocity), fWorldID(worldID),
      fAttribKey(attribKey) {}
