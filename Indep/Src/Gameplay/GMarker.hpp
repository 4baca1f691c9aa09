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
};
