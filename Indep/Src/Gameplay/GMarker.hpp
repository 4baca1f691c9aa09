#pragma once
// Gameplay markers.

#include "Gameplay/GRuntimeInstance.hpp"
#include "UMath/UMath.hpp"

// A gameplay marker: a placed position and heading.
class GMarker : public GRuntimeInstance {
public:
    explicit GMarker(uint32_t key) : GRuntimeInstance(key) {}
    UMath::Vector3 mPosition{0, 0, 0};
    UMath::Vector3 mDirection{0, 0, 1};
    // A shortcut's chance range of being taken, as fractions or percentages.
    float ShortcutMinChance() const { return mShortcutMinChance; }
    float ShortcutMaxChance() const { return mShortcutMaxChance; }
    float mShortcutMinChance = 0.0f;
    float mShortcutMaxChance = 0.0f;
};
