// The PID controls of racers: steering along the drive line, and gas,
// brake and gears by the drive speed, the start line and drag races.
#include <cmath>

#include "AI/DriveLine/DriveLineGates.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/aggression.hpp"
#include "Generated/AttribSys/aicurves.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsInfo.hpp"

namespace {

typedef driveline::math::vector_2<float> vec2;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
UMath::Vector3 Sub(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
float Dot(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const UMath::Vector3 &a) {
    return std::sqrt(Dot(a, a));
}
// Unit, or as it is when too short.
UMath::Vector3 Unit(const UMath::Vector3 &a) {
    // A zero vector stays zero, and Ang then gives 0 for it, so a standing car adds no error from
    // its direction of travel.
    const float l = Length(a);
    return l > 1.1920929e-7f ? UMath::Vector3(a.x / l, a.y / l, a.z / l) : a;
}
vec2 Unit(const vec2 &a) {
    const float l = std::sqrt(a.len2());
    return l > 1.1920929e-7f ? vec2(a.x / l, a.y / l) : a;
}
// The angle from a to b about the up axis, radians.
float Ang(const UMath::Vector3 &a, const UMath::Vector3 &b, const UMath::Vector3 &up) {
    // For unit vectors the cross product along up is the sine of the angle. The result lies within
    // a quarter turn either way, so 120 degrees reads as 60. The clamp matters because rounding
    // can push the sine just past 1, where asin gives NaN.
    const UMath::Vector3 c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return std::asin(Clamp(Dot(c, up), -1.0f, 1.0f));
}

const Attrib::Collection *VehicleCollection(const IVehicle *vehicle) {
    if (!vehicle)
        return nullptr;
    // Follows the reference from the vehicle's own attributes to its tuning collection. Null is a
    // normal result; callers test GetLayoutPointer before they read a value.
    const void *p =
        vehicle->GetVehicleAttributes().GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    return p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
}

// Looks a value up by name and reads it as a float without checking its type. A missing attribute
// or a misspelt name quietly gives 0, which for a chance means it never happens.
float FloatOf(const Attrib::Instance *instance, const char *name) {
    if (!instance || !instance->GetConstCollection())
        return 0.0f;
    const void *p = instance->GetAttributePointer(Attrib::StringToKey(name), 0);
    return p ? *static_cast<const float *>(p) : 0.0f;
}

float CurveValue(const char *collection, Attrib::Key curve, float x) {
    // If the collection or the curve is missing, a default Curve answers, so callers get a number
    // in either case.
    const Attrib::Gen::aicurves curves(Attrib::StringToKey(collection));
    if (!curves.GetConstCollection())
        return Curve().GetValue(x);
    const void *p = curves.GetAttributePointer(curve, 0);
    return p ? static_cast<const Curve *>(p)->GetValue(x) : Curve().GetValue(x);
}

bool InDragRace() {
    const int type = GRaceStatus::GetRaceType();
    return GRaceStatus::fObj && type >= GRace::kRaceType_Drag_Min && type < GRace::kRaceType_Drag_Max;
}
bool InWheelieRace() {
    const int type = GRaceStatus::GetRaceType();
    return GRaceStatus::fObj && type >= GRace::kRaceType_Drag_Wheelie_Min &&
           type < GRace::kRaceType_Drag_Wheelie_Max;
}

} // namespace

// The tangent and point at distance d ahead of p along the drive line.
void GetTangentAhead(const driveline::gate_vector<78> &gates, const UMath::Vector3 &p, float d,
                     UMath::Vector3 &T, UMath::Vector3 &P, float &k) {
    // With fewer than two gates only T is written, and k is written only on the arc before the
    // first gate. Callers therefore have to set P and k beforehand.
    const std::size_t n = gates.size();
    if (n < 2) {
        T = UMath::Vector3(0.0f, 0.0f, 1.0f);
        return;
    }
    const vec2 p2(p.x, p.z);
    // The walk starts at the car, so the first piece runs from p to gate 0 and the rest from gate
    // to gate. With gate 0 at 5, gate 1 at 15 and d 12, it stops at gate 1 with t 0.7.
    vec2 prev = p2, seg(0.0f, 0.0f);
    float acc = 0.0f, t = 0.0f, len = 0.0f;
    std::size_t stop = n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        seg = gates[i].get_cross() - prev;
        len = std::sqrt(seg.len2());
        if (d - acc < len) {
            stop = i;
            break;
        }
        acc += len;
        prev = gates[i].get_cross();
    }
    // A piece of no length counts as fully covered, which avoids dividing by zero.
    t = len > 0.0f ? Clamp((d - acc) / len, 0.0f, 1.0f) : 1.0f;
    const vec2 u = len > 0.0f ? seg * (1.0f / len) : seg;
    vec2 tangent, point;
    // On the last piece, or when d reaches beyond the gates, the point is held at the last gate,
    // as there is no further piece to blend towards.
    if (stop == n - 1) {
        tangent = u;
        point = gates[n - 1].get_cross();
    } else if (stop == 0) {
        vec2 centre;
        const vec2 c0 = gates[0].get_cross(), c1 = gates[1].get_cross();
        // Before the first gate there is no line to follow yet, so the car is led in on the circle
        // through itself and the first two gates. A radius near zero takes the straight way
        // instead.
        const float R = CalculateCircleCenter(p2, c0, c1, centre);
        if (std::fabs(R) > 1e-6f) {
            const vec2 rp = p2 - centre, rc = c0 - centre;
            // The distance becomes an angle on the circle: 10 along a radius of 50 is 0.2 radians.
            // The cross product below picks the turning sense that leads from the car to gate 0.
            float a = d / std::fabs(R);
            if (rc.x * rp.y - rp.x * rc.y <= 0.0f)
                a = -a;
            const vec2 nn = Unit(rp), m(nn.y, -nn.x);
            point = centre + (nn * std::cos(a) + m * std::sin(a)) * std::fabs(R);
            tangent = Unit(nn * std::sin(a) - m * std::cos(a));
            const vec2 ahead = c0 - p2;
            const float along = tangent.x * ahead.x + tangent.y * ahead.y;
            // The tangent has to point the way the car travels. Up to a quarter turn along the arc
            // it must agree with the direction to gate 0; beyond that it must oppose it, and
            // otherwise it is flipped.
            if ((along < 0.0f && std::fabs(a) < 1.570796f) || (along > 0.0f && std::fabs(a) > 1.570796f))
                tangent = tangent * -1.0f;
            k = 1.0f / std::fabs(R);
        } else {
            tangent = u;
            point = p2 + u * d;
        }
    } else {
        const vec2 w = Unit(gates[stop + 1].get_cross() - gates[stop].get_cross());
        // The direction turns gradually into that of the next piece, so the tangent does not jump
        // at a gate: at t 0.7 it is 0.3 of this piece and 0.7 of the next, made unit again.
        tangent = Unit(u * (1.0f - t) + w * t);
        point = gates[stop - 1].get_cross() * (1.0f - t) + gates[stop].get_cross() * t;
    }
    // The line is followed in the plane. T has no height, and P takes the height of the point
    // passed in.
    T = UMath::Vector3(tangent.x, 0.0f, tangent.y);
    P = UMath::Vector3(point.x, p.y, point.y);
}

