#pragma once
// Gameplay markers: named places with a facing direction.

#include "Gameplay/GRuntimeInstance.hpp"
#include "UMath/UMath.hpp"

class GMarker : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Marker;

    // Position and direction are fixed from the collection.
    explicit GMarker(uint32_t collectionKey);
    GameplayObjType GetType() const override { return kType; }

    UMath::Vector3 mPosition;
    UMath::Vector3 mDirection;
};
