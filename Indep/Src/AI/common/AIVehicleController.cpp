/*
 * Turns the owner's drive target and drive speed into steering, gas, brake, hand brake and gear
 * commands. A controller builds its controls by name; on each Update it re-reads the interface
 * pointers from the owner's simable, then runs the controls that may process, in the order they
 * were added. Controls don't call one another but pass state through flags on the owner: steering
 * records that the target lies behind, reverse records whether the car is slow enough to back up,
 * and throttle reads both.
 */
#include "AI/common/AIVehicleController.hpp"

#include <cmath>

#include "AI/common/AIVehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The x-z part, normalised.
UMath::Vector3 Flat(const UMath::Vector3 &v) {
    // Height is dropped before the length is taken, so a slope doesn't shorten the result: (3, 7,
    // 4) has l = 5 and gives (0.6, 0, 0.8). A vertical or zero vector gives zero instead of
    // dividing by 0.
    const float l = std::sqrt(v.x * v.x + v.z * v.z);
    return l > 0.0f ? UMath::Vector3(v.x / l, 0.0f, v.z / l) : UMath::Vector3(0.0f, 0.0f, 0.0f);
}

UMath::Vector3 Forward(const IRigidBody &body) {
    UMath::Matrix4 m;
    body.GetMatrix4(m);
    return UMath::Vector3(m.v2.x, m.v2.y, m.v2.z);
}

UMath::Vector3 CarPosition(const AIVehicle &owner, const IRigidBody &body) {
    const ICollisionBody *c = owner.GetCollisionBody();
    return c ? c->GetPosition() : body.GetPosition();
}

} // namespace

