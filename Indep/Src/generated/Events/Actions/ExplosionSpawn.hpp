#pragma once
// What the explosion events share: the checks on the growth and the targets.

#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/Explosion.hpp"
#include "Sim/common/Sim.hpp"
#include "Nokra/bStringHash.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace EventActions {

// Radius and speed positive, growth time within 30 s and at least two
// simulation steps, and a radius above the start radius.
inline bool ExplosionGrowthValid(float speed, float radius, float startRadius) {
    if (!(radius > 0.0f) || !(speed > 0.0f))
        return false;
    float t = radius / speed;
    if (t > 30.0f || t < 2.0f * Sim::GetTimeStep())
        return false;
    return radius > startRadius;
}

inline unsigned int ExplosionTargetsOf(bool includePlayers, bool excludeVehicles, bool excludeSmackables) {
    unsigned int targets = includePlayers ? 7u : 3u;
    if (excludeVehicles)
        targets &= ~static_cast<unsigned int>(EXPLOSION_TARGET_VEHICLES);
    if (excludeSmackables)
        targets &= ~static_cast<unsigned int>(EXPLOSION_TARGET_SMACKABLES);
    return targets;
}

inline ISimable *CreateExplosion(const ExplosionParams &params) {
    return UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("Explosion")),
                                                                       params);
}

} // namespace EventActions
