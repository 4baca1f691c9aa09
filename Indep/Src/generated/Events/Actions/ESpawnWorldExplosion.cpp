/*
 * Creates an explosion at a given world position, tied to no model, if the growth values are
 * valid. Coordinates are remapped first: X 1, Y 2, Z 3 become (-2, 3, 1).
 */
#include "generated/Events/ESpawnWorldExplosion.hpp"

#include "generated/Events/Actions/ExplosionSpawn.hpp"

using namespace EventActions;

void ESpawnWorldExplosion::OnProcess() {
    if (!ExplosionGrowthValid(fSpeed, fRadius, fStartRadius))
        return;
    // Authored in the renderer's frame.
    UMath::Vector3 centre(-fPositionY, fPositionZ, fPositionX);
    ExplosionParams params(
        &centre, fSpeed, fRadius, fStartRadius, HMODEL{}, fEffectThis != 0, fDoesDamage != 0,
        ExplosionTargetsOf(fIncludePlayers != 0, fExcludeVehicles != 0, fExcludeSmackables != 0));
    CreateExplosion(params);
}
