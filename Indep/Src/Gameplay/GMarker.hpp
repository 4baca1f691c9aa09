#pragma once
// Gameplay markers: named places with a facing direction.

#include "Gameplay/GRuntimeInstance.hpp"
#include "UMath/UMath.hpp"

// A gameplay marker: a placed position and heading.
class GMarker : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Marker;

    // Position and direction are fixed from the collection.
    explicit GMarker(uint32_t collectionKey);
    GameplayObjType GetType() const override { return kType; }

    UMath::Vector3 mPosition;
    UMath::Vector3 mDirection;
    // A shortcut's chance range of being taken, as fractions or percentages.
    float ShortcutMinChance() const { return mShortcutMinChance; }
    float ShortcutMaxChance() const { return mShortcutMaxChance; }
    float mShortcutMinChance = 0.0f;
    float mShortcutMaxChance = 0.0f;
};
