/*
 * Runs the police cars' side of a chase: each Start method sets the lights, pursuit flag, target
 * or road influence it needs and then picks a goal by hashed name. The pursuit flag and the target
 * together decide what an update does; without both, the sight timers are only rearmed. The cop
 * car adds its physics mode, targeting, navigation and goal update around that shared step. Out of
 * pursuit, it also looks at the player vehicles.
 */
#include "AI/common/AIVehiclePursuit.hpp"

#include "AI/common/AIGoal.hpp"
#include "AI/common/AITarget.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"
#include "World/VehicleFX.hpp"

namespace {

// Goals are chosen by the hash of their name, so a misspelt name still compiles.
UCrc32 Goal(const char *name) {
    return UCrc32(stringhash32(name));
}

} // namespace

float AIVehiclePursuit::mStagger = 0.0f;

namespace {

// Each pursuit car thinks in the next of eight phases.
float TakeStagger() {
    // Returns the phase before advancing it: 0, 0.125 and so on to 0.875, then 0 again. Eighths
    // are exact in a float, so the wrap falls on exactly 1.
    const float s = AIVehiclePursuit::mStagger;
    AIVehiclePursuit::mStagger += 0.125f;
    if (AIVehiclePursuit::mStagger >= 1.0f)
        AIVehiclePursuit::mStagger = 0.0f;
    return s;
}

} // namespace

AIVehiclePursuit::AIVehiclePursuit(const BehaviorParams &bp)
    : AIVehicle(bp, 0.125f, TakeStagger(), Sim::TASK_FRAME_VARIABLE), IPursuitAI(bp.fowner),
      mInPursuit(false), mBreaker(false), mDamagedByPerp(false), mSirenState(SIREN_OFF), mInFormation(false),
      mInPosition(false), mWithinEngagementRadius(false), mInPositionOffset(UMath::Vector3::kZero),
      mInPositionGoal(), mTimeSinceTargetSeen(99.0f), mVisibiltyTestTimer(0.0f),
      mSupportGoal(UCrc32(stringhash32(nullptr))) {
    // This field belongs to the base class, so it cannot go in the initialiser list.
    mPursuitOffset = UMath::Vector3::kZero;
}

// The base resets first. The in-position goal, its offset and the support goal keep their values,
// so a caller that wants them gone must set them itself.
void AIVehiclePursuit::ResetInternals() {
    AIVehicle::ResetInternals();
    mInPursuit = false;
    mBreaker = false;
    mDamagedByPerp = false;
    mSirenState = SIREN_OFF;
    mInFormation = false;
    mInPosition = false;
    mWithinEngagementRadius = false;
    mPursuitOffset = UMath::Vector3::kZero;
    mTimeSinceTargetSeen = 99.0f;
    mVisibiltyTestTimer = 0.25f;
}

bool AIVehiclePursuit::IsChopper() const {
    return mVehicle && mVehicle->GetVehicleClass() == VehicleClass::CHOPPER;
}

void AIVehiclePursuit::PoliceLights(bool on) {
    if (!mVehicle)
        return;
    if (on)
        mVehicle->GlareOn(VehicleFX::LIGHT_COPS);
    else
        mVehicle->GlareOff(VehicleFX::LIGHT_COPS);
}

// The latch must take the old validity before it is cleared. A second call in a row therefore
// clears the latch as well.
void AIVehiclePursuit::ReleaseInfluence() {
    WRoadNavInfluence *n = GetNavInfluence();
    n->m_IsLatched = n->m_IsValid;
    n->m_IsValid = false;
    n->m_IsInfluencer = false;
}

void AIVehiclePursuit::StartPatrol() {
    SetInPursuit(false);
    if (AITarget *t = GetTarget())
        t->Clear();
    SetGoal(Goal("AIGoalPatrol"));
    ReleaseInfluence();
}

// The car counts as in pursuit but has no target, so Update runs no sight tests and PursuitRequest
// offers nothing.
void AIVehiclePursuit::StartRoadBlock() {
    PoliceLights(true);
    SetInPursuit(true);
    if (AITarget *t = GetTarget())
        t->Clear();
    SetGoal(Goal(IsChopper() ? "AIGoalHeliRoadBlock" : "AIGoalStaticRoadBlock"));
}

void AIVehiclePursuit::StartFlee() {
    PoliceLights(false);
    const UCrc32 goal = Goal(IsChopper() ? "AIGoalHeliExit" : "AIGoalFleePursuit");
    // A car already on this goal keeps it, so repeated calls do not restart the exit. The pursuit
    // flag is not touched here.
    if (GetGoalName() == goal)
        return;
    ClearGoal();
    SetGoal(goal);
}

// A given target wins over a simable. With neither, the car keeps the target it has and the
// pursuit still starts.
void AIVehiclePursuit::StartPursuit(AITarget *target, ISimable *simable) {
    PoliceLights(true);
    if (AITarget *t = GetTarget()) {
        if (target)
            t->Aquire(static_cast<const AITarget *>(target));
        else if (simable)
            t->Aquire(simable);
    }
    UpdateTargeting();
    SetInPursuit(true);
    // Helicopters leave here, before the road influence is set up.
    if (IsChopper()) {
        SetGoal(Goal("AIGoalHeliPursuit"));
        return;
    }
    SetGoal(Goal("AIGoalPursuit"));
    WRoadNavInfluence *n = GetNavInfluence();
    // An influence already at work keeps its own distance and offsets.
    if (n->m_IsValid && n->m_IsInfluencer)
        return;
    n->m_Distance = 70.0f;
    n->m_IsValid = true;
    n->m_LeftOffset = -2.0f;
    n->m_RightOffset = 2.0f;
    n->m_IsInfluencer = true;
}

