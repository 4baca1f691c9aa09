/*
 * Actions that take over a car when normal driving can't go on: stunned, wrecked, stuck, stopping
 * short, in the air or parked as a road block. CanBeAttempted decides when one may start, and for
 * some of them it also keeps timers from call to call, so it has to be called regularly. While one
 * runs, Update either writes the input controls directly or sets a drive speed and target and
 * calls DoDriving. Each caches the input interface and fetches it again when the AI mechanic
 * changes.
 */
#include "AI/actions/AIActionRecovery.hpp"

#include <cmath>

#include "AI/common/AIVehicle.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/AttribSys/collisionreactions.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/Sim.hpp"

namespace {

IInput *FindInput(const IVehicleAI *ai) {
    return ai ? ai->QueryInterface<IInput>() : nullptr;
}

// Expects a non-null input, so callers test first. NOS is not among the four controls, so an
// action that must rule it out clears it separately.
void Controls(IInput *in, float gas, float brake, float steering, float handBrake) {
    in->SetControlGas(gas);
    in->SetControlBrake(brake);
    in->SetControlSteering(steering);
    in->SetControlHandBrake(handBrake);
}

} // namespace

AIActionStunned::AIActionStunned(AIActionParams *params) : AIAction(params, 1.0f), mIInput(FindInput(mAI)) {}

void AIActionStunned::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = FindInput(mAI);
}

bool AIActionStunned::CanBeAttempted(float) {
    const IVehicleAI *ai = mVehicle ? mVehicle->GetAIVehiclePtr() : nullptr;
    return ai && ai->GetStunTime() > 0.0f;
}

// Gives the body the same stunned reactions for both driver classes, so the effect doesn't depend
// on whether a human or a racer drives. They stay until FinishAction resets them.
void AIActionStunned::BeginAction(float) {
    IRBVehicle *body = GetOwner() ? GetOwner()->QueryInterface<IRBVehicle>() : nullptr;
    if (!body)
        return;
    const Attrib::Gen::collisionreactions reactions(Attrib::FindCollection(
        Attrib::Gen::collisionreactions::ClassKey(), Attrib::StringToKey("stunned_racer")));
    body->SetReactions(DRIVER_RACER, reactions);
    body->SetReactions(DRIVER_HUMAN, reactions);
}

void AIActionStunned::FinishAction(float) {
    if (IVehicleAI *ai = mVehicle ? mVehicle->GetAIVehiclePtr() : nullptr)
        ai->ResetVehicleCollisionReactions();
}

// Counts the stun down itself, and CanBeAttempted reads the same value. The last step may take it
// slightly below zero, which still reads as over.
void AIActionStunned::Update(float dt) {
    IVehicleAI *ai = mVehicle ? mVehicle->GetAIVehiclePtr() : nullptr;
    if (!ai)
        return;
    const float left = ai->GetStunTime() - dt;
    ai->SetStunTime(left);
    // A car with more than 600 of stun left that has been out of view for over 5 is taken out of
    // the simulation.
    if (left > 600.0f && mVehicle->GetOffscreenTime() > 5.0f)
        mVehicle->Deactivate();
    if (!mIInput)
        return;
    mIInput->SetControlGas(0.0f);
    // Under simple physics the car is braked and its drive speed set to zero; otherwise it rolls
    // on without gas, and the steering is left as it was.
    if (ai->IsSimplePhysicsActive()) {
        ai->SetDriveSpeed(0.0f);
        mIInput->SetControlBrake(1.0f);
    }
    mIInput->SetControlHandBrake(0.0f);
}

AIActionTooDamaged::AIActionTooDamaged(AIActionParams *params)
    : AIAction(params, 1.0f), mIInput(FindInput(mAI)) {}

void AIActionTooDamaged::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = FindInput(mAI);
}

bool AIActionTooDamaged::CanBeAttempted(float) {
    return mVehicle && mIInput && mVehicle->IsDestroyed();
}

// A wrecked car can't go on chasing or fleeing, so its pursuit is ended once, at the start, before
// Update lets go of the controls.
void AIActionTooDamaged::BeginAction(float) {
    if (IPursuitAI *p = GetOwner() ? GetOwner()->QueryInterface<IPursuitAI>() : nullptr)
        p->EndPursuit();
}

