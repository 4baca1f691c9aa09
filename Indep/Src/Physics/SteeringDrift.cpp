/*
 * Turns driver input into a steering angle in degrees, allowing wide angles of up to 75 when the
 * driver steers against a slide. Update picks a path by input device, and on each path
 * CalculateMaxSteering runs first because it also decides mCounterSteering, which the later
 * branches and the force feedback read. Some paths then pass the driver's angle through
 * AIHelpedSteering, a small state machine that mixes in a controller following the road. That
 * state carries over between updates, so Reset returns it to inactive.
 */
#include "Physics/SteeringDrift.hpp"
#include "Physics/SteeringSupport.hpp"

#include <algorithm>
#include <cmath>

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Math/Table.hpp"

namespace {

using namespace SteeringSupport;
constexpr float kDegrees = 57.29578f;
constexpr unsigned int kPadShapeDrift = 0x2C62FDCFu;
// 75 degrees, in turns.
constexpr float kDriftRange = 0.208333f;

// A zero vector comes back unchanged, which avoids dividing by zero for a stationary car.
UVector3 Unit(const UVector3 &v) {
    const float m = v.Magnitude();
    return m > 0.0f ? v * (1.0f / m) : v;
}

} // namespace

SteeringDrift::SteeringDrift()
    : mDriftTargetSlipAngle(30.0f), mDriftSteeringError(5, 30.0f),
      mDriftSteeringErrorAdaptive(eMIT_RULE, 0.1f, 5, 5), mDriftTimer(0.0f), mExitDriftTimer(0.0f),
      mDriftSteeringState(DRIFTSTEER_INACTIVE), mNeutralCounterSteer(0.0f) {
    mPadShapeTable = TableData(kPadShapeDrift);
    PIDResetAdaptive();
    SteeringDrift::Reset();
}

void SteeringDrift::Reset() {
    SteeringHuman::Reset();
    mSteeringType = DRIFT_STEERING;
    mDriftTargetSlipAngle = 30.0f;
    mDriftTimer = mExitDriftTimer = 0.0f;
    mDriftSteeringState = DRIFTSTEER_INACTIVE;
}

void SteeringDrift::PIDResetAdaptive() {
    AdaptivePIDControllerSimple &c = mDriftSteeringErrorAdaptive;
    c.SetTimeSlice(0.1f);
    c.SetCoefficientClamp(eP_TERM, -2.0f, 2.0f);
    c.SetCoefficientClamp(eI_TERM, -1.0f, 1.0f);
    c.SetCoefficientClamp(eD_TERM, -1.0f, 1.0f);
    for (ePIDTerm t : {eP_TERM, eI_TERM, eD_TERM}) {
        c.SetTuningThreshold(t, 0.01f);
        c.SetAdaptationGain(t, 5e-6f);
    }
    // The starting gains lie inside the clamps set above.
    c.ForceCoefficient(eP_TERM, 1.0f);
    c.ForceCoefficient(eI_TERM, 0.5f);
    c.ForceCoefficient(eD_TERM, 0.5f);
}

// Reports ranges in turns, not degrees, from what the last CalculateMaxSteering call left behind.
// Outside counter steer the absolute limit of 0.125 is 45 degrees, and an mLastMaximum of 36 gives
// an ideal range of 0.1.
bool SteeringDrift::CalcFFBSteeringState(FFBSteeringState &state) const {
    state.isCounterSteering = mCounterSteering;
    state.currenSteering = mSteering;
    if (mCounterSteering) {
        state.idealSteeringRange =
            mSteeringWheelRemapCounterSteerInverse.GetValue(mLastMaximum * 0.7f / 75.0f) * 75.0f / 360.0f;
        state.absoluteMaxSteering = kDriftRange;
    } else {
        state.idealSteeringRange = mLastMaximum / 360.0f;
        state.absoluteMaxSteering = 0.125f;
    }
    return true;
}

float SteeringDrift::CalculateSteeringSpeed(const HumanSteeringInputs &in) {
    return SteeringRate(in, kDriftRange);
}

float SteeringDrift::CalculateMaxSteering(const HumanSteeringInputs &in) {
    float max = SpeedRange(in, false);
    const CounterSteerSpecs c = CounterSteer(in);
    float slip = 0.0f;
    bool counter = false;
    // Counter steer needs input on the matching side, more than 10 degrees in rr or rl, and some
    // speed. Both branches leave slip positive, so the strength steps below need no sign handling.
    if (in.mSteerInput > 0.0f && c.rr > 10.0f && in.mSpeed > 1.0f) {
        slip = c.rr;
        counter = true;
    } else if (in.mSteerInput < 0.0f && c.rl < -10.0f && in.mSpeed > 1.0f) {
        slip = -c.rl;
        counter = true;
    }
    mCounterSteering = counter;
    if (counter) {
        max = std::max(c.minA, slip);
        float strength;
        // Strength moves from sMin to sMed between 10 and 20 degrees, stays at sMed up to 40, then
        // moves towards sMax by 60.
        if (slip > 40.0f) {
            const float u = Blend(std::fabs(slip), 40.0f, 60.0f);
            strength = c.sMax * u + c.sMed * (1.0f - u);
        } else if (slip < 20.0f) {
            const float u = Blend(std::fabs(slip), 10.0f, 20.0f);
            strength = c.sMed * u + c.sMin * (1.0f - u);
        } else {
            strength = c.sMed;
        }
        // Lifting off adds strength: with gas at 0.25 and no handbrake, 0.75 of throttleEffect is
        // added, while either input at full adds nothing.
        strength += (1.0f - std::max(in.mGasInput, in.mEBrakeInput)) * c.throttleEffect;
        max = max * strength;
    }
    mLastMaximum = std::min(max, 75.0f);
    return mLastMaximum;
}

