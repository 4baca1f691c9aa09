// A car's per-tick work: the task dispatch, its own simulation step before
// its behaviours', the light task and the dynamometer switch.

#include <cstring>

#include "Animation/NIS.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Nokra/bMatrix.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IEffects.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "generated/Events/EPlayerAirborne.hpp"

namespace {

// The pedal must be pressed beyond 0.8 to count as braking for the lights.
constexpr float kBrakePedal = 0.8f;
// Time in seconds for which a car without a player must brake before its lights come on.
constexpr float kBrakeHold = 0.05f;

UCrc32 DynoMechanic() {
    return UCrc32(stringhash32("BEHAVIOR_MECHANIC_DYNOMETER"));
}

} // namespace

// The driver aid switches are polled at each call, whichever task fired. The car handles its light
// and attachment tasks itself; the rest go to the base class.
bool PVehicle::OnTask(HSIMTASK task, float dT) {
    PollDriverAidSwitches();
    if (task == mTaskFX) {
        OnTaskFX(dT);
        return true;
    }
    if (task == mAttachmentSystemUpdate) {
        if (mAttachmentSystem) {
            UMath::Matrix4 m;
            GetTransform(m);
            bMatrix4 transform;
            // Copies raw bytes between two matrix types, which works only as long as both have the
            // same size and element order.
            std::memcpy(&transform, &m, sizeof(transform));
            IAttachmentSystem::UpdateMode mode =
                mAttachmentSystem->IsPlayback() ? IAttachmentSystem::PLAYBACK : IAttachmentSystem::NORMAL;
            mAttachmentSystem->Update(&transform, dT, &mode);
        }
        return true;
    }
    return PhysicsObject::OnTask(task, dT);
}

// At most one of the two timers is above zero: time in view clears the other and the reverse. A
// car that is not being drawn clears both, so it does not count as being off screen.
void PVehicle::UpdateScreenTime(float dT) {
    const bool visible =
        IsBehaviorActive(UCrc32(BEHAVIOR_MECHANIC_DRAW)) && mRenderable && mRenderable->IsRenderable();
    if (!visible) {
        mOnScreenTime = mOffScreenTime = 0.0f;
    } else if (mRenderable->InView()) {
        mOnScreenTime += dT;
        mOffScreenTime = 0.0f;
    } else {
        mOffScreenTime += dT;
        mOnScreenTime = 0.0f;
    }
}

void PVehicle::OnTaskSimulate(float dT) {
    UpdateScreenTime(dT);
    // Pending overrides and the dynamometer switch come first, so that the rest of the step works
    // with the behaviours that are now in place.
    CommitBehaviorOverrides();
    DoDebug(dT);
    if (mCollisionBody) {
        // The hooks run only when the state changes. mIsModeling starts as true, so a body that is
        // not modelling at the first step triggers OnDisableModeling then.
        const bool modeling = mCollisionBody->IsModeling();
        if (modeling != mIsModeling) {
            mIsModeling = modeling;
            if (modeling)
                OnEnableModeling();
            else
                OnDisableModeling();
        }
    }
    if (mPhysicsMode != PHYSICS_MODE_INACTIVE) {
        UpdateLocalVelocities();
        CheckOffWorld();
    }
    switch (mPhysicsMode) {
    case PHYSICS_MODE_SIMULATED: {
        // A destroyed car that has come to rest no longer needs its suspension. The flag is passed
        // at each step, so the suspension resumes once the body wakes.
        const bool sleepingWreck = mCollisionBody && mCollisionBody->IsSleeping() && IsDestroyed();
        PauseBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), sleepingWreck);
        if (mTranny) {
            // During a gear change the last reading is kept, so the needle does not follow the
            // transmission through the shift.
            if (!mTranny->IsGearChanging())
                mSpeedometer = mTranny->GetSpeedometer();
        } else {
            mSpeedometer = mAbsSpeed;
        }
        if (mChassis) {
            const unsigned int n = static_cast<unsigned int>(mChassis->GetNumWheelsOnGround());
            // The count of the previous step is still in mWheelsOnGround here, so it must be
            // overwritten only afterwards. Going from 2 wheels to 0 sends the event once; staying
            // at 0 sends no more, and neither does a car just reset.
            if (n == 0 && mWheelsOnGround != 0 && mDriverClass == DRIVER_HUMAN)
                EPlayerAirborne::Create(GetInstanceHandle());
            mWheelsOnGround = n;
            // One wheel on the ground is enough to clear the time. Three steps of 0.02 with no
            // contact give 0.06.
            mTimeInAir = n != 0 ? 0.0f : mTimeInAir + dT;
        } else {
            mTimeInAir += dT;
        }
        if (IsStaging())
            DoStaging(dT);
        else
            DoLaunchCountdown(dT);
        break;
    }
    // An emulated car has no real wheel contact, so it is taken to stand on all its wheels and
    // never gathers time in the air.
    case PHYSICS_MODE_EMULATED:
        mTimeInAir = 0.0f;
        mWheelsOnGround = mChassis ? static_cast<unsigned int>(mChassis->GetNumWheels()) : 0u;
        mSpeedometer = mAbsSpeed;
        break;
    default:
        mTimeInAir = 0.0f;
        mWheelsOnGround = 0;
        mSpeedometer = 0.0f;
        break;
    }
}

