/*
 * Retires a strip once contact ends and otherwise hands each touching body to a wheel-by-wheel box
 * test. The constructor and OnBehaviorChange cache the light body and set its flags;
 * OnTaskSimulate then reads that body's collision map. Bits set in the map lead to OnCollide,
 * while an empty or absent map leads to the owner being killed. The cached body may be null, so it
 * is checked before each use.
 */
#include "Physics/behaviors/SpikeStrip.hpp"

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "UMath/UVector3.hpp"

SpikeStrip::SpikeStrip(const BehaviorParams &bp)
    : Behavior(bp, 0), mBody(Behavior::GetOwner()->Find<ISimpleBody>()) {
    if (mBody)
        SetupBody();
}

void SpikeStrip::SetupBody() {
    mBody->ModifyFlags(kClearFlags, kSetFlags);
}

// A change of the rigid-body mechanic can leave the cached pointer stale, so the body is looked up
// again and given the flags anew.
void SpikeStrip::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() != BEHAVIOR_MECHANIC_RIGIDBODY.mHash32)
        return;
    mBody = Behavior::GetOwner()->Find<ISimpleBody>();
    if (mBody)
        SetupBody();
}

void SpikeStrip::OnTaskSimulate(float dT) {
    ISimable *owner = GetIOwner();
    IModel *model = owner ? owner->GetModel() : nullptr;
    const CollisionGeometry::Bounds *bounds = model ? model->GetCollisionGeometry() : nullptr;
    if (!mBody || !bounds)
        return;
    const SimCollisionMap *map = mBody->GetCollisionMap();
    if (!map || (map->fBitMap[0] | map->fBitMap[1] | map->fBitMap[2]) == 0) {
        // Nothing touches it: back to a placed model with its trigger.
        if (ITriggerableModel *trigger = model->QueryInterface<ITriggerableModel>()) {
            UMath::Matrix4 at;
            owner->GetTransform(at);
            trigger->PlaceTrigger(at, true);
        }
        owner->Kill();
        return;
    }
    UMath::Matrix4 m;
    model->GetTransform(m);
    // The bounds hold thousandths of the unit used here: a stored 1500 becomes 1.5.
    const UMath::Vector3 half(bounds->fHalfDimensions[0] * 0.001f, bounds->fHalfDimensions[1] * 0.001f,
                              bounds->fHalfDimensions[2] * 0.001f);
    const Dynamics::Collision::Geometry strip(m, UMath::Vector3(m.v3.x, m.v3.y, m.v3.z), half,
                                              Sim::Collision::SHAPE_BOX, UMath::Vector3::kZero);
    // The map is a bit set over 160 body indices, 64 to a word: index 70 is bit 6 of word 1.
    for (int i = 0; i < 160; ++i) {
        if (!(map->fBitMap[i / 64] & (uint64_t{1} << (i % 64))))
            continue;
        if (IRigidBody *body = SimCollisionMap::GetOrderedBody(i))
            OnCollide(strip, body, dT);
    }
}

void SpikeStrip::OnCollide(const Dynamics::Collision::Geometry &strip, IRigidBody *body, float dT) {
    ISimable *car = body ? body->GetOwner() : nullptr;
    ISpikeable *tyres = car ? car->QueryInterface<ISpikeable>() : nullptr;
    IChassis *chassis = car ? car->QueryInterface<IChassis>() : nullptr;
    if (!tyres || !chassis)
        return;
    UMath::Matrix4 m;
    body->GetMatrix4(m);
    const UMath::Vector3 moved = UVector3(body->GetLinearVelocity()) * dT;
    for (int w = 0; w < chassis->GetNumWheels(); ++w) {
        const unsigned int i = static_cast<unsigned int>(w);
        // A wheel off the ground is passed over, and so is a tyre that already reports damage, so
        // Puncture is called only for undamaged ones.
        if (!chassis->IsWheelOnGround(i) || tyres->GetTireDamage(i) != TIRE_DAMAGE_NONE)
            continue;
        const float r = chassis->GetWheelRadius(i);
        const Dynamics::Collision::Geometry tyre(
            m, chassis->GetWheelCenterPos(i), UMath::Vector3(0.15f, r, r), Sim::Collision::SHAPE_BOX, moved);
        // The second box doubles as the output of the test, so each wheel works on fresh copies
        // and the caller's strip stays unchanged.
        Dynamics::Collision::Geometry a = strip, b = tyre;
        if (Dynamics::Collision::Geometry::FindIntersection(&a, &b, &b))
            tyres->Puncture(i);
    }
}