void SteeringDrift::Update(const HumanSteeringInputs &in, float) {
    if (!mVehicleInfo)
        return;
    const float prev = BeginUpdate(in);
    const float x = in.mSteerInput;
    const float level = static_cast<float>(in.mDriftAssistLvl);
    float steer;
    switch (in.mSteerType) {
    case kWheelSpeedInsensitive: {
        // Needed even though max is used only when counter steering, because the call sets
        // mCounterSteering for the test below. Otherwise this wheel mode has a fixed 45 degree
        // lock.
        const float max = CalculateMaxSteering(in);
        if (mCounterSteering)
            steer = AIHelpedSteering(in, CounterSteerBlend(in, max, 75.0f, 0.3f, 4.0f, false), level);
        else
            steer = WithSign(mSteeringWheelRemap.GetValue(std::fabs(x)) * 45.0f, x);
        break;
    }
    case kWheelSpeedSensitive:
        steer = Clamp(x * CalculateMaxSteering(in), -75.0f, 75.0f);
        break;
    case kWiiRemote: {
        const float max = CalculateMaxSteering(in);
        if (mCounterSteering)
            steer = AIHelpedSteering(in, CounterSteerBlend(in, max, 75.0f, 0.3f, 4.0f, true), level);
        else
            steer = WithSign(mSteeringWheelRemap.GetValue(std::fabs(x)) * max, x);
        break;
    }
    default: {
        const float g = GetSpecs().steering.At(Bucket(in.mSpeed));
        const float max = CalculateMaxSteering(in);
        if (SteeringLimitSpeed && in.mSteerType == kGamePad) {
            // The pad curve is skipped during counter steer, so the stick then acts linearly.
            const float shaped = mCounterSteering ? x : WithSign(mPadShapeTable.GetValue(std::fabs(x)), x);
            const float target = Clamp(shaped * max * g, -75.0f, 75.0f);
            // Rate limiting comes after the assist, so the assist's corrections are smoothed
            // against the previous angle too.
            steer = RateLimit(in, AIHelpedSteering(in, target, level), prev);
        } else {
            steer = Clamp(x * max * g, -75.0f, 75.0f);
        }
        break;
    }
    }
    EndUpdate(in, steer);
}

bool SteeringDrift::HasRoad() const {
    if (!mAI)
        return false;
    const WRoadNav *nav = mAI->GetDriveToNav();
    return nav && nav->GetCookie(0);
}

float SteeringDrift::AIHelpedSteering(const HumanSteeringInputs &in, float human, float level) {
    // The driver's share falls from 1.0 at level 0 to 0.5 at level 10 and above; level 4 gives
    // 0.8. The assist can therefore never outweigh the driver.
    const float a = 1.0f - 0.5f * Clamp(level / 10.0f, 0.0f, 1.0f);
    const float slip = std::fabs(in.mCarSlipAngle * 360.0f);
    const bool gas = in.mGasInput > kTiny;
    // Without a road to follow the assist holds the driver's steering.
    const bool road = HasRoad();
    // Kept as a lambda so the controller records an error only in the states that use its result.
    auto assisted = [&]() {
        const float p = road ? PIDCalcSteeringDirection(in) : human;
        return a * human + (1.0f - a) * p;
    };
    float out = human;
    switch (mDriftSteeringState) {
    // Each state change takes effect on the next update. Entering lasts a single update and still
    // returns the driver's own angle, so the assist first acts on the update after that.
    case DRIFTSTEER_INACTIVE:
        if (mCounterSteering && slip > 15.0f && gas)
            mDriftSteeringState = DRIFTSTEER_ENTERING;
        break;
    case DRIFTSTEER_ENTERING:
        mDriftTargetSlipAngle = slip;
        mDriftTimer = 0.0f;
        mDriftSteeringState = DRIFTSTEER_DRIFTING;
        break;
    case DRIFTSTEER_DRIFTING:
        out = assisted();
        if (slip < 15.0f || in.mGasInput < kTiny) {
            mDriftSteeringState = DRIFTSTEER_EXITING;
            mExitDriftTimer = 0.0f;
        }
        break;
    case DRIFTSTEER_EXITING: {
        // Fades the assist out over 0.2 seconds instead of dropping it at once: at 0.05 seconds w
        // is 0.25, leaving three quarters of the assisted angle. If gas and slip return during the
        // fade, drifting resumes directly without the entering state.
        const float w = Clamp(mExitDriftTimer / 0.2f, 0.0f, 1.0f);
        out = (1.0f - w) * assisted() + w * human;
        mExitDriftTimer += in.mTimeDelta;
        if (gas && slip > 15.0f)
            mDriftSteeringState = DRIFTSTEER_DRIFTING;
        else if (mExitDriftTimer > 0.2f)
            mDriftSteeringState = DRIFTSTEER_INACTIVE;
        break;
    }
    }
    // The result stays on the side the driver is steering to, so the assist can't cross the
    // centre, and with no input the wheel is centred whatever the state.
    if (in.mSteerInput > 0.0f)
        return Clamp(out, 0.0f, 75.0f);
    if (in.mSteerInput < 0.0f)
        return Clamp(out, -75.0f, 0.0f);
    return 0.0f;
}