// Steering.

AIVehicleControlSteeringPid::AIVehicleControlSteeringPid(AIVehicleControlParams &p)
    : AIVehicleControl(p), mBodyError(new PidError(60, 20, 30.0f)),
      mHeadingError(new PidError(60, 20, 30.0f)), mResponsiveness(1.0f) {
    // Front springs of stiffness 20 or less give 0, 80 gives 0.5 and 140 or more gives 1. Without
    // attributes the value stays at 1. Update uses it to weaken the derivative term at speed.
    if (IVehicle *vehicle = GetVehicle()) {
        const Attrib::Gen::vehicle car(VehicleCollection(vehicle));
        if (car.GetLayoutPointer())
            mResponsiveness = Clamp((car.SPRING_STIFFNESS().Front - 20.0f) * 0.008333334f, 0.0f, 1.0f);
    }
}

AIVehicleControlSteeringPid::~AIVehicleControlSteeringPid() {
    delete mBodyError;
    delete mHeadingError;
}

bool AIVehicleControlSteeringPid::CanProcess() const {
    return mParams.mVehicle && mParams.mVehicleAI && mParams.mChassis && CanSteer();
}

// Measures how far the travel direction and the nose are off the drive line, feeds the sum to the
// PID and scales the result to the car's steering range and speed. The drive gates are read as
// they stand, so this belongs after the AI has updated them.
void AIVehicleControlSteeringPid::Update(float dt) {
    SetControlSteering(0.0f);
    AIVehicle *owner = GetOwner();
    ISimable *simable = GetSimable();
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!owner || !body)
        return;
    const UMath::Vector3 p = body->GetPosition();
    UMath::Vector3 f, up, r;
    body->GetForwardVector(f);
    body->GetUpVector(up);
    body->GetRightVector(r);
    const float v = body->GetSpeed();
    // The direction of travel is kept apart from the nose f, since the two differ when the car
    // slides.
    const UMath::Vector3 w = Unit(body->GetLinearVelocity());
    const driveline::gate_vector<78> &gates = owner->GetDriveGates();
    GRacerInfo *racer = GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
    const float L = owner->GetLandReactFactor();

    // These defaults aim along the car's own nose, so without gates the target angles are not
    // taken from leftover values.
    UMath::Vector3 P2 = p, T2 = f, T1 = f, P1 = p;
    float dist = 0.0f;
    if (!gates.empty()) {
        const vec2 c = gates[0].get_cross();
        P2 = UMath::Vector3(c.x, gates[0].height, c.y);
        T2 = Unit(Sub(P2, p));
        dist = Length(Sub(P2, p));
    } else {
        mHeadingError->Reset(0.0f);
    }
    // Until the car is within 8 of the first gate it heads straight for that gate. After 5 seconds
    // of racing the look ahead is used at any distance.
    if ((gates.size() >= 2 && dist < 8.0f) ||
        (GRaceStatus::fObj && GRaceStatus::fObj->GetRaceTimeElapsed() > 5.0f)) {
        float k0 = 0.0f;
        // A first probe 0.1 s ahead gives the near tangent and the curvature.
        GetTangentAhead(gates, p, 0.1f * v, T1, P1, k0);
        // Curvature counts from a radius of 30 and is full at 10; a radius of 20 gives 0.25. The
        // aim point then moves from 0.4 s ahead towards 0.6 s, so at speed 30 it goes from 12 up
        // to 18.
        const float k = Clamp((k0 - 0.0333333f) / 0.0666667f, 0.0f, 1.0f);
        GetTangentAhead(gates, p, v * (0.4f + 0.2f * k * k) * (1.0f + L), T2, P2, k0);
    }
    const IChassis *chassis = GetSuspension();
    const bool finishedDrag = racer && InDragRace() && racer->IsFinishReason(GRacerInfo::kReason_Completed);
    // With both front wheels off the ground, or hardly any speed, steering has no hold. The method
    // leaves before an error is recorded, so such moments do not enter the PID history.
    if ((!owner->GetReverseOverride() && v < 0.03f) || finishedDrag || !chassis ||
        (chassis->GetCompression(0) == 0.0f && chassis->GetCompression(1) == 0.0f)) {
        StraightenSteering();
        return;
    }
    const UMath::Vector3 D2 = Unit(Sub(P2, p));
    const float a1 = Ang(w, T1, up), a2 = Ang(f, T1, up), a3 = Ang(w, D2, up), a4 = Ang(f, D2, up);
    const float slant = gates.empty() ? 0.0f : gates[0].roadslant;
    const float s = CurveValue("steering_error_scaling",
                               Attrib::Gen::aicurves::SPEED_PROGRESSION_ERROR_SCALING_Key(), v * 2.23698997f);
    // The angles to the aim point weigh five times those to the near tangent. With L 0, s 1, no
    // slant and all four angles 0.1, the error is 0.16 + 0.8 = 0.96. As L rises to 1 the tangent
    // part fades out and the aim part grows to 5.
    const float error = s * (0.8f * (1.0f - L) * (a1 + a2) + (4.0f + L) * (a3 + a4)) - 0.5f * slant;
    mHeadingError->Record(error, dt, false, false);

    // The derivative term keeps full strength up to about 26.8 and falls to a fifth at twice that
    // speed, for a car with full responsiveness. At responsiveness 0 it is not reduced.
    const float damp = 1.0f - 0.8f * Clamp(mResponsiveness * (v - 26.8216362f) / 26.8216362f, 0.0f, 1.0f);
    const Attrib::Gen::vehicle car(VehicleCollection(GetVehicle()));
    const float P = car.GetLayoutPointer() ? car.SteeringPID_P() : 0.0f;
    const float I = car.GetLayoutPointer() ? car.SteeringPID_I() : 0.0f;
    const float D = car.GetLayoutPointer() ? car.SteeringPID_D() : 0.0f;
    const float maxSteering = chassis->GetMaxSteering();
    float out = 0.0f;
    // No wheel angle to steer by: no steering.
    if (maxSteering > 0.0f)
        out = (P * mHeadingError->fCurrentError + I * mHeadingError->GetErrorIntegral() +
               damp * D * mHeadingError->GetErrorDerivative()) /
              (2.0f * 3.14159265f * maxSteering);
    // S both scales and bounds the steering: with 0.5, an output of 0.6 becomes 0.3 and an output
    // of 2 stops at 0.5.
    const float S = Clamp(
        CurveValue("steering_speed_limits", Attrib::Gen::aicurves::SPEED_TO_STEERING_Key(), v), -1.0f, 1.0f);
    owner->SetSteeringBehind(false);
    // While reversing is forced the PID result is dropped for full lock, with the sign taken from
    // the side on which the drive target lies.
    if (owner->GetReverseOverride())
        out = Dot(r, owner->GetDriveTarget()) > 0.0f ? 1.0f : -1.0f;
    else
        out = Clamp(out * S, -S, S);
    SetControlSteering(out);

    if (GRaceStatus::fObj) {
        const GRaceParameters *parms = GRaceStatus::fObj->GetRaceParameters();
        const GRace::Mode mode =
            parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_None;
        if ((mode == GRace::kRaceMode_Grip || mode == GRace::kRaceMode_HighSpeedChallenge) && GetVehicle()) {
            const float a = std::fabs(out);
            // The aid level follows how hard the car steers, whatever the direction: 0.05 gives 1,
            // 0.1 gives 2, 0.2 gives 3 and 0.3 gives 4.
            const int level = a < 0.0888889f ? 1 : (a < 0.1555556f ? 2 : (a < 0.2666667f ? 3 : 4));
            GetVehicle()->SetDriverAidLevel(TRACTION_CONTROL, level, true);
        }
    }
}