void PVehicle::OnTaskFX(float dT) {
    IVehicle *self = this;
    // Headlights are switched on at each run unless an NIS instance exists. This method never
    // turns them off.
    if (!INIS::mInstance)
        self->GlareOn(VehicleFX::LIGHT_HEADLIGHTS);
    bool brake = false;
    if (mInput) {
        brake = mInput->GetControlBrake() > kBrakePedal;
        if (!brake)
            brake = IsStaging();
    }
    // The AI can demand brake lights whatever the pedal says, but for a car without a player the
    // demand still passes through the delay below.
    if (mAI && mAI->GetForceBrakeLightsOn())
        brake = true;
    // Short taps of the brake would make these lights flicker. With dT 0.04 the first run reaches
    // 0.04 and stays dark, the second reaches 0.08 and lights up; releasing the brake clears the
    // time at once. A player's lights answer without delay.
    if (!IsPlayer()) {
        mBrakeTime = brake ? mBrakeTime + dT : 0.0f;
        brake = mBrakeTime > kBrakeHold;
    }
    if (brake)
        self->GlareOn(VehicleFX::LIGHT_BRAKELIGHTS);
    else
        self->GlareOff(VehicleFX::LIGHT_BRAKELIGHTS);
    if (mTranny && mTranny->IsReversing())
        self->GlareOn(VehicleFX::LIGHT_REVERSE);
    else
        self->GlareOff(VehicleFX::LIGHT_REVERSE);
}

// Effects already started are purged, since the car is no longer being modelled.
void PVehicle::OnDisableModeling() {
    if (IEffects *effects = Find<IEffects>())
        effects->Purge();
}

// Acts just on a change of the switch, and records the new state first, so the behaviour is loaded
// or released once per change. Cars without a player never take part.
void PVehicle::DoDebug(float) {
    const bool wanted = Tweak_RunDyno != 0;
    if (wanted == mHasDyno || !IsPlayer())
        return;
    mHasDyno = wanted;
    IRigidBody *body = GetRigidBody();
    UMath::Vector3 position = body ? body->GetPosition() : UMath::Vector3::kZero;
    // Without a collision body the car is set down facing along z.
    UMath::Vector3 forward(0.0f, 0.0f, 1.0f);
    if (mCollisionBody)
        forward = mCollisionBody->GetForwardVector();
    // The car is put on the ground before the dynamometer is loaded. On the way back input is
    // cleared and unblocked, the behaviour is released, and the car is set down last.
    if (wanted) {
        SetVehicleOnGround(position, forward, true);
        LoadBehavior(DynoMechanic(), UCrc32(stringhash32("Dynometer")), Sim::Param());
    } else {
        if (IInputPlayer *player = Find<IInputPlayer>()) {
            player->ClearInput();
            player->BlockInput(false);
        }
        ReleaseBehavior(DynoMechanic());
        SetVehicleOnGround(position, forward, true);
    }
}