// Everything is released first, then a quarter brake is added back while the wreck still slides at
// 2.5 or more over the ground and isn't in shock. Below that speed it rolls out freely.
void AIActionTooDamaged::Update(float) {
    if (!mIInput)
        return;
    Controls(mIInput, 0.0f, 0.0f, 0.0f, 0.0f);
    const IRigidBody *rb = GetOwner() ? GetOwner()->GetRigidBody() : nullptr;
    if (mVehicle && !mVehicle->InShock() && rb && rb->GetSpeedXZ() >= 2.5f)
        mIInput->SetControlBrake(0.25f);
}

// Registers for the owner's collisions for as long as the object lives, because CanBeAttempted
// needs them before the action ever starts. The destructor must remove the listener, or it would
// be called on a deleted object.
AIActionGetUnstuck::AIActionGetUnstuck(AIActionParams *params)
    : AIAction(params, 1.0f), mStuckPos(0.0f, 0.0f, 0.0f), mStuckTimer(0.0f), mDrivingBackwardsTimer(0.0f),
      mCollisionJustHappened(false), mTurnRight(false), mLastCollisionTime(0.0f), mIInput(FindInput(mAI)) {
    if (GetOwner())
        Sim::Collision::AddListener(this, GetOwner()->GetOwnerHandle(), "AIActionGetUnstuck");
}

AIActionGetUnstuck::~AIActionGetUnstuck() {
    Sim::Collision::RemoveListener(this);
}

void AIActionGetUnstuck::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = FindInput(mAI);
}

// Leaves only a flag; the next CanBeAttempted that gets past its first checks turns it into a
// time, so the recorded moment is that of the check.
void AIActionGetUnstuck::OnCollision(const Sim::Collision::Info &) {
    mCollisionJustHappened = true;
}

// Collects evidence over many calls: it notes a starting position, lets a timer run while the car
// tries to drive, then judges after 1.5 seconds. An active reverse override blocks it, so a
// recovery in progress can't start another.
bool AIActionGetUnstuck::CanBeAttempted(float dt) {
    if (!mVehicle || !mAI || !mIInput || mAI->GetReverseOverride())
        return false;
    if (mCollisionJustHappened) {
        mLastCollisionTime = Sim::GetTime();
        mCollisionJustHappened = false;
    }
    if (GRaceStatus::Exists()) {
        const GRaceStatus &status = GRaceStatus::Get();
        const GRacerInfo *racer = const_cast<GRaceStatus &>(status).GetRacerInfo(GetOwner());
        if (racer) {
            // In a race only a racing car may recover, or a spectating one in a grip race that has
            // crossed the finish. A racer who did not finish is always refused.
            if (racer->GetState() == GRacerInfo::kState_Spectate) {
                const GRaceParameters *parms = status.GetRaceParameters();
                const bool grip =
                    parms && GRaceParameters::GetRaceMode(parms->GetRaceType()) == GRace::kRaceMode_Grip;
                if (!grip || !racer->IsFinishReason(GRacerInfo::kReason_CrossedFinish))
                    return false;
            } else if (racer->GetState() != GRacerInfo::kState_Racing) {
                return false;
            }
            if (racer->IsFinishReason(GRacerInfo::kReason_DidNotFinish))
                return false;
        }
    }
    const UMath::Vector3 position = GetOwner()->GetPosition();
    const IRigidBody *rb = GetOwner()->GetRigidBody();
    if (!rb)
        return false;
    const UMath::Vector3 &vel = rb->GetLinearVelocity();
    UMath::Vector3 fwd;
    rb->GetForwardVector(fwd);
    const bool backwards = vel.x * fwd.x + vel.y * fwd.y + vel.z * fwd.z < 0.0f;
    const float speed = rb->GetSpeed();
    // A car that isn't asking for at least half gas is not trying to move, so it isn't stuck,
    // unless it is rolling backwards faster than 5. Zeroing one timer is enough to make the next
    // call start over.
    if (mIInput->GetControlGas() < 0.5f && !(backwards && speed > 5.0f)) {
        mStuckTimer = 0.0f;
        return false;
    }
    // Starts a new measurement: the position is stored and both timers begin at dt, not 0, since 0
    // means no measurement is running.
    if (mVehicle->IsStaging() || mStuckTimer <= 0.0f || mDrivingBackwardsTimer <= 0.0f) {
        mStuckPos = position;
        mStuckTimer = dt;
        mDrivingBackwardsTimer = dt;
        return false;
    }
    // Only one timer advances per call, depending on the direction of travel, and either one
    // reaching 1.5 leads to the judgement.
    if (backwards)
        mDrivingBackwardsTimer += dt;
    else
        mStuckTimer += dt;
    if (mStuckTimer < 1.5f && mDrivingBackwardsTimer < 1.5f)
        return false;
    // Cleared before the verdict, so a car found not stuck starts a new measurement on the next
    // call.
    mStuckTimer = 0.0f;
    const float dx = position.x - mStuckPos.x, dy = position.y - mStuckPos.y, dz = position.z - mStuckPos.z;
    const bool moved = dx * dx + dy * dy + dz * dz >= 2.0f * 2.0f;
    // Forward driving counts as stuck only if the car is less than 2 units from the stored
    // position and a collision was noted in the last 0.2 seconds, as when it keeps pushing at a
    // wall. Travelling backwards needs neither.
    const bool stuck = (Sim::GetTime() - mLastCollisionTime < 0.2f && !moved) || backwards;
    if (!stuck)
        return false;
    mAI->SetReverseOverride(1.5f);
    mStuckTimer = 0.0f;
    mDrivingBackwardsTimer = 0.0f;
    const driveline::gate_vector<78> *gates = mAI->GetGateVector();
    if (gates && !gates->empty()) {
        const driveline::math::vector_2<float> c = (*gates)[0].get_cross();
        UMath::Vector3 right;
        rb->GetRightVector(right);
        // A positive dot product with the car's right vector means that the first gate lies to the
        // right. Gate points are flat, so their y is compared with world z. Without gates a random
        // side is picked.
        mTurnRight = (c.x - position.x) * right.x + (c.y - position.z) * right.z > 0.0f;
    } else {
        mTurnRight = bRandom(1.0f) > 0.5f;
    }
    mAI->ResetDriveToNav(SELECT_CENTER_LANE);
    return true;
}

