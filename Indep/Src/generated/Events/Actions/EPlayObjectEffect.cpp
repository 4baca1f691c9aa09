/*
 * Plays an effect at a model's origin or at one of its named parts. With an ID the model's own
 * PlayEffect() handles it; without one it is fired directly. Hidden models are skipped unless the
 * event allows them.
 */
#include "generated/Events/EPlayObjectEffect.hpp"

#include "AttribSys/AttribSys.hpp"
#include "generated/Events/Actions/WorldFrame.hpp"
#include "Sim/common/SimEffect.hpp"

using namespace EventActions;

void EPlayObjectEffect::OnProcess() {
    if (fEffect.Value == 0)
        return;
    const Attrib::Collection *effect =
        Attrib::FindCollection(EventSys::Hash32("effects").Value, fEffect.Value);
    if (!effect)
        return;
    IModel *model = FindModel(fhModel);
    if (!model || (!fAllowHiddenSpawn && model->IsHidden()))
        return;
    // Clamped to 0 to 1, so 1.7 gives 1 and -0.2 gives 0; the result scales the effect's
    // direction.
    float k = fIntensity < 1.0f ? fIntensity : 1.0f;
    k = k > 0.0f ? k : 0.0f;
    UMath::Matrix4 m;
    model->GetTransform(m);
    UMath::Vector3 position(m.v3.x, m.v3.y, m.v3.z);
    UMath::Vector3 direction(0.0f, k, 0.0f);
    if (fPosition.Value != 0) {
        // Part bounds are in the model's frame, so the position and Y axis are both carried
        // through the model's matrix. An unknown part drops the effect instead of playing it at
        // the origin.
        const CollisionGeometry::Bounds *part = FindPartBounds(*model, UCrc32(fPosition));
        if (!part)
            return;
        position = TransformPoint(m, part->GetPosition());
        UMath::Vector3 y;
        UMath::ExtractYAxis(part->GetOrientation(), y);
        UMath::Vector3 d = TransformVector(m, y);
        direction = UMath::Vector3(d.x * k, d.y * k, d.z * k);
    }
    if (fID.Value != 0) {
        if (fTracking) {
            // A tracking effect is kept in the model's own frame.
            UMath::Matrix4 inverse = m;
            // Needed without a part too, since position and direction are in world space at this
            // point.
            UMath::OrthoInverse(inverse);
            position = TransformPoint(inverse, position);
            direction = TransformVector(inverse, direction);
        }
        model->PlayEffect(UCrc32(fID), effect, position, direction, fTracking != 0);
        return;
    }
    Sim::Effect::Fire(effect, position, direction, model->GetWorldID(), model->GetAttributes(), nullptr, 0);
}