// Gas, brake and gears.

AIVehicleControlThrottlePid::AIVehicleControlThrottlePid(AIVehicleControlParams &p)
    : AIVehicleControl(p), mThrottleBrake(0.0f), mPrevDesiredSpeed(0.0f), mVelocityError(nullptr),
      mThrottleBrakeController(nullptr), mLastCheckRPM(0.0f), mNumTimesChecked(0), mRPMReved(false),
      mDragStagingDelayStartTime(0.0f), mNumberOfShifts(0), mTotalTries(0), mTotalThreshold(0.0),
      mDragThrottle(-1.0f), bFeatherUp(true), mFeatherPatternStep(0), mRevStepDuration(0.0f), mMinRPMPct(),
      mMaxRPMPct(), mRevUPThrottle(), mGoFullThrottleFromTheStart(false), mUseWheelieNOS(false),
      mShiftEarly(false), bLastShiftUp(false), mNoShiftTimer(-1.0f), bNeedGearShiftDelay(true),
      mShiftDelay(0.0f), mMaxShiftMistakeCount(0), prevWheelieAngle(0.0f) {
    mVelocityError = new PidError(4, 4, 30.0f);
    mThrottleBrakeController = new AdaptivePIDControllerSimple(eMIT_RULE, 0.1f, 4, 4);
    // Reset also sets up the controller's gains through mThrottleBrakeController, so it must come
    // after both allocations.
    Reset();
    InitFeatherPattern();
}

