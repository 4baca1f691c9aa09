// A car's physics modes, the start line (staging, drag staging) and the
// perfect-launch window.

#include "Camera/CameraAI.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Physics/PVehicle.hpp"

namespace {

// Switches a car between its physics modes, stops it for staging and runs the perfect-launch
// bonus. A mode change ends the old mode, stores the new one and then begins it, and passes on to
// a trailer. The launch goes through one shared record: DoStaging rates the engine speed into
// Amount, Launch starts the clock in Time, DoLaunchCountdown runs it down and GetPerfectLaunch
// reads the result.
constexpr float kLaunchWindow = 4.5f;
constexpr float kLaunchMaxSpeed = 26.8218f;

// Paused when the car leaves the simulated mode, in this order.
const Attrib::StringKey *const kModeMechanics[] = {
    &BEHAVIOR_MECHANIC_DRAW,      &BEHAVIOR_MECHANIC_SUSPENSION, &BEHAVIOR_MECHANIC_ENGINE,
    &BEHAVIOR_MECHANIC_RIGIDBODY, &BEHAVIOR_MECHANIC_EFFECTS,    &BEHAVIOR_MECHANIC_RESET,
    &BEHAVIOR_MECHANIC_AUDIO,     &BEHAVIOR_MECHANIC_DAMAGE,     &BEHAVIOR_MECHANIC_DAMAGEPHYSICS,
};

} // namespace

// Resumes the mechanics in the same order as it pauses them. The AI is not in the table, so its
// behaviour is not paused here.
void PVehicle::SetModeMechanicsPaused(bool pause) {
    for (const Attrib::StringKey *m : kModeMechanics)
        PauseBehavior(UCrc32(m->mHash32), pause);
}

void PVehicle::SetPhysicsMode(PhysicsMode mode) {
    if (mode != mPhysicsMode) {
        const PhysicsMode old = mPhysicsMode;
        // Runs while mPhysicsMode still holds the old mode; the new one is stored before the lists
        // are updated and the new mode begins.
        OnEndMode(old);
        mPhysicsMode = mode;
        // Entering the inactive mode updates the lists in OnBeginMode, so the lists are refreshed
        // in both directions.
        if (old == PHYSICS_MODE_INACTIVE)
            UpdateListing();
        OnBeginMode(mode);
    }
    // Outside the test above, so a trailer hitched later is brought to the car's mode even when
    // that mode doesn't change.
    if (mArticulation)
        if (IVehicle *trailer = mArticulation->GetTrailer())
            trailer->SetPhysicsMode(mode);
}

// Undoes what OnBeginMode set up for the same mode. The two must stay in pairs, or a car stays on
// the camera's list or keeps its mechanics paused.
void PVehicle::OnEndMode(PhysicsMode mode) {
    switch (mode) {
    case PHYSICS_MODE_INACTIVE:
        if (mCollisionBody)
            mCollisionBody->EnableTriggering();
        Reset();
        break;
    case PHYSICS_MODE_SIMULATED:
        if (mCollisionBody)
            mCollisionBody->DisableModeling();
        CameraAI::RemoveAvoidable(GetIBody());
        SetModeMechanicsPaused(true);
        break;
    default:
        break;
    }
}

void PVehicle::OnBeginMode(PhysicsMode mode) {
    switch (mode) {
    case PHYSICS_MODE_INACTIVE:
        UpdateListing();
        if (mCollisionBody)
            mCollisionBody->DisableTriggering();
        Reset();
        break;
    case PHYSICS_MODE_SIMULATED:
        if (mCollisionBody)
            mCollisionBody->EnableModeling();
        CameraAI::AddAvoidable(GetIBody());
        SetModeMechanicsPaused(false);
        break;
    default:
        break;
    }
}

void PVehicle::Activate() {
    // Leaves a car in any other mode as it is.
    if (mPhysicsMode == PHYSICS_MODE_INACTIVE)
        SetPhysicsMode(PHYSICS_MODE_SIMULATED);
}

void PVehicle::Deactivate() {
    SetPhysicsMode(PHYSICS_MODE_INACTIVE);
}

void PVehicle::SetStaging(bool staging) {
    if (staging == mStaging)
        return;
    mStaging = staging;
    // SetSpeed also clears the launch record, so staging starts without an old bonus.
    if (staging)
        SetSpeed(0.0f);
}

// A car without controls or gearbox skips what needs them; the state is
// stored and the car stopped all the same.
void PVehicle::SetDragStaging(bool staging) {
    if (staging == mDragStaging)
        return;
    mDragStaging = staging;
    if (staging)
        SetSpeed(0.0f);
    auto clutch = [this](float value) {
        if (mInput && mInput->IsManualClutch())
            mInput->SetControlClutch(value);
    };
    // A manual clutch is pressed for the gear change and let go after it; with an automatic one
    // both calls do nothing.
    clutch(1.0f);
    if (mTranny)
        mTranny->Shift(staging ? G_FIRST : G_NEUTRAL);
    clutch(0.0f);
}

// Rates the engine speed anew on each call, so the last one before Launch counts. A launch already
// running is left alone.
void PVehicle::DoStaging(float) {
    if (mPerfectLaunch.IsSet())
        return;
    mPerfectLaunch.Amount = 0.0f;
    if (!mEngine)
        return;
    IRaceEngine *race = mEngine->QueryInterface<IRaceEngine>();
    if (!race)
        return;
    float w = 0.0f;
    const float p = race->GetPerfectLaunchRange(w);
    if (w > 0.0f && p > 0.0f) {
        const float d = mEngine->GetRPM() - p;
        // From just above 0.5 at the bottom of the range to just under 1 at its top. With p = 5000
        // and w = 1000, 5500 rpm gives 0.75; 4900 or 6000 rpm gives 0.
        if (d < w && d > 0.0f)
            mPerfectLaunch.Amount = d / w * 0.5f + 0.5f;
    }
}

// Starts the window only for a human driver whose engine was in range at the last DoStaging; other
// drivers have their record cleared.
void PVehicle::Launch() {
    if (!mEngine || mPerfectLaunch.IsSet())
        return;
    if (mDriverClass != DRIVER_HUMAN) {
        mPerfectLaunch.Clear();
        return;
    }
    if (mPerfectLaunch.Amount > 0.0f)
        mPerfectLaunch.Time = kLaunchWindow;
}

float PVehicle::GetPerfectLaunch() const {
    // Holds the bonus back while the car is still staging, even if the window has been set.
    if (IsStaging() || !(mPerfectLaunch.Time > 0.0f))
        return 0.0f;
    return mPerfectLaunch.Amount;
}

void PVehicle::DoLaunchCountdown(float dT) {
    if (!mPerfectLaunch.IsSet() || !mTranny)
        return;
    // The clock stands still during a gear change, so a shift of 0.4 s doesn't eat into the
    // window.
    if (!mTranny->IsGearChanging()) {
        mPerfectLaunch.Time -= dT;
        if (mPerfectLaunch.Time <= 0.0f)
            mPerfectLaunch.Clear();
    }
    // Tested during a gear change too, so the bonus ends at this speed whatever time is left.
    if (GetSpeed() > kLaunchMaxSpeed)
        mPerfectLaunch.Clear();
}
