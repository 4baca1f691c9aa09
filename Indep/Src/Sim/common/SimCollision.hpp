#pragma once
// The collision record handed from collision resolution to its listeners.

#include <cstdint>

#include "UMath/UMath.hpp"
#include "Sim/common/SimHandles.hpp"

namespace Sim {
namespace Collision {

enum CollisionType {
    NONE = 0,
    OBJECT = 1, // object against object
    WORLD = 2,
    GROUND = 3,
};

struct Info {
    UMath::Vector3 position;
    uint32_t objAsurface;
    UMath::Vector3 normal;
    uint32_t type : 3; // a CollisionType
    uint32_t objAImmobile : 1;
    uint32_t objADetached : 1;
    uint32_t objBImmobile : 1;
    uint32_t objBDetached : 1;
    uint32_t sliding : 1;
    float closingVel;
    float force;
    UMath::Vector3 armA;
    HSIMABLE objA; // 0 for none
    UMath::Vector3 armB;
    HSIMABLE objB; // 0 for none
    UMath::Vector3 objAVel;
    UMath::Vector3 impulseA;
    UMath::Vector3 objBVel;
    UMath::Vector3 impulseB;
    UMath::Vector3 slidingVel;
    uint32_t objBsurface;
    uint32_t primA;
    uint32_t primB;
};

} // namespace Collision
} // namespace Sim