AIVehicleControlThrottlePid::~AIVehicleControlThrottlePid() {
    delete mVelocityError;
    delete mThrottleBrakeController;
}

// While reversing is forced this control stands aside and Update is not meant to run.
bool AIVehicleControlThrottlePid::CanProcess() const {
    return mParams.mVehicle && mParams.mVehicleAI && CanThrottle() &&
           !mParams.mVehicleAI->GetReverseOverride();
}

void AIVehicleControlThrottlePid::Reset() {
    mThrottleBrake = mPrevDesiredSpeed = mLastCheckRPM = 0.0f;
    mNumTimesChecked = 0;
    mRPMReved = false;
    mDragStagingDelayStartTime = 0.0f;
    mNumberOfShifts = mTotalTries = 0;
    mTotalThreshold = 0.0;
    bLastShiftUp = false;
    mShiftDelay = 0.0f;
    mGoFullThrottleFromTheStart = mShiftEarly = false;
    mDragThrottle = -1.0f;
    bFeatherUp = true;
    mNoShiftTimer = -1.0f;
    bNeedGearShiftDelay = true;
    // Allows one wrong shift in a drag race until the next reset; DoDragThrottleGear counts it
    // down.
    mMaxShiftMistakeCount = 1;
    const AIVehicle *owner = GetOwner();
    // Drawn once here, so the choice of NOS in a wheelie holds until the next reset.
    mUseWheelieNOS = bRandom(1.0f) <
                     FloatOf(owner ? owner->GetAggressionAttributes() : nullptr, "DragWheelieUseNOSChance");
    ResetThrottleController();
}

void AIVehicleControlThrottlePid::ResetThrottleController() {
    AdaptivePIDControllerSimple &c = *mThrottleBrakeController;
    c.SetTimeSlice(0.1f);
    // The gains are held at zero or below, the same sign as the P gain that Update forces at low
    // speed.
    c.SetCoefficientClamp(eP_TERM, -0.4f, 0.0f);
    c.SetCoefficientClamp(eI_TERM, -0.6f, 0.0f);
    c.SetCoefficientClamp(eD_TERM, -0.01f, 0.0f);
    for (ePIDTerm t : {eP_TERM, eI_TERM, eD_TERM}) {
        c.SetTuningThreshold(t, 0.01f);
        c.SetAdaptationGain(t, 5e-6f);
    }
    mDragStagingDelayStartTime = 0.0f;
    mLastCheckRPM = 0.0f;
    mRPMReved = false;
}

void AIVehicleControlThrottlePid::InitFeatherPattern() {
    const AIVehicle *owner = GetOwner();
    const Attrib::Instance *a = owner ? owner->GetAggressionAttributes() : nullptr;
    for (int i = 0; i < 4; ++i) {
        mRevUPThrottle[i] = 0.4f + bRandom(0.5f);
        // The window moves in from both ends by a random share, so the four steps rev between
        // different limits.
        mMinRPMPct[i] = FloatOf(a, "LaunchRPMWindowPctMin") + bRandom(0.25f);
        mMaxRPMPct[i] = FloatOf(a, "LaunchRPMWindowPctMax") - bRandom(0.4f);
    }
    mFeatherPatternStep = 0;
    mRevStepDuration = 0.0f;
}

void AIVehicleControlThrottlePid::AdvanceFeatherStep() {
    // The timer is cleared when the pattern wraps, not at each step, so it covers the whole
    // pattern. Once it passes 5 seconds, FeatherThrottle moves on one step per call until the wrap
    // clears it.
    if (++mFeatherPatternStep > 3) {
        mFeatherPatternStep = 0;
        mRevStepDuration = 0.0f;
    }
}

// Blips the gas between two rev limits. With a redline of 8000 and a window of 0.5 to 0.8, the
// step's gas is held until the revs pass 6400, then released until they drop below 4000, and the
// next step begins. The result goes into mThrottleBrake, which the caller still has to pass on.
void AIVehicleControlThrottlePid::FeatherThrottle(float dt) {
    const AIVehicle *owner = GetOwner();
    const IEngine *engine = owner ? owner->GetEngine() : nullptr;
    const float rpm = engine ? engine->GetRPM() : 0.0f;
    const float redline = engine ? engine->GetRedline() : 0.0f;
    const int s = mFeatherPatternStep;
    if (bFeatherUp) {
        if (rpm > redline * mMaxRPMPct[s])
            bFeatherUp = false;
        mThrottleBrake = mRevUPThrottle[s];
    } else {
        if (rpm < redline * mMinRPMPct[s]) {
            bFeatherUp = true;
            AdvanceFeatherStep();
        }
        mThrottleBrake = 0.0f;
    }
    if (mRevStepDuration > 5.0f)
        AdvanceFeatherStep();
    else
        mRevStepDuration += dt;
}

