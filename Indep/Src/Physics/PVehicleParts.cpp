// The car's parts (hidden, shown, broken off as props), its reaction to an
// explosion and the live data it gives its event sequencer.

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UMath/UVector3.hpp"
#include "eventsys/EventData.hpp"

namespace {

constexpr uint32_t kExplosionStimulus = 0xAB556D39u;       // "EXPLOSION"
constexpr uint32_t kExplosionDamageStimulus = 0xFFCD8A63u; // "EXPLOSION_DAMAGE"
// The push aims at this many m/s per unit of expansion speed per kg.
constexpr float kExplosionPush = 800.0f;

// The caller picks w: GetDynamicData uses 0 for position and direction, and 1 for the two
// velocities.
UMath::Vector4 W(const UMath::Vector3 &v, float w) {
    return UMath::Vector4(v.x, v.y, v.z, w);
}

} // namespace

// The car's model: the one its draw behaviour renders.
static IModel *CarModel(const IRenderable *renderable) {
    // The model is looked up by handle at each call and never kept, so a car without a draw
    // behaviour, or a handle that finds nothing, gives null.
    return renderable ? FindModel(renderable->GetModelHandle()) : nullptr;
}

void PVehicle::HidePart(UCrc32 part) {
    IModel *model = CarModel(mRenderable);
    if (model && model->IsPartVisible(part))
        model->HidePart(part);
}

void PVehicle::ResetPart(UCrc32 part) {
    if (IModel *model = CarModel(mRenderable))
        model->ShowPart(part);
}

// The new piece belongs to this method until a prop has been made from it, so the two failures
// after SpawnModel release it. A part that is already hidden spawns nothing, which keeps a lost
// part from breaking off again.
ISimable *PVehicle::SpawnPart(UCrc32 part, UCrc32 collisionName, UCrc32 attributeName) {
    IModel *model = CarModel(mRenderable);
    if (!model || !model->IsPartVisible(part))
        return nullptr;
    IModel *piece = model->SpawnModel(part, collisionName, attributeName);
    if (!piece)
        return nullptr;
    const CollisionGeometry::Bounds *bounds = piece->GetCollisionGeometry();
    if (!bounds) {
        piece->ReleaseModel();
        return nullptr;
    }
    // The piece's bounds give its pose within the car, and the car's transform carries that into
    // the world. With no rotation, bounds at (0, 0, 2) on a car at (10, 0, 5) put the prop at (10,
    // 0, 7).
    UMath::Matrix4 outer, inner, placement;
    model->GetTransform(outer);
    UMath::QuaternionToMatrix4(bounds->GetOrientation(), inner);
    const UMath::Vector3 at = bounds->GetPosition();
    inner.v3 = UMath::Vector4(at.x, at.y, at.z, 1.0f);
    UMath::Mult(inner, outer, placement);
    SmackableParams params(placement, false, piece, false, true);
    ISimable *prop = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
        UCrc32(stringhash32("Smackable")), params);
    if (!prop) {
        piece->ReleaseModel();
        return nullptr;
    }
    const IRigidBody *car = GetRigidBody();
    // The prop starts with the car's own motion; otherwise it would begin at rest and a moving car
    // would leave it behind at once. Either object may lack a body, and then the velocities are
    // left alone.
    if (IRigidBody *body = prop->GetRigidBody(); body && car) {
        body->SetLinearVelocity(UVector3(car->GetLinearVelocity()) * 1.0f);
        body->SetAngularVelocity(UVector3(car->GetAngularVelocity()) * 1.0f);
    }
    return prop;
}

// Returns false only when the explosion does not aim at this car; a player's car needs both target
// flags. True means that the explosion was handled, even if no force was applied.
bool PVehicle::OnExplosion(const UMath::Vector3 &normal, const UMath::Vector3 &point, float dT,
                           IExplosion *explosion) {
    const unsigned int targets = explosion->GetTargets();
    if ((targets & EXPLOSION_TARGET_VEHICLES) == 0)
        return false;
    if (IsPlayer() && (targets & EXPLOSION_TARGET_PLAYERS) == 0)
        return false;
    // The explosion's cause is told of this car only while the car has no causality of its own, so
    // an earlier cause is not displaced.
    if (GetCausality() == HCAUSE{})
        if (ICause *cause = FindCause(explosion->GetCausality()))
            cause->OnCausedExplosion(explosion, this);
    if (IRigidBody *body = GetRigidBody()) {
        const float mass = body->GetMass();
        // Both values are divisors below, so a massless body or an empty step gets no push.
        if (mass > 0.0f && dT > 0.0f) {
            // The heavier the car, the lower the speed aimed at: expansion speed 10 on 1600 kg
            // gives 10 * 800 / 1600 = 5 m/s.
            const float target = explosion->GetExpansionSpeed() * kExplosionPush / mass;
            UMath::Vector3 v;
            body->GetPointVelocity(point, v);
            const float d = UVector3(normal).Dot(v);
            // The force supplies just the missing speed along the normal within one step. With
            // target 5, a point already at 2, 1600 kg and dT 0.02 it is 3 * 1600 / 0.02 = 240000.
            // A point at or above the target gets nothing, so repeated calls do not keep adding
            // speed.
            if (d < target)
                body->ResolveForce(UVector3(normal) * ((target - d) * mass / dT), point);
        }
    }
    if (mSequencer) {
        const float t = Sim::GetTime();
        mSequencer->ProcessStimulus(kExplosionStimulus, t, nullptr, EventSequencer::QUEUE_ALLOW);
        if (explosion->HasDamage())
            mSequencer->ProcessStimulus(kExplosionDamageStimulus, t, nullptr, EventSequencer::QUEUE_ALLOW);
    }
    return true;
}

bool PVehicle::GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *data) {
    // A dirty car gives no data and leaves the record untouched. For a car lacking a body or a
    // draw behaviour the matching fields keep what the caller put there, although the result is
    // still true.
    if (IsDirty())
        return false;
    data->fhSimable = ISimable::GetInstanceHandle();
    data->fWorldID = GetWorldID();
    if (const IRigidBody *body = GetRigidBody()) {
        UMath::Vector3 forward;
        body->GetForwardVector(forward);
        data->fPosition = W(body->GetPosition(), 0.0f);
        data->fVector = W(forward, 0.0f);
        data->fVelocity = W(body->GetLinearVelocity(), 1.0f);
        data->fAngularVelocity = W(body->GetAngularVelocity(), 1.0f);
    }
    if (mRenderable)
        data->fhModel = mRenderable->GetModelHandle();
    return true;
}