float SteeringDrift::PIDCalcSteeringDirection(const HumanSteeringInputs &in) {
    const float slip = in.mCarSlipAngle * 360.0f;
    UVector3 roadDir;
    const float trajectoryError = CalcVelocityToRoadNetworkAngle(in, roadDir);
    const UVector3 fwd = in.mVehicleForwardVector;
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. acos
    // loses the sign, so the cross product's y restores it.
    float angleToRoad = std::acos(Clamp(fwd.Dot(roadDir), -1.0f, 1.0f)) * kDegrees;
    if (fwd.Cross(roadDir).y <= 0.0f)
        angleToRoad = -angleToRoad;
    const float curve = mAI ? mAI->GetRoadCurvature() : 0.0f;
    const float x = in.mSteerInput;
    mDriftTargetSlipAngle = 35.0f;
    // Steering and slip share a sign and the road doesn't bend the other way: the target becomes 8
    // on a straight or -10 in a bend, in place of 35.
    if ((x < 0.0f && in.mCarSlipAngle < 0.0f && curve <= 0.0f) ||
        (x > 0.0f && in.mCarSlipAngle > 0.0f && curve >= 0.0f)) {
        mDriftTargetSlipAngle = curve == 0.0f ? 8.0f : -10.0f;
    } else if (const NavCookie *cookie = mAI ? mAI->GetDriveToNav()->GetCookie(0) : nullptr) {
        if (mVehicle) {
            const UVector3 left(cookie->Left.x, cookie->Centre.y, cookie->Left.y);
            const UVector3 right(cookie->Right.x, cookie->Centre.y, cookie->Right.y);
            const UVector3 pos(mVehicle->GetPosition());
            // The dot product is not normalised, so its limit scales with road width: on a road 10
            // units wide, -10 means 1 unit beyond the edge. Past it, the target slip eases from 35
            // to 25.
            if ((curve < 0.0f && (pos - left).Dot(right - left) < -10.0f) ||
                (curve > 0.0f && (pos - right).Dot(left - right) < -10.0f))
                mDriftTargetSlipAngle = 25.0f;
        }
    }
    // The target takes the sign of the slip, so with a target of 35 a slip of 40 gives 5 and a
    // slip of -40 gives -5.
    const float sa = in.mCarSlipAngle > 0.0f ? slip - mDriftTargetSlipAngle : slip + mDriftTargetSlipAngle;
    const float error = 1.1f * sa + 15.0f * trajectoryError;
    mDriftSteeringError.Record(error, in.mTimeDelta, false, false);
    const float pid = error + 0.5f * mDriftSteeringError.GetErrorIntegral() +
                      0.5f * mDriftSteeringError.GetErrorDerivative();
    // A base angle added to the controller's output: slip 30 and angleToRoad 10 give 0.33 * (36 +
    // 8) = 14.52.
    mNeutralCounterSteer = 0.33f * (1.2f * slip + 0.8f * angleToRoad);
    return mNeutralCounterSteer + pid;
}

// Despite the name, the result is a signed distance between two direction vectors, not an angle:
// for level directions it is 0 when aligned, about 1.41 at 90 degrees and 2 when opposed. The
// caller's weight of 15 is applied to that scale.
float SteeringDrift::CalcVelocityToRoadNetworkAngle(const HumanSteeringInputs &in, UVector3 &roadDir) {
    const WRoadNav *nav = mAI ? mAI->GetDriveToNav() : nullptr;
    const NavCookie *a = nav ? nav->GetCookie(2) : nullptr;
    const NavCookie *b = nav ? nav->GetCookie(3) : nullptr;
    if (a && b)
        roadDir = Unit(UVector3(b->Centre) - a->Centre);
    const UVector3 v = Unit(in.mLinearVeloctity);
    const UVector3 r(roadDir.x, 0.0f, roadDir.z);
    const UVector3 f(v.x, 0.0f, v.z);
    const float d = (r - f).Magnitude();
    return r.Cross(f).y > 0.0f ? -d : d;
}