void AIVehicleControlThrottlePid::DoDragStagingThrottle(float dt) {
    IVehicle *vehicle = GetVehicle();
    if (vehicle)
        vehicle->SetDriverAidLevel(TRACTION_CONTROL, 0, false);
    // For the first second the throttle keeps its earlier value. Update clears this timer while a
    // drag car is staging in the ordinary way, so the wait starts afresh.
    if (mDragStagingDelayStartTime < 1.0f) {
        mDragStagingDelayStartTime += dt;
        return;
    }
    const IChassis *chassis = GetSuspension();
    const float boost = chassis ? chassis->GetDragBoost() : 0.0f;
    const AIVehicle *owner = GetOwner();
    const float target = owner ? owner->GetDragStagingTargetBoost() : 0.0f;
    const IEngine *engine = owner ? owner->GetEngine() : nullptr;
    if (!vehicle || !engine) {
        mThrottleBrake = 0.8f;
        return;
    }
    const Attrib::Gen::vehicle car(VehicleCollection(vehicle));
    UMath::Vector3 window(0.0f, 0.0f, 0.0f);
    if (car.GetLayoutPointer())
        window = Physics::Info::GetCurrentBoostWindow(car, boost);
    const float lo = engine->GetMinRPM(), hi = engine->GetMaxRPM(), range = hi - lo;
    // The window's y is its centre and x its width, as fractions of the rev range. With revs from
    // 1000 to 9000, y 0.5 and x 0.2, it runs from 4200 to 5800.
    const float low = lo + (window.y - window.x * 0.5f) * range;
    const float high = lo + (window.y + window.x * 0.5f) * range;
    const float rpm = engine->GetRPM();
    if (rpm < low && !mRPMReved) {
        mThrottleBrake = 1.0f;
    } else {
        // Once the window has been reached the flag stays set, so revs falling below it no longer
        // decide the gas. From then on it eases to 0.15 only while the boost is under its target
        // and the revs are at or above the top of the window.
        mRPMReved = true;
        mThrottleBrake = boost < target && rpm >= high ? 0.15f : 1.0f;
    }
}

// Shifts by chance around the shift point, so that the moment varies as with a human driver. The
// direction of the revs since the last check decides whether a shift up or down is considered;
// steady revs do neither.
void AIVehicleControlThrottlePid::DoManualAIShifting() {
    ITransmission *box = GetTransmission();
    const AIVehicle *owner = GetOwner();
    const IEngine *engine = owner ? owner->GetEngine() : nullptr;
    const IVehicle *vehicle = GetVehicle();
    if (!box || !engine || mNoShiftTimer > 0.0f || box->IsGearChanging() || box->IsReversing() ||
        (vehicle && (vehicle->IsStaging() || vehicle->IsDragStaging())))
        return;
    const GearID gear = box->GetGear(), top = box->GetTopGear();
    const float rpm = engine->GetRPM();
    if (box->IsGearChanging()) {
        mLastCheckRPM = rpm;
        return;
    }
    // Common bookkeeping for both directions. Clearing the tries lets the chance start low again,
    // and the timer blocks another shift for a second.
    auto shifted = [&](GearID to, float chance, bool up) {
        box->Shift(to);
        mTotalTries += mNumTimesChecked;
        mNumTimesChecked = 0;
        ++mNumberOfShifts;
        mTotalThreshold += chance;
        bLastShiftUp = up;
        mNoShiftTimer = 1.0f;
    };
    if (gear < top && rpm > mLastCheckRPM) {
        const float s = box->GetShiftPoint(gear, static_cast<GearID>(gear + 1));
        if (rpm > s - 300.0f) {
            ++mNumTimesChecked;
            float n;
            if (rpm <= s) {
                // The bonus grows by one step per 100 revs on the way to the shift point, and
                // above it shrinks by thirds of the span to the redline. With a shift point of
                // 7000 and 6850 revs, n is 1, and the first try has a chance of 1 + 1 + 10 = 12 in
                // 100. Each further try adds one.
                n = std::floor((rpm - (s - 300.0f)) / 100.0f);
            } else {
                const float span = (engine->GetRedline() - s) / 3.0f;
                // An empty span above the shift point gives no extra chance.
                n = span > 0.0f ? std::fmax(0.0f, 3.0f - std::floor((rpm - s) / span)) : 0.0f;
            }
            const float chance = 1.0f + static_cast<float>(mNumTimesChecked) + 10.0f * n;
            if (bRandom(100.0f) < chance)
                shifted(static_cast<GearID>(gear + 1), chance, true);
        }
    } else if (gear > G_FIRST && rpm < mLastCheckRPM) {
        const float s = box->GetShiftPoint(gear, static_cast<GearID>(gear - 1));
        if (rpm < s + 300.0f) {
            ++mNumTimesChecked;
            float n;
            if (rpm >= s) {
                // The mirror image for shifting down, in steps of 150 revs: with a shift point of
                // 3000, 3100 revs give an n of 1.
                n = std::floor((s + 300.0f - rpm) / 150.0f);
            } else {
                const float span = (s - engine->GetMinRPM()) / 2.0f;
                n = span > 0.0f ? std::fmax(0.0f, 2.0f - std::floor((s - rpm) / span)) : 0.0f;
            }
            const float chance = 1.0f + static_cast<float>(mNumTimesChecked) + 10.0f * n;
            if (bRandom(100.0f) < chance)
                shifted(static_cast<GearID>(gear - 1), chance, false);
        }
    }
    mLastCheckRPM = rpm;
}