// The class name is turned into a string and hashed with the same function AddControl uses on its
// names, so the spelling must match in both places. The hash is computed once, on the first call.
#define AI_NAME_HASH(Class)                                                                                  \
    unsigned int Class::GetHash() const {                                                                    \
        static const unsigned int hash = stringhash32(#Class);                                               \
        return hash;                                                                                         \
    }

AI_NAME_HASH(AIVehicleControlNone)
AI_NAME_HASH(AIVehicleControlReverse)
AI_NAME_HASH(AIVehicleControlSteering)
AI_NAME_HASH(AIVehicleControlThrottle)
AI_NAME_HASH(AIVehicleControlSteeringPid)
AI_NAME_HASH(AIVehicleControlThrottlePid)
AI_NAME_HASH(AIVehicleControllerNone)
AI_NAME_HASH(AIVehicleControllerSimple)
AI_NAME_HASH(AIVehicleControllerPid)
AI_NAME_HASH(AIVehicleControllerDrift)

FASTMEM_CLASS_OPERATORS(AIVehicleControl)
FASTMEM_CLASS_OPERATORS(AIVehicleController)

void AIVehicleControlParams::Refresh() {
    // Without a simable the four interface pointers are cleared together, so none is left pointing
    // into an object the owner has given up.
    mSimable = mOwner ? mOwner->GetSimable() : nullptr;
    if (!mSimable) {
        mVehicle = nullptr;
        mVehicleAI = nullptr;
        mChassis = nullptr;
        mTransmission = nullptr;
        return;
    }
    mVehicle = mSimable->QueryInterface<IVehicle>();
    mVehicleAI = mSimable->QueryInterface<IVehicleAI>();
    mChassis = mSimable->QueryInterface<IChassis>();
    mTransmission = mSimable->QueryInterface<ITransmission>();
}

bool AIVehicleControl::CanSteer() const {
    return mParams.mVehicleAI && (mParams.mVehicleAI->GetDriveFlags() & AIVehicle::kDriveSteering);
}

bool AIVehicleControl::CanThrottle() const {
    return mParams.mVehicleAI && (mParams.mVehicleAI->GetDriveFlags() & AIVehicle::kDriveGasBrake);
}

bool AIVehicleControl::CanReverse() const {
    return mParams.mVehicleAI && (mParams.mVehicleAI->GetDriveFlags() & AIVehicle::kDriveReverse);
}

// Values go through the owner's input as they are, unclamped.
void AIVehicleControl::SetControlSteering(float v) const {
    if (mParams.mOwner)
        mParams.mOwner->SetControlSteering(v);
}
void AIVehicleControl::SetControlThrottle(float v) const {
    if (mParams.mOwner)
        mParams.mOwner->SetControlGas(v);
}
void AIVehicleControl::SetControlBrake(float v) const {
    if (mParams.mOwner)
        mParams.mOwner->SetControlBrake(v);
}
void AIVehicleControl::SetControlHandBrake(float v) const {
    if (mParams.mOwner)
        mParams.mOwner->SetControlHandBrake(v);
}
void AIVehicleControl::SetControlNOS(bool v) const {
    if (mParams.mOwner)
        mParams.mOwner->SetControlNOS(v);
}

void AIVehicleController::AddControl(const char *name) {
    AIVehicleControl *c = AIVehicleControl::CreateInstance(UCrc32(stringhash32(name)), mControlParams);
    // A null result is not stored, so the loops over mControls can dereference without a test.
    // Stored controls belong to the controller, and ClearControls deletes them.
    if (c)
        mControls.push_back(c);
}

// The refresh comes first because CanProcess tests these pointers. A control that can't process is
// skipped whole, so it doesn't even zero its inputs.
void AIVehicleController::Update(float dt) {
    mControlParams.Refresh();
    for (AIVehicleControl *c : mControls)
        if (c->CanProcess())
            c->Update(dt);
}

void AIVehicleController::Reset() {
    for (AIVehicleControl *c : mControls)
        c->Reset();
    mControlParams.Refresh();
}

void AIVehicleController::ClearControls() {
    for (AIVehicleControl *c : mControls)
        delete c;
    // Emptying the list keeps a later Update or a second call from touching the deleted controls.
    mControls.clear();
}

AIVehicleControllerSimple::AIVehicleControllerSimple(AIVehicle *owner) : AIVehicleController(owner) {
    // Steering goes before throttle, so that throttle sees the steering-behind flag of the same
    // update.
    AddControl("AIVehicleControlSteering");
    AddControl("AIVehicleControlThrottle");
}

AIVehicleControllerPid::AIVehicleControllerPid(AIVehicle *owner) : AIVehicleController(owner) {
    AddControl("AIVehicleControlSteeringPid");
    AddControl("AIVehicleControlThrottlePid");
}

AIVehicleControllerDrift::AIVehicleControllerDrift(AIVehicle *owner) : AIVehicleController(owner) {
    AddControl("AIVehicleControlDrift");
}

bool AIVehicleControlSteering::CanProcess() const {
    return mParams.mVehicle && mParams.mVehicleAI && CanSteer();
}

void AIVehicleControlSteering::Update(float) {
    // Straight wheels are the default that the early returns below leave in place.
    SetControlSteering(0.0f);
    AIVehicle *owner = GetOwner();
    ISimable *simable = GetSimable();
    IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!owner || !body)
        return;
    const float speed = body->GetSpeedXZ();
    if (owner->GetDriveSpeed() == 0.0f && speed < 1.0f)
        return;
    const UMath::Vector3 p = CarPosition(*owner, *body);
    const UMath::Vector3 &t = owner->GetDriveTarget();
    const UMath::Vector3 dir = Flat(UMath::Vector3(t.x - p.x, t.y - p.y, t.z - p.z));
    const UMath::Vector3 fwd = Flat(Forward(*body));
    // The y component of fwd x dir: the sine of the turn to the target.
    const float cross = fwd.z * dir.x - fwd.x * dir.z;
    // Rounding can push the sine just past 1, where asin would give NaN. The sine alone can't tell
    // front from back: 30 and 150 degrees both give 0.5, hence the dot product test further down.
    const float angle = std::asin(Clamp(cross, -1.0f, 1.0f));
    const IChassis *chassis = GetSuspension();
    const float maxSteering = chassis ? chassis->GetMaxSteering() : 0.0f;
    // No wheel angle to steer by: no steering (never a division by 0).
    if (!(maxSteering > 0.0f))
        return;
    // Dividing by 2 pi turns radians into turns, so maxSteering is taken as a fraction of a full
    // turn. With 0.125, an angle of 30 degrees gives 0.0833 / 0.125 = 0.67 of full lock.
    float steer = angle / (2.0f * 3.14159265f * maxSteering);
    const float corr = owner->GetOverSteerCorrection(steer);
    owner->SetSteeringBehind(false);
    const ITransmission *transmission = GetTransmission();
    if (transmission && transmission->IsReversing()) {
        // Rolling backwards, the same wheel angle swings the nose the other way.
        steer = -steer;
    } else if (dir.x * fwd.x + dir.z * fwd.z < -0.2f) {
        // Beyond about 101 degrees off the nose, full lock replaces the shrinking sine. A target
        // exactly behind, with steer 0, takes the positive side.
        steer = steer < 0.0f ? -1.0f : 1.0f;
        owner->SetSteeringBehind(true);
    } else if (owner->GetControlHandBrake() == 0.0f) {
        steer *= corr;
    }
    // A target 90 degrees off with maxSteering 0.125 gives 2.0 before correction, and the setter
    // doesn't clamp.
    SetControlSteering(Clamp(steer, -1.0f, 1.0f));
}

