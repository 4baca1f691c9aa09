/*
 * Creates an explosion at a model's origin or at one of its named parts, provided the model exists
 * and the growth values are valid.
 */
#include "generated/Events/ESpawnExplosion.hpp"

#include "generated/Events/Actions/ExplosionSpawn.hpp"
#include "generated/Events/Actions/WorldFrame.hpp"

using namespace EventActions;

void ESpawnExplosion::OnProcess() {
    IModel *model = FindModel(fhModel);
    if (!model || !ExplosionGrowthValid(fSpeed, fRadius, fStartRadius))
        return;
    UMath::Matrix4 m;
    model->GetTransform(m);
    UMath::Vector3 centre(m.v3.x, m.v3.y, m.v3.z);
    // A name of 0 means the origin; a name that matches no part cancels the explosion.
    if (fPosition.Value != 0) {
        const CollisionGeometry::Bounds *part = FindPartBounds(*model, UCrc32(fPosition));
        if (!part)
            return;
        // Part positions are in model space.
        centre = TransformPoint(m, part->GetPosition());
    }
    ExplosionParams params(
        &centre, fSpeed, fRadius, fStartRadius, fhModel, fEffectThis != 0, fDoesDamage != 0,
        ExplosionTargetsOf(fIncludePlayers != 0, fExcludeVehicles != 0, fExcludeSmackables != 0));
    CreateExplosion(params);
}