// Tells the caller whether NOS is running, either started now or earlier. It is started in third
// gear only; in other gears the answer depends on what the engine reports.
bool AIVehicleControlThrottlePid::DoWheelieNOS() {
    const ITransmission *box = GetTransmission();
    const AIVehicle *owner = GetOwner();
    const IEngine *engine = owner ? owner->GetEngine() : nullptr;
    if (!engine)
        return false;
    if (box && box->GetGear() == G_THIRD && engine->HasNOS() && !engine->IsNOSEngaged()) {
        SetControlNOS(true);
        return true;
    }
    return engine->IsNOSEngaged();
}

void AIVehicleControlThrottlePid::DoDragThrottleGear(float dt) {
    AIVehicle *owner = GetOwner();
    ITransmission *box = GetTransmission();
    const IEngine *engine = owner ? owner->GetEngine() : nullptr;
    const IChassis *chassis = GetSuspension();
    const ISimable *simable = GetSimable();
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    const bool wheelie = InWheelieRace();
    if (!owner || owner->GetDriveSpeed() <= 0.0f) {
        // No wish to move means full braking demand, which Update turns into the brake.
        mDragThrottle = -1.0f;
    } else if ((box && box->IsGearChanging()) || !owner->ReadyToStart() || !box || !engine) {
        // Waiting: the demand stays.
    } else {
        UMath::Vector3 fwd(0.0f, 0.0f, 1.0f);
        if (body)
            body->GetForwardVector(fwd);
        const float pitch = std::asin(Clamp(fwd.y, -1.0f, 1.0f)) * 57.2957795f;
        // The pitch rate in degrees per second shows whether the nose rises or sinks. A zero dt
        // gives no rate instead of a division by zero.
        const float rate = dt > 0.0f ? (pitch - prevWheelieAngle) / dt : 0.0f;
        prevWheelieAngle = pitch;
        const float rpm = engine->GetRPM(), redline = engine->GetRedline();
        const GearID gear = box->GetGear(), top = box->GetTopGear();
        // The front is coming down with the revs already high, which calls for a shift up before
        // the wheelie ends.
        bool falling = wheelie && pitch > 15.0f && rate < -0.4f && rpm > 0.7f * redline;
        const bool frontUp =
            chassis && chassis->GetCompression(0) == 0.0f && chassis->GetCompression(1) == 0.0f;
        const bool early = mShiftEarly && rpm > 0.7f * redline;
        bool up;
        if (wheelie && frontUp)
            up = owner->IsGearShiftEnabled() && (rpm > 0.83f * redline || gear == G_NEUTRAL);
        else
            up = gear != top && rpm > box->GetShiftPoint(gear, static_cast<GearID>(gear + 1));
        const bool down =
            gear > G_FIRST && rpm < 0.5f * box->GetShiftPoint(gear, static_cast<GearID>(gear - 1));
        // NOS can stand in for the shift: if it runs, falling is cleared and no gear change is
        // asked for on that account.
        if (mUseWheelieNOS && frontUp && wheelie && falling && gear != G_FIRST)
            falling = !DoWheelieNOS();
        if ((early || up || down || falling) && mNoShiftTimer < 0.0f) {
            // The delay is drawn once for a wanted shift and not at every update, or it would
            // never run out. The other branch sets the flag again when no shift is due.
            if (bNeedGearShiftDelay) {
                const Attrib::Instance *a = owner->GetAggressionAttributes();
                const char *lo = "DragShiftingAbilityMin", *hi = "DragShiftingAbilityMax";
                if (gear == G_NEUTRAL)
                    lo = "DragLanchAbilityMin", hi = "DragLanchAbilityMax";
                else if (frontUp)
                    lo = "DragWheelieAbilityMin", hi = "DragWheelieAbilityMax";
                const float min = FloatOf(a, lo), max = FloatOf(a, hi);
                const float ability = min + (max - min) * bRandom(1.0f);
                // With limits of 0.2 and 0.6 and a draw of 0.5, the ability is 0.4 and the delay
                // lies between 0 and 0.4 s, so a smaller ability value means quicker shifts.
                mShiftDelay = bRandom(ability);
                if (gear == G_NEUTRAL) {
                    // Leaving neutral waits about 3 s. With a chance of 0.5 and an ability of 0.4
                    // the base is 2.8: a further 0.3 gives 3.1 and stays, while 0.1 gives 2.9,
                    // which counts as an early start and is replaced by a time from 2.0 to 2.7.
                    mShiftDelay += 3.0f - FloatOf(a, "DragJumpTheGunChance") * ability;
                    if (mShiftDelay < 3.0f)
                        mShiftDelay = 2.7f - bRandom(0.7f);
                }
                mGoFullThrottleFromTheStart = bRandom(1.0f) < FloatOf(a, "DragGoFullThrottleChance");
                mShiftEarly = bRandom(1.0f) < FloatOf(a, "DragShiftEarlyChance");
                bNeedGearShiftDelay = false;
            }
            // Update counts the delay down after this method has run, so even a delay of zero
            // waits until the next update.
            if (mShiftDelay < 0.0f) {
                if (down) {
                    box->Shift(static_cast<GearID>(gear - 1));
                    mNoShiftTimer = 1.0f;
                } else if (gear < top) {
                    const float mistake = FloatOf(owner->GetMistakesAttributes(), "DragShiftMistakeChance");
                    // A mistake shifts down instead of up. It needs a gear above first, so it
                    // cannot end in neutral.
                    if (gear > G_FIRST && mMaxShiftMistakeCount > 0 && bRandom(1.0f) < mistake) {
                        box->Shift(static_cast<GearID>(gear - 1));
                        --mMaxShiftMistakeCount;
                    } else {
                        box->Shift(static_cast<GearID>(gear + 1));
                    }
                    mNoShiftTimer = 1.0f;
                }
                mDragThrottle = 0.65f;
            }
        } else {
            bNeedGearShiftDelay = true;
            // Slip is read on the front wheels when the torque split sends them more than a tenth,
            // and on the rear wheels otherwise.
            const bool front = box->GetTorqueSplit() > 0.1f;
            const unsigned int w0 = front ? 0 : 2;
            const float a = chassis ? chassis->GetWheelSlipRatio(w0) : 0.0f;
            const float b = chassis ? chassis->GetWheelSlipRatio(w0 + 1) : 0.0f;
            const float peak = chassis ? chassis->GetWheelPeakLongForceSlipRatio(static_cast<int>(w0)) : 0.0f;
            if (frontUp && !wheelie)
                mDragThrottle = 0.5f;
            else if (mGoFullThrottleFromTheStart && (gear == G_FIRST || gear == G_SECOND) && !wheelie)
                mDragThrottle = 1.0f;
            else if ((a < peak || b < peak) && rate < 13.0f)
                mDragThrottle = std::fmin(1.0f, mDragThrottle * 1.15f);
            else if (frontUp)
                mDragThrottle = 0.5f;
            else
                mDragThrottle *= 0.95f;
        }
    }
    if (box && box->GetGear() == G_NEUTRAL) {
        // In neutral the demand is not used; the engine is revved against the handbrake until the
        // launch shift.
        FeatherThrottle(dt);
        SetControlHandBrake(1.0f);
    } else {
        mThrottleBrake = mDragThrottle;
    }
}