bool AIVehicleControlThrottle::CanProcess() const {
    return mParams.mVehicle && mParams.mVehicleAI && CanThrottle();
}

void AIVehicleControlThrottle::Update(float) {
    // Everything starts released, so each branch sets only what it needs and a return in between
    // lets the car coast.
    SetControlBrake(0.0f);
    SetControlThrottle(0.0f);
    SetControlHandBrake(0.0f);
    AIVehicle *owner = GetOwner();
    IVehicle *vehicle = GetVehicle();
    if (!owner || !vehicle)
        return;
    ITransmission *transmission = GetTransmission();
    const bool reversing = transmission && transmission->IsReversing();
    // Traffic cars are held in neutral with no inputs during shock, and put back in gear once it
    // ends.
    if (transmission && vehicle->GetDriverClass() == DRIVER_TRAFFIC) {
        const bool shock = vehicle->InShock();
        const GearID gear = transmission->GetGear();
        if (gear == G_NEUTRAL && !shock)
            transmission->Shift(reversing ? G_REVERSE : G_FIRST);
        if (gear != G_NEUTRAL && shock)
            transmission->Shift(G_NEUTRAL);
        if (shock)
            return;
    }
    const float speed = vehicle->GetSpeed();
    const float desired = owner->GetDriveSpeed();
    // Too fast to back up with the target behind: full gas with the hand brake swings the car
    // round. This precedes the speed tests, so the desired speed plays no part.
    if (!owner->IsReversingSpeed() && owner->IsSteeringBehind()) {
        SetControlThrottle(1.0f);
        SetControlHandBrake(1.0f);
        return;
    }
    // Speed is signed, and a car rolling against its gear faster than 1 brakes first. Going
    // forward with desired 20, a speed of 18 gets gas, 21 coasts and 23 brakes. Below a desired
    // speed of 5 there is no coasting band.
    if (desired < 0.5f)
        SetControlBrake(1.0f);
    else if (reversing) {
        if (speed > 1.0f)
            SetControlBrake(1.0f);
        else
            SetControlThrottle(1.0f);
    } else if (speed < -1.0f)
        SetControlBrake(1.0f);
    else if (desired >= speed)
        SetControlThrottle(1.0f);
    else if (speed - desired > 2.5f || desired < 5.0f)
        SetControlBrake(1.0f);
}

bool AIVehicleControlReverse::CanProcess() const {
    return mParams.mVehicle && mParams.mVehicleAI && mParams.mTransmission && CanReverse() &&
           !mParams.mVehicleAI->GetReverseOverride();
}

void AIVehicleControlReverse::Update(float) {
    AIVehicle *owner = GetOwner();
    ITransmission *transmission = GetTransmission();
    IVehicle *vehicle = GetVehicle();
    ISimable *simable = GetSimable();
    IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!owner || !transmission || !vehicle || !body)
        return;
    const bool reversing = transmission->IsReversing();
    // Set before the return, so throttle also learns when the car is too fast.
    owner->SetReversingSpeed(reversing || vehicle->GetSpeed() < 15.0f);
    if (!owner->IsReversingSpeed())
        return;
    const UMath::Vector3 p = CarPosition(*owner, *body);
    const UMath::Vector3 &t = owner->GetDriveTarget();
    UMath::Vector3 dir(t.x - p.x, t.y - p.y, t.z - p.z);
    const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (l > 0.0f)
        dir = UMath::Vector3(dir.x / l, dir.y / l, dir.z / l);
    const UMath::Vector3 fwd = Forward(*body);
    const float d = fwd.x * dir.x + fwd.y * dir.y + fwd.z * dir.z;
    // The gap between the two limits stops gear hunting: at 100 degrees off, d is about -0.17 and
    // either gear is kept. Reverse needs more than about 135 degrees. A target at the car's own
    // position gives d = 0 and no shift.
    if (reversing && d > 0.0f)
        transmission->Shift(G_FIRST);
    if (!reversing && d < -0.707f)
        transmission->Shift(G_REVERSE);
}