// The action lasts as long as the reverse override set in CanBeAttempted, and also ends if the AI
// is gone.
bool AIActionGetUnstuck::IsFinished() {
    return !mAI || !mAI->GetReverseOverride();
}

void AIActionGetUnstuck::Update(float) {
    if (!mAI)
        return;
    mAI->SetDriveSpeed(3.0f);
    UMath::Vector3 right(1.0f, 0.0f, 0.0f);
    if (const IRigidBody *rb = GetOwner() ? GetOwner()->GetRigidBody() : nullptr)
        rb->GetRightVector(right);
    right.y = 0.0f;
    if (mTurnRight)
        right = UMath::Vector3(-right.x, 0.0f, -right.z);
    mAI->SetDriveTarget(right);
    mAI->DoDriving(IVehicleAI::DF_ALL);
}

// Moves the navigator from the centre lane chosen for the recovery back to a valid lane for normal
// driving.
void AIActionGetUnstuck::FinishAction(float) {
    if (mAI && mAI->GetDriveToNav())
        mAI->ResetDriveToNav(SELECT_VALID_LANE);
}

// The start position is taken at construction, so the stopping distance in Update counts from
// there. Only cars without a pursuit interface follow the road here, so only their navigator is
// switched to direction mode.
AIActionStopShort::AIActionStopShort(AIActionParams *params)
    : AIAction(params, 0.0f), mStartPos(0.0f, 0.0f, 0.0f), mIInput(FindInput(mAI)),
      mPursuitAI(mAI ? mAI->QueryInterface<IPursuitAI>() : nullptr) {
    if (GetOwner())
        mStartPos = GetOwner()->GetPosition();
    if (!mPursuitAI && mAI)
        if (WRoadNav *nav = mAI->GetDriveToNav())
            nav->SetNavType(WRoadNav::kTypeDirection);
}

void AIActionStopShort::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32) {
        mIInput = FindInput(mAI);
        mPursuitAI = mAI ? mAI->QueryInterface<IPursuitAI>() : nullptr;
    }
}