// Chooses one source for mThrottleBrake, from -1 for full braking to 1 for full gas, and then
// splits it into the brake and gas controls. The order of the branches matters: staging states
// come before normal driving, and a car to be turned round comes before the drag and speed
// controls.
void AIVehicleControlThrottlePid::Update(float dt) {
    SetControlBrake(0.0f);
    SetControlThrottle(0.0f);
    SetControlHandBrake(0.0f);
    AIVehicle *owner = GetOwner();
    IVehicle *vehicle = GetVehicle();
    if (!owner || !vehicle)
        return;
    const bool drag = InDragRace();
    ISimable *simable = GetSimable();
    GRacerInfo *racer = GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
    ITransmission *box = GetTransmission();
    if (!owner->IsAutomaticShift() && !owner->UseDragThrottle())
        DoManualAIShifting();

    const GRacerInfo::State state = racer ? racer->GetState() : GRacerInfo::kState_None;
    if (vehicle->IsDragStaging()) {
        DoDragStagingThrottle(dt);
    } else if (drag && (state == GRacerInfo::kState_PreStaging || state == GRacerInfo::kState_PostStaging ||
                        state == GRacerInfo::kState_Handicap)) {
        if (state == GRacerInfo::kState_Handicap)
            FeatherThrottle(dt);
        else
            mThrottleBrake = 0.0f;
        SetControlHandBrake(1.0f);
    } else if (vehicle->IsStaging()) {
        if (vehicle->GetDriverStyle() == STYLE_DRAG) {
            mThrottleBrake = 0.0f;
            // Clears what DoDragStagingThrottle remembers, so drag staging begins with its wait
            // and a new run up to the boost window.
            mRPMReved = false;
            mDragStagingDelayStartTime = 0.0f;
        } else {
            mThrottleBrake = 0.8f;
        }
    } else if (!owner->IsReversingSpeed() && owner->IsSteeringBehind()) {
        // Full gas against the handbrake while the target lies behind and the car is not
        // reversing.
        mThrottleBrake = 1.0f;
        SetControlHandBrake(1.0f);
    } else if (owner->UseDragThrottle()) {
        DoDragThrottleGear(dt);
    } else {
        const bool reversing = box && box->IsReversing();
        const float desired = owner->GetDriveSpeed();
        const float speed = vehicle->GetSpeed();
        float drop = 0.0f;
        const IChassis *chassis = GetSuspension();
        const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
        const Attrib::Gen::vehicle car(VehicleCollection(vehicle));
        if (speed > desired && chassis && box && car.GetLayoutPointer() && body) {
            const unsigned int wheel = box->GetTorqueSplit() > 0.0f ? 0 : 2;
            const float radius = chassis->GetWheelRadius(wheel);
            const float mass = car.MASS();
            // No coast-down prediction for a car without mass or wheels.
            if (mass > 0.0f && radius > 0.0f) {
                const float dragForce = chassis->GetDragCoefficient() * speed * speed;
                const float torque = std::fabs(box->GetEngineBrakingTorque());
                const float engineBrake = torque != 0.0f ? torque / radius : 0.0f;
                UMath::Vector3 fwd;
                body->GetForwardVector(fwd);
                // The height part of the unit forward vector is the sine of the slope, so uphill
                // adds to the slowing and downhill takes from it.
                const float slope = Unit(fwd).y;
                const float decel = std::fmax(0.0f, dragForce + engineBrake + slope * 9.8f * mass) / mass;
                // Speed the car will lose by itself is added to the target, so the brakes are not
                // used for it. At 31 with 30 wanted, a slowing of 4 and a dt of 0.1 give 0.1. The
                // cap keeps the raised target from passing the present speed.
                drop = std::fmin(decel * dt * 0.25f, speed - desired);
            }
        }
        const float error = speed - desired;
        mVelocityError->Record(error, dt, false, false);
        if (desired == 0.0f) {
            mThrottleBrake = -1.0f;
        } else if (reversing) {
            // In reverse gear, rolling forwards faster than 1 is braked first; after that the gas
            // is on below the wanted speed and a light brake above it.
            mThrottleBrake = speed > 1.0f ? -1.0f : (speed < desired ? 0.8f : -0.3f);
        } else if (speed < -1.0f) {
            mThrottleBrake = -1.0f;
        } else {
            // A jump of the wanted speed by more than 1 would look like a sudden change of error,
            // so the derivative term is left out for that update.
            const eRecordingInstruction instruction = std::fabs(desired - mPrevDesiredSpeed) > 1.0f
                                                          ? eINSTRUCTION_IGNORE_DERIVATIVE_TERM
                                                          : eINSTRUCTION_NONE;
            const float model = VelocityErrorModelGraph.GetValue(error);
            mThrottleBrakeController->Update(std::fabs(desired + drop), speed, model, dt, instruction);
            // Below 10 the adapted gains give way to a plain proportional control.
            if (speed < 10.0f) {
                mThrottleBrakeController->ForceCoefficient(eP_TERM, -1.0f);
                mThrottleBrakeController->ForceCoefficient(eI_TERM, 0.0f);
                mThrottleBrakeController->ForceCoefficient(eD_TERM, 0.0f);
            }
            // The controller's output is a change to the demand, not the demand itself. The clamp
            // below is stored back, so the sum cannot run far past full gas or full brake.
            mThrottleBrake += mThrottleBrakeController->GetOutput();
        }
    }

    mPrevDesiredSpeed = owner->GetDriveSpeed();
    mThrottleBrake = Clamp(mThrottleBrake, -1.0f, 1.0f);
    // Braking from the demand stops at 0.8; the full 1.0 is kept for the hold before the start.
    SetControlBrake(std::fmin(0.8f, std::fmax(-mThrottleBrake, 0.0f)));
    float gas;
    if (drag) {
        gas = Clamp(mThrottleBrake, 0.0f, 1.0f);
    } else if (!owner->CanStart() && !SkipFE) {
        if (box)
            box->Shift(G_NEUTRAL);
        FeatherThrottle(dt);
        // Replaces the brake set above. The car stands in neutral with the engine revving until it
        // may start.
        SetControlBrake(1.0f);
        gas = mThrottleBrake;
    } else {
        if (box && box->GetGear() == G_NEUTRAL && !box->IsGearChanging())
            box->Shift(G_FIRST);
        const IChassis *chassis = GetSuspension();
        const float speed = vehicle->GetSpeed();
        // A car sliding by 0.05 or more at a speed of 5 or above gets at most half gas.
        const float cap = std::fabs(vehicle->GetSlipAngle()) < 0.05f || speed < 5.0f ? 1.0f : 0.5f;
        gas = std::fmin(cap, std::fmax(mThrottleBrake, 0.0f)) * (1.0f - owner->GetLandReactFactor());
        if (chassis) {
            const float slip =
                std::fabs((chassis->GetWheelSlipAngle(0) + chassis->GetWheelSlipAngle(1)) * 0.5f);
            // The gas fades out as the front tyres slip sideways, from none at about 0.008 to all
            // at 0.125; an average of 0.067 takes half of it away. At low speed the fade is not
            // applied.
            const float k = Clamp((slip - 0.00833334029f) / 0.116666757f, 0.0f, 1.0f);
            if (speed > 4.16669989f)
                gas *= 1.0f - k;
        }
    }
    SetControlThrottle(gas);
    // Both timers run on below zero, and the tests in the shifting methods look at their sign.
    // Counting here, after their use, takes the current dt off a delay set in this same update.
    mNoShiftTimer -= dt;
    mShiftDelay -= dt;
}
