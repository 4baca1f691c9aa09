/*
 * Steers and paces a car in the simulation step with two feedback loops, one on the heading error
 * and one on the speed error. The goal runs first; then the loops turn the drive direction and
 * drive speed into a steering value and one signed pedal value, gas above zero and brake below.
 * Both are mixed with the values set from outside and written to the car's controls. The pedal
 * value is kept after mixing and is the next step's starting point, so the order of the calls
 * matters.
 */
#include "AI/common/AIVehicleGhost.hpp"

#include <cmath>

#include "AI/common/AIGoal.hpp"
#include "AI/common/AIRegistration.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

constexpr float kDegrees = 57.2957764f;
constexpr float kTwoPi = 6.28318531f;
// The weight an outside value gets each time it changes.
constexpr float kBlend = 0.75f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A new outside value is taken at the full blend weight.
void Track(float outside, float &lastSeen, float &blend) {
    if (lastSeen != outside) {
        lastSeen = outside;
        blend = kBlend;
    }
}

} // namespace

AIVehicleGhost::AIVehicleGhost(const BehaviorParams &bp)
    : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE), IAIVehicleGhost(bp.fowner),
      mHeadingError(new PidError(60, 20, 30.0f)),
      mSteeringController(new AdaptivePIDControllerComplicated(eMIT_RULE, 0.1f)),
      mVelocityError(new PidError(4, 4, 30.0f)),
      mThrottleBrakeController(new AdaptivePIDControllerSimple(eMIT_RULE, 0.1f, 4, 4)), mThrottleBrake(0.0f),
      mPrevDesiredSpeed(0.0f), mRemoteControlSteer(0.0f), prev_extrapolatedCarSteering(0.0f),
      blendSteering(kBlend), mRemoteControlThrottle(0.0f), prev_extrapolatedCarGas(0.0f), blendGas(kBlend),
      mRemoteControlBrake(0.0f), prev_extrapolatedCarBrake(0.0f), blendBrake(kBlend),
      mRemoteControlHandBrake(0.0f), mSteer(0.0f) {
    mIsAvoidable = false;
    SetGoal(UCrc32(stringhash32("AIGoalRacer")));

    AdaptivePIDControllerComplicated &s = *mSteeringController;
    s.SetTimeSlice(0.1f);
    s.SetCoefficientClamp(eP_TERM, 0.4f, 1.0f);
    s.SetCoefficientClamp(eI_TERM, 0.1f, 0.4f);
    s.SetCoefficientClamp(eD_TERM, 0.01f, 0.1f);
    AdaptivePIDControllerSimple &t = *mThrottleBrakeController;
    t.SetTimeSlice(0.1f);
    // These ranges end at or below zero because the speed loop's error is speed minus desired
    // speed: driving too fast has to push the pedal value down, towards the brake.
    t.SetCoefficientClamp(eP_TERM, -0.4f, 0.0f);
    t.SetCoefficientClamp(eI_TERM, -0.6f, 0.0f);
    t.SetCoefficientClamp(eD_TERM, -0.01f, 0.0f);
    for (ePIDTerm term : {eP_TERM, eI_TERM, eD_TERM}) {
        s.SetTuningThreshold(term, 0.01f);
        s.SetAdaptationGain(term, 1e-5f);
        t.SetTuningThreshold(term, 0.01f);
        t.SetAdaptationGain(term, 5e-6f);
    }
}

AIVehicleGhost::~AIVehicleGhost() {
    delete mHeadingError;
    delete mSteeringController;
    delete mVelocityError;
    delete mThrottleBrakeController;
}

FASTMEM_CLASS_OPERATORS(AIVehicleGhost)

Behavior *AIVehicleGhost::Construct(const BehaviorParams &bp) {
    return new AIVehicleGhost(bp);
}