// Ends once the pursuit AI no longer has a breaker. A car without a pursuit interface never
// reports finished.
bool AIActionStopShort::IsFinished() {
    return mPursuitAI && !mPursuitAI->GetBreaker();
}

// Pursuit cars get full brake and handbrake at once. Others hold their speed until 20 units from
// the start position and then aim for zero: at speed 30, a car 15 away keeps 30 and one 21 away
// gets 0. A standing car gets no further commands.
void AIActionStopShort::Update(float) {
    if (mPursuitAI) {
        if (mIInput) {
            Controls(mIInput, 0.0f, 1.0f, 0.0f, 1.0f);
            mIInput->SetControlNOS(false);
        }
        return;
    }
    if (!mVehicle || !mAI)
        return;
    const float speed = mVehicle->GetSpeed();
    if (!(speed > 0.0f))
        return;
    const UMath::Vector3 &p = mVehicle->GetPosition();
    const float dx = p.x - mStartPos.x, dy = p.y - mStartPos.y, dz = p.z - mStartPos.z;
    const float desired = dx * dx + dy * dy + dz * dz < 20.0f * 20.0f ? speed : 0.0f;
    WRoadNav *nav = mAI->GetDriveToNav();
    if (nav)
        nav->UpdateOccludedPosition(true, false);
    mAI->SetDriveSpeed(desired);
    if (nav)
        mAI->SetDriveTarget(nav->GetPosition());
    mAI->DoDriving(IVehicleAI::DF_ALL);
}

AIActionAirborne::AIActionAirborne(AIActionParams *params)
    : AIAction(params, 0.0f), mISuspension(GetOwner() ? GetOwner()->QueryInterface<IChassis>() : nullptr),
      mIInput(FindInput(mAI)),
      mRBComplex(GetOwner() ? GetOwner()->QueryInterface<ICollisionBody>() : nullptr), mIsAirborne(false),
      mAirborneTimer(0.0f) {}

void AIActionAirborne::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = FindInput(mAI);
    else if (mechanic.GetValue() == BEHAVIOR_MECHANIC_SUSPENSION.mHash32)
        mISuspension = GetOwner() ? GetOwner()->QueryInterface<IChassis>() : nullptr;
    else if (mechanic.GetValue() == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32)
        mRBComplex = GetOwner() ? GetOwner()->QueryInterface<ICollisionBody>() : nullptr;
}

// Adds dt only if the previous call found no wheel on the ground, so the time counted lags by one
// call. More than 1.5 in total is needed before the action starts, and a body that isn't modeling
// is refused.
bool AIActionAirborne::CanBeAttempted(float dt) {
    if (!mISuspension || !mIInput || !mRBComplex || !mRBComplex->IsModeling())
        return false;
    if (mIsAirborne) {
        // Summed over every jump since the action was made: never reset, on purpose.
        mAirborneTimer += dt;
        if (mAirborneTimer > 1.5f)
            return true;
    }
    mIsAirborne = mISuspension->GetNumWheelsOnGround() == 0;
    return false;
}

// Lets go of all controls in the air. The wheel check is repeated here because CanBeAttempted
// returns before its own check when it accepts, and the flag would otherwise stay set after
// landing.
void AIActionAirborne::Update(float) {
    if (mIInput)
        Controls(mIInput, 0.0f, 0.0f, 0.0f, 0.0f);
    if (mISuspension)
        mIsAirborne = mISuspension->GetNumWheelsOnGround() == 0;
}

AIActionStaticRoadBlock::AIActionStaticRoadBlock(AIActionParams *params)
    : AIAction(params, 1.0f), mIVehicle(mAI ? mAI->QueryInterface<IVehicle>() : nullptr),
      mIInput(FindInput(mAI)) {}

void AIActionStaticRoadBlock::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = FindInput(mAI);
}

// Holds the car on full brake with the handbrake off, and writes this on every update so that no
// other control value lasts.
void AIActionStaticRoadBlock::Update(float) {
    if (!mIInput)
        return;
    Controls(mIInput, 0.0f, 1.0f, 0.0f, 0.0f);
    mIInput->SetControlNOS(false);
}