// Goal and target stay as they are; StartPatrol is what replaces them.
void AIVehiclePursuit::EndPursuit() {
    SetInPursuit(false);
    PoliceLights(false);
    ReleaseInfluence();
}

AITarget *AIVehiclePursuit::GetPursuitTarget() {
    AITarget *t = GetTarget();
    return t && t->IsValid() ? t : nullptr;
}

// A zero key means that no support goal is set, and false tells the caller the current goal still
// stands.
bool AIVehiclePursuit::StartSupportGoal() {
    if (mSupportGoal == UCrc32(0u))
        return false;
    SetGoal(mSupportGoal);
    return true;
}

// Offers the target only while the car is not yet in pursuit, and only if that target is valid.
AITarget *AIVehiclePursuit::PursuitRequest() {
    return mInPursuit ? nullptr : GetPursuitTarget();
}

void AIVehiclePursuit::Update(float dT) {
    AIVehicle::Update(dT);
    UpdateSiren(dT);
    AITarget *t = GetTarget();
    if (!mInPursuit || !t || !t->IsValid()) {
        // The test timer is kept full, so the first update of a pursuit tests sight at once.
        mVisibiltyTestTimer = 0.25f;
        mTimeSinceTargetSeen = 0.25f;
        return;
    }
    mVisibiltyTestTimer += dT;
    mTimeSinceTargetSeen += dT;
    // Subtracting keeps the remainder, so the tests hold their average pace: an update of 0.125
    // from a full timer leaves 0.125. After a sighting the time since seen is negative until it
    // climbs back, so readers must accept values below 0.
    if (mVisibiltyTestTimer >= 0.25f) {
        mVisibiltyTestTimer -= 0.25f;
        // Seen: about 0 by the next test.
        if (CanSeeTarget(t))
            mTimeSinceTargetSeen = -0.25f;
    }
}

// The cop car.

AIVehicleCopCar::AIVehicleCopCar(const BehaviorParams &bp) : AIVehiclePursuit(bp), mPerpHiddenFromMe(false) {}

FASTMEM_CLASS_OPERATORS(AIVehicleCopCar)

Behavior *AIVehicleCopCar::Construct(const BehaviorParams &bp) {
    // The class's operator new is noexcept, so if it returns null the constructor is skipped and
    // the caller gets null.
    return new AIVehicleCopCar(bp);
}

// Sight fails only if the perpetrator is hidden from cars and this car's own flag is set. Any
// other outcome clears the flag, so even a mere look can change state. A null target counts as
// seen.
bool AIVehicleCopCar::CanSeeTarget(AITarget *target) {
    ISimable *s = target ? target->GetSimable() : nullptr;
    const IPerpetrator *perp = s ? s->QueryInterface<IPerpetrator>() : nullptr;
    if (perp && perp->IsHiddenFromCars() && mPerpHiddenFromMe)
        return false;
    mPerpHiddenFromMe = false;
    return true;
}

// True for a car in pursuit doing at least 50 mph with its target within 50 units and behind it.
// The target itself never counts as tethered.
bool AIVehicleCopCar::IsTetheredToTarget(UCOM::IUnknown *object) {
    const AITarget *t = GetTarget();
    if (!t || !t->IsValid())
        return false;
    const ISimable *s = t->GetSimable();
    if (s && object && static_cast<const UCOM::IUnknown *>(s) == object)
        return false;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!mInPursuit || !body || body->GetSpeedXZ() < 22.3515f || t->GetDistTo() > 50.0f)
        return false;
    UMath::Vector3 f;
    body->GetForwardVector(f);
    const UMath::Vector3 &d = t->GetDirTo();
    // The target is behind.
    return d.x * f.x + d.y * f.y + d.z * f.z < -0.2f;
}

void AIVehicleCopCar::Update(float dT) {
    if (mVehicle && mVehicle->IsOffWorld()) {
        if (!IsSimplePhysicsActive())
            EnableSimplePhysics();
    } else if (mVehicle && IsSimplePhysicsActive()) {
        if (const IRigidBody *body = GetIOwner()->GetRigidBody()) {
            UMath::Vector3 at = body->GetPosition();
            // The car is put back on the ground from 1.5 above its position, before full physics
            // takes over.
            at.y += 1.5f;
            UMath::Vector3 f;
            body->GetForwardVector(f);
            if (!mVehicle->SetVehicleOnGround(at, f, true))
                mVehicle->SetVehicleOnGround(at, f, true);
        }
        DisableSimplePhysics(false);
    }
    // The sight test comes first and so uses the target as it was before UpdateTargeting. The goal
    // runs after targeting and navigation and sees both fresh.
    AIVehiclePursuit::Update(dT);
    mLastSpawnTime += dT;
    UpdateReverseOverride(dT);
    UpdateTargeting();
    UpdateRoadNavInfo();
    if (AIGoal *goal = GetGoal())
        goal->Update(dT);
    WatchForPerps();
}

void AIVehicleCopCar::WatchForPerps() {
    if (mInPursuit)
        return;
    for (IVehicle *v : IVehicle::GetList(VEHICLE_PLAYERS))
        if (CheckForPursuit(v))
            break;
}

// The look uses a target of its own, so the car's real one is not disturbed.
bool AIVehicleCopCar::CheckForPursuit(IVehicle *vehicle) {
    ISimable *s = vehicle ? vehicle->GetSimable() : nullptr;
    if (!s || !s->QueryInterface<IPerpetrator>())
        return false;
    // A look only: whatever it sees, no pursuit starts from here.
    AITarget look(GetIOwner());
    look.Aquire(s);
    CanSeeTarget(&look);
    return false;
}