void AIVehicleGhost::SteeringLoop(float dT) {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const float vxz = body ? body->GetSpeedXZ() : 0.0f;
    UMath::Vector3 w = body ? body->GetLinearVelocity() : UMath::Vector3::kZero;
    const float len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    // A car at rest keeps the zero vector, so its heading error comes out as zero instead of a
    // division by zero.
    if (len > 0.0f)
        w = UMath::Vector3(w.x / len, w.y / len, w.z / len);
    const UMath::Vector3 &d = GetDriveDirection();
    // The y part of the cross product of travel and drive direction, for level unit vectors the
    // sine of the angle between them. Travel along +z with the drive direction at +x gives 1, a
    // quarter turn. Rounding can carry the value just past 1, where asin would return NaN without
    // the clamp.
    const float crossY = w.z * d.x - w.x * d.z;
    const float a = std::asin(Clamp(crossY, -1.0f, 1.0f));
    mHeadingError->Record(10.0f * a, dT, false, false);
    const float e = mHeadingError->fCurrentError;
    const float i = Clamp(mHeadingError->GetErrorIntegral(), -0.5f, 0.5f);
    const float de = Clamp(mHeadingError->GetErrorDerivative(), -10.0f, 10.0f);
    mSteeringController->SetTerm(eP_TERM, e);
    mSteeringController->SetTerm(eI_TERM, i);
    mSteeringController->SetTerm(eD_TERM, de);
    // Positive while the error grows away from zero, negative while it shrinks, on either side: e
    // = -0.2 with de = -0.5 gives 0.5, e = 0.2 with de = -0.5 gives -0.5.
    const float rate = e * de >= 0.0f ? std::fabs(de) : -std::fabs(de);
    mSteeringController->Update(HeadingErrorModelGraph.GetValue(std::fabs(e * kDegrees)), rate * kDegrees, dT,
                                -99999.0f);
    if (vxz < 10.0f) {
        mSteeringController->ForceCoefficient(eP_TERM, PidProportionalTable.GetValue(vxz));
        mSteeringController->ForceCoefficient(eI_TERM, PidIntegralTable.GetValue(vxz));
        mSteeringController->ForceCoefficient(eD_TERM, PidDerivativeTable.GetValue(vxz));
    }
    const IChassis *chassis = GetSuspension();
    const float maxSteering = chassis ? chassis->GetMaxSteering() : 0.0f;
    // No wheel angle to steer by: no steering.
    float steer = maxSteering != 0.0f ? mSteeringController->GetOutput() / (kTwoPi * maxSteering) : 0.0f;
    mSteeringBehind = false;
    const ITransmission *box = GetTransmission();
    if (box && box->GetGear() == G_REVERSE) {
        // In reverse the wheels go to full lock against the loop's sign: 0.2 becomes -1 and -0.2
        // becomes 1. Until the car really rolls backwards they stay straight.
        const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
        if (speed < 0.0f)
            steer = steer < 0.0f ? 1.0f : -1.0f;
        else
            steer = 0.0f;
    }
    mSteer = steer;
}

void AIVehicleGhost::SpeedLoop(float dT) {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const float vxz = body ? body->GetSpeedXZ() : 0.0f;
    const float desired = GetDriveSpeed();
    const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    const float error = speed - desired;
    mVelocityError->Record(error, dT, false, false);
    mThrottleBrakeController->Update(std::fabs(desired), vxz, VelocityErrorModelGraph.GetValue(error), dT,
                                     eINSTRUCTION_NONE);
    // The signed speed is tested, so a car rolling backwards also gets these fixed coefficients,
    // which leave only the proportional term at work.
    if (speed < 10.0f) {
        mThrottleBrakeController->ForceCoefficient(eP_TERM, -1.0f);
        mThrottleBrakeController->ForceCoefficient(eI_TERM, 0.0f);
        mThrottleBrakeController->ForceCoefficient(eD_TERM, 0.0f);
    }
    // The output is a change to the pedal value, not a pedal position. The clamp below stops a
    // lasting error from piling up beyond full gas or full brake.
    mThrottleBrake += mThrottleBrakeController->GetOutput();
    mPrevDesiredSpeed = GetDriveSpeed();
    mThrottleBrake = Clamp(mThrottleBrake, -1.0f, 1.0f);
}

void AIVehicleGhost::OnTaskSimulate(float dT) {
    ClearDriveFlags();
    // The goal comes before the loops so that a drive direction or speed it sets is already used
    // in this step.
    if (AIGoal *goal = GetGoal())
        goal->Update(dT);
    Track(mRemoteControlSteer, prev_extrapolatedCarSteering, blendSteering);
    Track(mRemoteControlThrottle, prev_extrapolatedCarGas, blendGas);
    Track(mRemoteControlBrake, prev_extrapolatedCarBrake, blendBrake);
    SteeringLoop(dT);
    SpeedLoop(dT);

    // With an own value of 0.2, an outside value of 0.6 and a blend of 0.75 this gives 0.2 + 0.4 *
    // 0.75 = 0.5.
    SetControlSteering(Clamp(mSteer + (mRemoteControlSteer - mSteer) * blendSteering, -1.0f, 1.0f));
    if (mThrottleBrake > 0.0f) {
        const float t = mThrottleBrake;
        // The mixed value is stored back, so the speed loop continues from it: 0.4 against an
        // outside 0 leaves 0.1. It cannot fall below zero, which keeps the brake branch below from
        // running in the same step.
        mThrottleBrake = Clamp(t + (mRemoteControlThrottle - t) * blendGas, 0.0f, 1.0f);
        SetControlGas(mThrottleBrake);
    } else {
        SetControlGas(0.0f);
    }
    if (mThrottleBrake < 0.0f) {
        const float b = -mThrottleBrake;
        const float brake = Clamp(b + (mRemoteControlBrake - b) * blendBrake, 0.0f, 1.0f);
        mThrottleBrake = -brake;
        SetControlBrake(brake);
    } else {
        SetControlBrake(0.0f);
    }
}
