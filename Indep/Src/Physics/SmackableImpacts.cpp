// What a breakable prop makes of collisions and explosions: stimuli for its
// model's event sequencer, and a push away from a blast.

#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/Explosion.hpp"
#include "Sim/common/Sim.hpp"
#include "UMath/UVector3.hpp"
#include "World/DamageZone.hpp"
#include "eventsys/EventData.hpp"

namespace {

// Sequencer systems and stimuli of props (event-system name hashes).
constexpr uint32_t kObjectCollision = 0xD59062C8u;  // "OBJECT_COLLISION"
constexpr uint32_t kPlayerCollision = 0x2F698829u;  // "PLAYER_COLLISION"
constexpr uint32_t kVehicleCollision = 0x80B88C1Du; // "VEHICLE_COLLISION"
constexpr uint32_t kWorldCollision = 0x7EBE81C0u;   // "WORLD_COLLISION"
constexpr uint32_t kGroundCollision = 0x2BF74E61u;  // "GROUND_COLLISION"
constexpr uint32_t kExplosion = 0xAB556D39u;        // "EXPLOSION"
constexpr uint32_t kExplosionDamage = 0xFFCD8A63u;  // "EXPLOSION_DAMAGE"

// An impact of this acceleration or speed fires every level.
constexpr float kImpactScale = 44.703f;
constexpr int kImpactLevels = 6;

} // namespace

// Works out which side of the contact this prop is and hands OnImpact that side's own impulse plus
// the other party's simable. If neither handle matches, the position is still updated but no
// stimulus follows.
void Smackable::OnCollision(const Sim::Collision::Info &cinfo) {
    if (!GetEventSequencer())
        return;
    const float speed = UVector3(cinfo.closingVel).Magnitude();
    if (speed < 1.0f)
        return;
    // Stored before OnImpact runs, because GetDynamicData hands this point to the sequencer that
    // OnImpact is about to stimulate.
    mLastCollisionPosition = UMath::Vector4(cinfo.position.x, cinfo.position.y, cinfo.position.z, 1.0f);
    const HSIMABLE self = ISimable::GetInstanceHandle();
    if (cinfo.objA == self) {
        mLastImpactSpeed = cinfo.objAVel;
        OnImpact(cinfo.impulseA, speed, cinfo.Type(), FindSimable(cinfo.objB));
    } else if (cinfo.objB == self) {
        mLastImpactSpeed = cinfo.objBVel;
        OnImpact(cinfo.impulseB, speed, cinfo.Type(), FindSimable(cinfo.objA));
    }
}

void Smackable::OnImpact(float acceleration, float speed, Sim::Collision::CollisionType type,
                         ISimable *other) {
    if (!GetEventSequencer())
        return;
    switch (type) {
    // One hit can feed three systems with the same value: a vehicle that counts as the player
    // fires the object, player and vehicle stimuli in turn. Without a simable on the other side
    // nothing fires.
    case Sim::Collision::OBJECT: {
        if (!other)
            return;
        const float value = ImpactValue(acceleration, speed, type);
        DoImpactStimulus(kObjectCollision, value);
        if (other->IsPlayer())
            DoImpactStimulus(kPlayerCollision, value);
        if (other->GetSimableType() == SIMABLE_VEHICLE)
            DoImpactStimulus(kVehicleCollision, value);
        return;
    }
    case Sim::Collision::WORLD:
        DoImpactStimulus(kWorldCollision, ImpactValue(acceleration, speed, type));
        return;
    case Sim::Collision::GROUND:
        DoImpactStimulus(kGroundCollision, ImpactValue(acceleration, speed, type));
        return;
    default:
        return;
    }
}

// Gives 1 to 7 levels, since the cast truncates and one is added: 0 or less gives 1, 0.5 gives 3 +
// 1 = 4, and 1.0 or more gives 7.
int Smackable::ImpactLevels(float value) {
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<int>(clamped * static_cast<float>(kImpactLevels)) + 1;
}

// Objects are judged by acceleration, world and ground by closing speed, with a much steeper scale
// for ground. A speed of 5 gives 0.5 on ground, so 4 levels, but about 0.11 against the world, so
// 1 level.
float Smackable::ImpactValue(float acceleration, float speed, Sim::Collision::CollisionType type) {
    switch (type) {
    case Sim::Collision::OBJECT:
        return acceleration / kImpactScale;
    case Sim::Collision::WORLD:
        return speed / kImpactScale;
    case Sim::Collision::GROUND:
        return speed * 0.1f;
    default:
        return 0.0f;
    }
}

void Smackable::DoImpactStimulus(unsigned int system, float value) {
    const float t = Sim::GetTime();
    EventSequencer::IEngine *sequencer = GetEventSequencer();
    EventSequencer::System *target = sequencer ? sequencer->FindSystem(system) : nullptr;
    if (!target)
        return;
    // Levels are sent from the lowest up, so a hard hit also sends everything a soft one does.
    const int levels = ImpactLevels(value);
    for (int level = 0; level < levels; ++level)
        target->ProcessStimulus(DamageZone::GetImpactStimulus(static_cast<unsigned int>(level)), t, this,
                                EventSequencer::QUEUE_ALLOW);
}

// Returns false when the explosion does not target smackables or the prop's effect is not above
// zero; otherwise true, even with no body to push or sequencer to tell.
bool Smackable::OnExplosion(const UMath::Vector3 &normal, const UMath::Vector3 &point, float dT,
                            IExplosion *explosion) {
    const float effect = mAttributes.ExplosionEffect();
    if ((explosion->GetTargets() & EXPLOSION_TARGET_SMACKABLES) == 0 || !(effect > 0.0f))
        return false;
    const float target = explosion->GetExpansionSpeed() * effect;
    if (IRigidBody *body = GetRigidBody()) {
        UMath::Vector3 v;
        body->GetPointVelocity(point, v);
        // Only the shortfall in speed along the normal is made up, so a point already moving that
        // fast gets no further push. With a target of 20, a current 5, mass 100 and dT 0.05 the
        // force is 15 * 100 / 0.05 = 30000. The dT test keeps the division valid.
        const float d = UVector3(v).Dot(normal);
        if (d < target && dT > 0.0f)
            body->ResolveForce(UVector3(normal) * ((target - d) * body->GetMass() / dT), point);
    }
    if (EventSequencer::IEngine *sequencer = GetEventSequencer()) {
        const float t = Sim::GetTime();
        sequencer->ProcessStimulus(kExplosion, t, nullptr, EventSequencer::QUEUE_ALLOW);
        if (explosion->HasDamage())
            sequencer->ProcessStimulus(kExplosionDamage, t, nullptr, EventSequencer::QUEUE_ALLOW);
    }
    // The explosion's cause is told about this prop only while the prop has no cause of its own.
    if (GetCausality() == HCAUSE{})
        if (ICause *cause = FindCause(explosion->GetCausality()))
            cause->OnCausedExplosion(explosion, this);
    return true;
}

bool Smackable::GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *data) {
    data->fPosition = mLastCollisionPosition;
    return true;
}
