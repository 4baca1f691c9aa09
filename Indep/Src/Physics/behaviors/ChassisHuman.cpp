/*
 * Builds the records that a player car's chassis runs on, answers questions about its wheels and
 * steers it. The constructor and SetAttributes convert vehicle attributes into tyre, suspension,
 * transmission, aerodynamic and stability state, while LoadHumanSpecs keeps flat copies that are
 * looked up by speed. DoSteering takes one steer value, either from a steering model fed with the
 * player's inputs or from the AI formula, and turns it into two front wheel headings. The body,
 * gearbox, AI and damage interfaces belong to the owner, can be null, and are fetched again when a
 * behaviour changes. Per-wheel arrays share one order: front left, front right, rear left, rear
 * right.
 */
#include "Physics/behaviors/ChassisHuman.hpp"

#include <algorithm>
#include <cmath>

#include "Animation/NIS.hpp"
#include "Generated/AttribSys/table_data.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/SteeringDrift.hpp"
#include "Physics/SteeringHuman.hpp"
#include "Physics/VehicleSystem.hpp"
#include "UMath/UVector3.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kInch = 0.0254f;
// Turns pounds per inch into newtons per metre: a 200 lb/in spring becomes about 35025 N/m.
constexpr float kLbPerInch = 175.1268f;
// Turns foot-pounds into newton metres: 1000 ft-lb of brake torque becomes 1355.8 N·m.
constexpr float kFtLb = 1.3558f;
constexpr float kTiny = 1e-6f;
// Degrees in one radian. Dividing by it gives radians, multiplying by it gives degrees.
constexpr float kDegrees = 57.2958f;
// Key of the table_data entry whose curve the constructor copies into mThrottleControlSafe.
constexpr unsigned int kThrottleControlSafe = 0x9793F3D1u;

float Clamp(float v, float a, float b) {
    return std::min(std::max(v, a), b);
}

// A zero vector comes back unchanged, which avoids a division by zero; callers then work with a
// zero direction instead of NaN.
UVector3 Unit(const UVector3 &v) {
    const float m = v.Magnitude();
    return m > 0.0f ? v * (1.0f / m) : v;
}

// The caller owns the returned model. INVALID_STEERING would fall into the default and yield
// racing steering, so VerifySteeringType filters it out before calling.
SteeringHuman *MakeSteering(SteeringTypes type) {
    switch (type) {
    case DRIFT_STEERING:
        return new SteeringDrift();
    case DRAG_STEERING:
        return new SteeringDrag();
    case SPEED_CHALLENGE_STEERING:
        return new SteeringSpeedChallenge();
    default:
        return new SteeringRacing();
    }
}

// A style without a model of its own gives INVALID_STEERING, which VerifySteeringType takes as
// "keep the current model".
SteeringTypes SteeringForStyle(int style) {
    switch (style) {
    case STYLE_DRIFT:
        return DRIFT_STEERING;
    case STYLE_RACING:
        return RACING_STEERING;
    case STYLE_DRAG:
        return DRAG_STEERING;
    case STYLE_HIGH_SPEED:
        return SPEED_CHALLENGE_STEERING;
    default:
        return INVALID_STEERING;
    }
}

} // namespace

// These four are mutable globals declared extern in the header, so the numbers here are only
// starting values.
float EBrake180Yaw = 0.3f;
float EBrake180Speed = 80.0f;
int Tweak_SimulateSurfaceTypes = 1;
int Tweak_WantDraftingEffect = 1;

ChassisHuman::ChassisHuman(const BehaviorParams &bp, const SuspensionParams &)
    : Chassis(bp, false), mTransmissionState{},
      mVehicleInfo(GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()),
      mPVehicle(GetIOwner()->GetAttributes()), mRB(nullptr), mCollisionBody(nullptr), mTransmission(nullptr),
      mHumanAI(nullptr), mVehicleAI(nullptr), mDamagePhysics(nullptr), mPreviousSpeed(0.0f), mDragBoost(0.0f),
      mDragStgHasRPMReturnedToIdle(false), mDragStgHasRPMBeenPositive(false),
      mDragStgSecondsSinceRPMReturnedToIdle(0.0f),
      mDragStgHasPreStagingAngle(false), mStabilityManagementState{}, mStabilityManagementResult{},
      mStabilityManagementMaxLevel(4), mDriftAssistLevel(0), mDriftGlueToRoadLevel(0),
      mDriftDynamicBrakeLevel(0), mDriftSpeedControlLevel(0), mRacelineAssistLevel(0), mBrakingAssistLevel(0),
      mSteering(nullptr), mSteeringWheelAngles{0.0f, 0.0f}, mSteeringError(0.0f),
      mSteeringErrorTimer(0.0f), mAeroState{}, mAeroResult{}, mSuspensionState{}, mSuspensionResult{},
      mSteeringType(kGamePad), mNumberOfWheelsOnBand(0), mForceCompressionValue{},
      mForcedCompression(false), mTireState{}, mTirePatchState{}, mTireResult{},
      mWheelRemoved{}, mTraction{1.0f, 1.0f, 1.0f, 1.0f}, mMeanPastForward{}, mDynamicSlipAngle{},
      mTumblingExtraRide(0.0f), mTumblingExtraSide(0.0f), mTumblingExtraShift(0.0f), mSlidingSideWays(0.0f),
      mGoingBackward(false), mDragStagingAngle(0.0f), mDragStagingRoadTangent(0.0f, 0.0f, 0.0f),
      mDragStagingRoadRight(0.0f, 0.0f, 0.0f), mDragStagingStartTransform(UMath::Matrix4::kIdentity),
      mExtraFishTailDirection(0.0f), mExtraFishTailTimer(0.0f), mShock_specs{}, mShock_ext_specs{},
      bAICatchOverride(false), mHuman{} {
    // The interfaces must be fetched first: Weight, CreateTires and the aerodynamic preparation
    // read mass, gravity and body size through them and fall back to zero when the pointers are
    // null.
    FetchInterfaces();
    Sim::Collision::AddListener(this, GetIOwner(), "ChassisHuman");
    // Racing steering is the starting model. VerifySteeringType swaps it once a race status exists
    // and the driver style asks for another.
    mSteering = new SteeringRacing();
    GiveSteeringItsParts();
    // The records are initialised before CreateTires runs, because CreateTires writes brake specs,
    // radii and patch mass into these same records and a later InitState could wipe them.
    for (unsigned int w = 0; w < 4; ++w) {
        Physics::Core::Tire::InitState(mTireState[w]);
        Physics::Core::Tire::InitResultState(mTireResult[w]);
        Physics::Core::TirePatch::InitState(mTirePatchState[w]);
    }
    Physics::Core::Aerodynamics::InitState(mAeroState);
    Physics::Core::Aerodynamics::InitResultState(mAeroResult);
    CreateTires();
    PrepareAerodynamics(mVehicleInfo, Weight());
    PrepareTransmission(mVehicleInfo);
    PrepareSuspension(mVehicleInfo);
    PrepareStabilityManagement(mVehicleInfo);
    mStabilityManagementResult.isOn = false;
    const float mass = mRB ? mRB->GetMass() : 0.0f;
    for (unsigned int w = 0; w < 4; ++w)
        mSuspensionResult.compression[w] = GuessCompression(w, mass * 0.25f);
    // The table object is local to the constructor, so its curve is cloned into the member rather
    // than referred to.
    Attrib::Gen::table_data safe(kThrottleControlSafe);
    mThrottleControlSafe.Clone(safe.curveData());
    PrepareShocks(mVehicleInfo);
    LoadHumanSpecs();
}

ChassisHuman::~ChassisHuman() {
    // The constructor registered this object as a collision listener, so it has to be taken off
    // the list before it goes away; otherwise a later collision would call into a destroyed
    // chassis.
    Sim::Collision::RemoveListener(this);
    delete mSteering;
    mSteering = nullptr;
}

void *ChassisHuman::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ChassisHuman");
}

// This is the sized form of delete because the allocator wants the block's size back. The virtual
// destructor makes the size passed here that of the complete object, matching what operator new
// asked for.
void ChassisHuman::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "ChassisHuman");
}

Behavior *ChassisHuman::Construct(const BehaviorParams &bp) {
    return ConstructChassis<ChassisHuman>(bp, "ChassisHuman");
}

void ChassisHuman::FetchInterfaces() {
    auto *owner = Behavior::GetOwner();
    mRB = GetIOwner()->GetRigidBody();
    mCollisionBody = owner->Find<ICollisionBody>();
    mTransmission = owner->Find<ITransmission>();
    mHumanAI = owner->Find<IHumanAI>();
    mVehicleAI = owner->Find<IVehicleAI>();
    mDamagePhysics = owner->Find<IDamagePhysics>();
}

// Hands the steering model the current body, vehicle, tyre attributes and AI. It has to run after
// a new model is made and after the interfaces are refreshed, or the model would work without them
// or with old ones.
void ChassisHuman::GiveSteeringItsParts() {
    if (!mSteering)
        return;
    mSteering->SetCollisionBody(mCollisionBody);
    mSteering->SetVehicle(mVehicle);
    mSteering->SetTireInfo(&mVehicleInfo);
    mSteering->SetAI(mVehicleAI);
}

// Mass times gravity, so a force and not a mass. Without a rigid body or a collision body the
// result is zero.
float ChassisHuman::Weight() const {
    const float g = mCollisionBody ? mCollisionBody->GetGravity() : 0.0f;
    const float m = mRB ? mRB->GetMass() : 0.0f;
    return g * m;
}

// When one of the owner's behaviours changes, the interface pointers taken from it may no longer
// be valid, so only those belonging to the changed mechanic are looked up again. The steering
// model then gets the pointers afresh, whichever mechanic changed.
void ChassisHuman::OnBehaviorChange(const UCrc32 &mechanic) {
    Chassis::OnBehaviorChange(mechanic);
    const uint32_t m = mechanic.GetValue();
    auto *owner = Behavior::GetOwner();
    if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mCollisionBody = owner->Find<ICollisionBody>();
        mRB = GetIOwner()->GetRigidBody();
    } else if (m == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mTransmission = owner->Find<ITransmission>();
    } else if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mHumanAI = owner->Find<IHumanAI>();
        mVehicleAI = owner->Find<IVehicleAI>();
    } else if (m == BEHAVIOR_MECHANIC_DAMAGEPHYSICS.mHash32) {
        mDamagePhysics = owner->Find<IDamagePhysics>();
    }
    GiveSteeringItsParts();
}

void ChassisHuman::SetAttributes(const Attrib::Gen::pvehicle &attributes) {
    Chassis::SetAttributes(attributes);
    if (!attributes.GetConstCollection())
        return;
    // The pvehicle attributes hold a reference to the vehicle collection. If the attribute or its
    // collection cannot be found, the chassis keeps its present vehicle specs instead of half
    // replacing them.
    const void *p = attributes.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    const Attrib::Collection *c = p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
    if (!c)
        return;
    // Assigning through the base reference replaces only the vehicle attributes inside
    // mVehicleInfo and leaves the wrapper around them as it was constructed.
    static_cast<Attrib::Gen::vehicle &>(mVehicleInfo) = Attrib::Gen::vehicle(c);
    // PrepareStates ends in PrepareStabilityManagement, which sets the level back to 2. Saving it
    // here and restoring it afterwards keeps the chosen level: a player on 0 stays on 0 after the
    // attributes change.
    const int level = mStabilityManagementState.level;
    PrepareStates(mVehicleInfo);
    mStabilityManagementState.level = level;
    PrepareShocks(mVehicleInfo);
    LoadHumanSpecs();
}

void ChassisHuman::OnCollision(const Sim::Collision::Info &info) {
    if (mSteering && (info.Type() == Sim::Collision::OBJECT || info.Type() == Sim::Collision::WORLD))
        mSteering->OnCollision(info);
}

// Preparation.

void ChassisHuman::CreateTires() {
    PrepareTires(mVehicleInfo);
    for (unsigned int w = 0; w < 4; ++w) {
        mWheelRemoved[w] = false;
        mMeanPastForward[w] = UMath::Vector3(0.0f, 0.0f, 0.0f);
        mTraction[w] = 1.0f;
        mDynamicSlipAngle[w] = 0.0f;
    }
    const UMath::Vector3 d = mRB ? mRB->GetDimension() : UMath::Vector3(0.0f, 0.0f, 0.0f);
    const Attrib::Gen::vehicle &v = mVehicleInfo;
    // Track width is in metres and section width in millimetres. Subtracting one section width
    // moves the wheel points inwards by half a tyre on each side: a 1.6 track with 245 tyres gives
    // 1.355, so the wheels sit at x = -0.6775 and 0.6775.
    const float wf = v.TRACK_WIDTH().Front - v.SECTION_WIDTH().Front * 0.001f;
    const float wr = v.TRACK_WIDTH().Rear - v.SECTION_WIDTH().Rear * 0.001f;
    const float front = v.FRONT_AXLE();
    // Positions along the car are measured forwards from the body's origin, so the rear axle is
    // normally negative: a front axle at 1.3 with a wheel base of 2.6 puts the rear at -1.3.
    const float rear = front - v.WHEEL_BASE();
    mWheels[0].SetLocalArm(UMath::Vector3(-wf / 2.0f, -d.y, front));
    mWheels[1].SetLocalArm(UMath::Vector3(wf / 2.0f, -d.y, front));
    mWheels[2].SetLocalArm(UMath::Vector3(-wr / 2.0f, -d.y, rear));
    mWheels[3].SetLocalArm(UMath::Vector3(wr / 2.0f, -d.y, rear));
}

void ChassisHuman::PrepareStates(const Attrib::Gen::vehicle &vehicle) {
    CreateTires();
    PrepareSuspension(vehicle);
    PrepareTransmission(vehicle);
    PrepareAerodynamics(vehicle, Weight());
    PrepareStabilityManagement(vehicle);
}

void ChassisHuman::PrepareTires(const Attrib::Gen::vehicle &v) {
    const float mass = mRB ? mRB->GetMass() : 0.0f;
    for (unsigned int w = 0; w < 4; ++w) {
        // Last tick's forces and slip are cleared so that they cannot carry over onto tyres with
        // new specs. Angular velocity is not touched here.
        Physics::Core::Tire::Result &r = mTireResult[w];
        r.longitudeForce = r.lateralForce = r.torqueRatio = r.slip = r.isABSOn = 0.0f;
        Physics::Core::Tire::State &t = mTireState[w];
        t.brake = t.eBrake = t.maximumTorqueRatio = 0.0f;
        t.brakeSpec = Axle(v.BRAKES(), w) * kFtLb;
        t.eBrakeSpec = v.EBRAKE() * kFtLb;
        t.radius = Physics::Info::WheelDiameter(v, w < 2) / 2.0f;
        t.slipSlope0 = v.TORQUE_SLIP_SLOPE0();
        // w / 2 turns the wheel index into an axle index: wheels 0 and 1 give 0, wheels 2 and 3
        // give 1.
        Physics::Info::PrepareTirePatch(v, mTirePatchState[w], static_cast<int>(w / 2));
        mTirePatchState[w].mass = mass;
    }
}

void ChassisHuman::PrepareSuspension(const Attrib::Gen::vehicle &v) {
    Physics::Core::Suspension::State &s = mSuspensionState;
    for (unsigned int a = 0; a < 2; ++a) {
        // Axle picks the front or rear value from a wheel index, so each axle is represented by
        // its first wheel, 0 or 2.
        const unsigned int w = a * 2;
        s.shock_specs[a] = Axle(v.SHOCK_STIFFNESS(0), w) * kLbPerInch;
        s.shock_ext_specs[a] = Axle(v.SHOCK_EXT_STIFFNESS(0), w) * kLbPerInch;
        s.shock_valving[a] = Axle(v.SHOCK_VALVING(), w) * kInch;
        s.spring_specs[a] = Axle(v.SPRING_STIFFNESS(), w) * kLbPerInch;
        s.sway_specs[a] = Axle(v.SWAYBAR_STIFFNESS(), w) * kLbPerInch;
        s.travel_specs[a] = Axle(v.TRAVEL(), w) * kInch;
        s.ride_height_specs[a] = Axle(v.RIDE_HEIGHT(), w) * kInch;
        // Stored as the remainder from one: an attribute of 0.2 becomes 0.8, and 0 becomes 1.
        s.shock_digression[a] = 1.0f - Axle(v.SHOCK_DIGRESSION(), w);
        s.progression[a] = Axle(v.SPRING_PROGRESSION(), w);
    }
    s.shockBlowout = v.SHOCK_BLOWOUT();
}

void ChassisHuman::PrepareTransmission(const Attrib::Gen::vehicle &v) {
    mTransmissionState.torqueSlipSlope0 = v.TORQUE_SLIP_SLOPE0();
    mTransmissionState.torqueSplit = v.TORQUE_SPLIT();
    for (unsigned int i = 0; i < 3; ++i)
        mTransmissionState.differential[i] = v.DIFFERENTIAL(i);
}

void ChassisHuman::PrepareAerodynamics(const Attrib::Gen::vehicle &v, float weight) {
    Physics::Core::Aerodynamics::State &a = mAeroState;
    a.minHeightAtRest = std::min(v.RIDE_HEIGHT().Front, v.RIDE_HEIGHT().Rear) * kInch;
    a.dragCoefficient = v.DRAG_COEFFICIENT();
    a.aeroCG = v.AERO_CG();
    a.aeroCoefficient = v.AERO_COEFFICIENT();
    a.groundEffectHeightRatio = v.GROUNDEFFECT_HEIGHT_RATIO();
    a.liftHeightRatio = v.LIFT_HEIGHT_RATIO();
    a.aeroCoefficientMaxGroundEffect = v.AERO_COEFFICIENT_MAX_GROUND_EFFECT();
    a.aeroCoefficientMaxLift = v.AERO_COEFFICIENT_MAX_LIFT();
    a.aeroCoefficient90DegLoss = v.AERO_COEFFICIENT_90_DEG_LOSS();
    a.liftTimer = 0.0f;
    a.carBodyDimension = mRB ? mRB->GetDimension() : UMath::Vector3(0.0f, 0.0f, 0.0f);
    float h = 0.0f;
    // Takes the highest of the four ride heights after the guessed compression under the car's
    // weight, and never less than 0. A wheel at 5 inches (0.127 m) that sinks by 0.04 m
    // contributes 0.087 m.
    for (unsigned int w = 0; w < 4; ++w)
        h = std::max(h, Axle(v.RIDE_HEIGHT(), w) * kInch - GuessCompression(w, weight));
    a.bodyRideHeightNoDownforce = h;
}

void ChassisHuman::PrepareStabilityManagement(const Attrib::Gen::vehicle &v) {
    // Sets a fixed starting level, so a caller that wants to keep the present one must save and
    // restore it, as SetAttributes does.
    mStabilityManagementState.level = 2;
    mStabilityManagementState.torqueSplit = v.TORQUE_SPLIT();
    mStabilityManagementState.underSteerTimer = 0.0f;
}

// Fills four slots: front and rear of the first attribute entry, then front and rear of the
// second. A car with a single entry uses it twice, so slots 2 and 3 always hold usable values and
// no entry beyond the count is read.
void ChassisHuman::PrepareShocks(const Attrib::Gen::vehicle &v) {
    const bool two = v.Num_SHOCK_STIFFNESS() >= 2;
    const bool twoExt = v.Num_SHOCK_EXT_STIFFNESS() >= 2;
    const AxlePair s0 = v.SHOCK_STIFFNESS(0), s1 = v.SHOCK_STIFFNESS(two ? 1 : 0);
    const AxlePair e0 = v.SHOCK_EXT_STIFFNESS(0), e1 = v.SHOCK_EXT_STIFFNESS(twoExt ? 1 : 0);
    mShock_specs[0] = s0.Front * kLbPerInch;
    mShock_specs[1] = s0.Rear * kLbPerInch;
    mShock_specs[2] = s1.Front * kLbPerInch;
    mShock_specs[3] = s1.Rear * kLbPerInch;
    mShock_ext_specs[0] = e0.Front * kLbPerInch;
    mShock_ext_specs[1] = e0.Rear * kLbPerInch;
    mShock_ext_specs[2] = e1.Front * kLbPerInch;
    mShock_ext_specs[3] = e1.Rear * kLbPerInch;
}

void ChassisHuman::LoadHumanSpecs() {
    const Attrib::Gen::vehicle &v = mVehicleInfo;
    HumanSpecs &h = mHuman;
    // The accessor is passed in as a lambda because each attribute has its own indexed getter. The
    // count is capped at kBuckets, so a longer attribute array cannot write past the fixed
    // storage; entries beyond it are dropped.
    auto pairs = [](HumanSpecs::PerSpeedPair &out, unsigned int n, auto get) {
        out.n = std::min(n, HumanSpecs::kBuckets);
        for (unsigned int i = 0; i < out.n; ++i)
            out.v[i] = get(i);
    };
    pairs(h.mu0, v.Num_Mu0(), [&](unsigned int i) { return v.Mu0(i); });
    pairs(h.toe, v.Num_TOE(), [&](unsigned int i) { return v.TOE(i); });
    pairs(h.camberLeft, v.Num_CAMBER_LEFT_SIDE(), [&](unsigned int i) { return v.CAMBER_LEFT_SIDE(i); });
    pairs(h.camberRight, v.Num_CAMBER_RIGHT_SIDE(), [&](unsigned int i) { return v.CAMBER_RIGHT_SIDE(i); });
    auto floats = [](HumanSpecs::PerSpeed &out, unsigned int n, auto get) {
        out.n = std::min(n, HumanSpecs::kBuckets);
        for (unsigned int i = 0; i < out.n; ++i)
            out.v[i] = get(i);
    };
    floats(h.yawSpeed, v.Num_YAW_SPEED(), [&](unsigned int i) { return v.YAW_SPEED(i); });
    floats(h.steering, v.Num_STEERING(), [&](unsigned int i) { return v.STEERING(i); });
    h.torqueSplit = v.TORQUE_SPLIT();
    h.wheelBase = v.WHEEL_BASE();
    h.trackFront = v.TRACK_WIDTH().Front;
    h.caster = v.CASTER();
    h.brakes[0] = v.BRAKES().Front * kFtLb;
    h.brakes[1] = v.BRAKES().Rear * kFtLb;
    h.outOfGripAngle = v.OUT_OF_GRIP_ANGLE();
    h.backInGripAngle = v.BACK_IN_GRIP_ANGLE();
    h.slipToGripTime = v.SLIP_TO_GRIP_TIME();
    h.slipToGripStrength = v.SLIP_TO_GRIP_STRENGTH();
    h.extraFishTailTorque = v.EXTRA_FISHTAIL_TORQUE();
    h.dragCoefficient = v.DRAG_COEFFICIENT();
    h.aeroCoefficient = v.AERO_COEFFICIENT();
    h.aeroMaxGroundEffect = v.AERO_COEFFICIENT_MAX_GROUND_EFFECT();
    h.aeroMaxLift = v.AERO_COEFFICIENT_MAX_LIFT();
    h.aero90DegLoss = v.AERO_COEFFICIENT_90_DEG_LOSS();
    // This keeps an address inside the attribute data, unlike the copied values around it, so it
    // must be taken again whenever mVehicleInfo is pointed at another collection.
    h.throttleControl = &v.THROTTLE_CONTROL_CURVE();
}

// Converts metres per second to miles per hour and divides by 20. At 30 m/s that is 67.1 mph, or
// 3.36, hence bucket 3. Reversing uses the same bucket as driving forwards. There is no upper
// limit here; the At methods bring large indices back to the last entry.
unsigned int ChassisHuman::Bucket(float speed) {
    const int i = bFloatToInt(std::fabs(speed) * 2.23699f * 0.05f);
    return i > 0 ? static_cast<unsigned int>(i) : 0u;
}

// Reset and queries.

void ChassisHuman::Reset() {
    // The count starts from zero and is rebuilt below from the wheels that end up with
    // compression.
    mSuspensionResult.numberOfWheelsOnGround = 0;
    if (mRB) {
        const UVector3 up(mCollisionBody->GetUpVector());
        for (unsigned int w = 0; w < 4; ++w) {
            HumanWheel &wheel = mWheels[w];
            wheel.Reset();
            // A wheel whose position cannot be set up is skipped: it is not counted as grounded,
            // and its entry in the suspension result keeps its earlier value.
            if (!wheel.InitPosition(*mRB, mTireState[w].radius))
                continue;
            const UMath::Vector4 &n = wheel.GetNormal();
            // Compression is the road plane's w plus the ride height, the latter scaled down as
            // the car tilts away from the surface normal. With w = -0.25, a ride height of 0.3 and
            // the car upright, it is 0.05. Beyond 90 degrees of tilt the ride height contributes
            // nothing.
            float c = n.w + GetRideHeight(w) * Clamp(UVector3(n.x, n.y, n.z).Dot(up), 0.0f, 1.0f);
            if (c < 0.0f)
                c = 0.01f;
            mSuspensionResult.compression[w] = c;
            wheel.SetCompressionValue(std::max(c, 0.0f));
            if (wheel.GetCompressionValue() > 0.0f)
                ++mSuspensionResult.numberOfWheelsOnGround;
        }
    }
    if (mSteering)
        mSteering->Reset();
    mDragStgSecondsSinceRPMReturnedToIdle = 0.0f;
    mSteeringWheelAngles[0] = mSteeringWheelAngles[1] = 0.0f;
    mTumblingExtraRide = mTumblingExtraSide = mTumblingExtraShift = 0.0f;
    mDragBoost = 0.0f;
    mDragStgHasRPMBeenPositive = false;
    mDragStgHasRPMReturnedToIdle = false;
}

UMath::Vector3 ChassisHuman::GetWheelCenterPos(unsigned int i) const {
    const HumanWheel &w = mWheels[i & 3];
    if (!mCollisionBody)
        return w.GetPosition();
    // The stored position is lifted by one wheel radius along the body's up axis, not the world's,
    // so the centre stays in the wheel when the car rolls.
    return UVector3(w.GetPosition()) + UVector3(mCollisionBody->GetUpVector()) * GetWheelRadius(i);
}

// Writes the value into the suspension state at once and also records it with a flag. The flag
// covers all four wheels, so forcing one wheel sets it for the car as a whole.
void ChassisHuman::ForceCompression(unsigned int i, float c) {
    mForceCompressionValue[i & 3] = c;
    mSuspensionState.compression[i & 3] = c;
    mForcedCompression = true;
}

float ChassisHuman::GetWheelSlipAngle(unsigned int i) const {
    // Slip angle is held in radians but handed out as a fraction of a full turn: 0.157 rad comes
    // back as about 0.025.
    return mTireResult[i & 3].slipAngle / kTwoPi;
}

float ChassisHuman::GetWheelSteer(unsigned int i) const {
    return i < 2 ? mSteeringWheelAngles[i] / kTwoPi : 0.0f;
}

bool ChassisHuman::CalculateFFBSteeringState(FFBSteeringState &state) const {
    return mSteering && mSteering->CalcFFBSteeringState(state);
}

float ChassisHuman::GetMaxSteering() const {
    // The model's limit is in degrees and the result in turns. Without a model it is 0.125, which
    // is 45 degrees.
    return mSteering ? mSteering->GetMaximumSteering() / 360.0f : 0.125f;
}

void ChassisHuman::MatchSpeed(float v) {
    for (unsigned int w = 0; w < 4; ++w) {
        const float r = mTireState[w].radius;
        // Spins each wheel at exactly the rate that rolls at v, so no slip arises: 20 m/s on a
        // 0.32 m radius gives 62.5 rad/s. A radius close to zero gives no spin instead of a huge
        // one. State and result are both written so that readers of either agree.
        const float av = r > kTiny ? v / r : 0.0f;
        mTireResult[w].angularVelocity = mTireState[w].angularVelocity = av;
        mTireResult[w].forwardVelocity = v;
        mTireResult[w].lateralVelocity = 0.0f;
        mTireResult[w].slip = 0.0f;
        mTireState[w].brake = mTireState[w].eBrake = 0.0f;
        mTraction[w] = 1.0f;
    }
}

bool ChassisHuman::IsAntiBrakeLockOn() const {
    // The flag is stored as a float, so a value other than zero counts as on, and one such wheel
    // is enough.
    for (const Physics::Core::Tire::Result &r : mTireResult)
        if (r.isABSOn != 0.0f)
            return true;
    return false;
}

float ChassisHuman::GetDragCoefficient() const {
    // Without a damage-physics behaviour the body is as built.
    return mDamagePhysics ? mDamagePhysics->CalcDamagedDragCoef(mHuman.dragCoefficient)
                          : mHuman.dragCoefficient;
}

float ChassisHuman::GetDownCoefficient() const {
    return mDamagePhysics ? mDamagePhysics->CalcDamagedDownforceCoef(mHuman.aeroCoefficient)
                          : mHuman.aeroCoefficient;
}

float ChassisHuman::GetStaticGripForSpeed(float v) const {
    // Front and rear grip can differ, so the better axle at this speed is reported.
    const AxlePair p = mHuman.mu0.At(Bucket(v));
    return std::max(p.Front, p.Rear);
}

void ChassisHuman::SetClutchKickExtraTireSpin(float s) {
    for (Physics::Core::Tire::State &t : mTireState)
        t.clutchKickExtraSpin = s;
}

float ChassisHuman::GetWheelieAngle() const {
    if (!mCollisionBody || !mRB)
        return 0.0f;
    const UMath::Vector4 &g = mCollisionBody->GetGroundNormal();
    const float d = UVector3(g.x, g.y, g.z).Dot(mCollisionBody->GetUpVector());
    // The angle is in radians. Rounding can push the dot product of two unit vectors slightly
    // beyond 1, where acos would return NaN, hence the clamp.
    return std::acos(Clamp(d, -1.0f, 1.0f));
}

// True for a car that has come to rest on its roof or far over on its side: slower than 0.1, no
// wheel compressed and tilted by more than 90 degrees from the ground normal. Written as a negated
// comparison, the speed test also rejects NaN.
bool ChassisHuman::IsStaticResetCondition() const {
    if (!mRB || !(mRB->GetSpeed() < 0.1f))
        return false;
    for (const HumanWheel &w : mWheels)
        if (w.GetCompressionValue() > 0.0f)
            return false;
    return GetWheelieAngle() > kPi / 2.0f;
}

// Steering.

void ChassisHuman::VerifySteeringType(const Chassis::State &state) {
    if (!GRaceStatus::fObj)
        return;
    const SteeringTypes wanted = SteeringForStyle(state.driver_style);
    // An existing model of the right type is kept, because a swap would throw away the state it
    // has built up.
    if (wanted == INVALID_STEERING || (mSteering && mSteering->GetSteeringType() == wanted))
        return;
    // The new model is made before the old one is deleted, so mSteering never points at freed
    // memory, and it then needs its parts before the first Update.
    SteeringHuman *model = MakeSteering(wanted);
    if (!model)
        return;
    delete mSteering;
    mSteering = model;
    GiveSteeringItsParts();
}

float ChassisHuman::DoAISteering(const Chassis::State &state) {
    // The limit is in degrees: a fixed 45 in drag style, otherwise 45 scaled by the steering entry
    // for the current speed. It is also given to the model, since GetMaxSteering and
    // SimulateSteeringRangeOutput read it there.
    const float m =
        state.driver_style == STYLE_DRAG ? 45.0f : 45.0f * mHuman.steering.At(Bucket(state.speed));
    if (mSteering)
        mSteering->SetMaximumSteering(m);
    // Degrees become turns: a limit of 45 with half input gives 22.5 / 360 = 0.0625.
    return m * state.steer_input / 360.0f;
}

void ChassisHuman::DoSteering(const Chassis::State &state, UMath::Vector3 &right, UMath::Vector3 &left,
                              float dT) {
    const bool drag = state.driver_style == STYLE_DRAG;
    const bool notFourByFront = mTransmissionState.torqueSplit < 1.0f;
    // Detects the front left wheel touching down in a drag race: the suspension state still has
    // almost no compression while the result shows more than 0.013. That opens a 0.2 second window
    // in which the steering is disturbed.
    if (drag && notFourByFront && mSuspensionState.compression[0] < kTiny &&
        mSuspensionResult.compression[0] > 0.013f)
        mSteeringErrorTimer = 0.2f;
    float s;
    if (mHumanAI && mHumanAI->IsPlayerSteering() && !INIS::mInstance && mSteering) {
        VerifySteeringType(state);
        mSteeringError = 0.0f;
        // During that window the error is -0.3 if the front left tyre carries less load than the
        // front right, otherwise 0.3, so an uneven landing decides which way the car pulls.
        // Outside the window it stays at the zero set just above.
        if (mSteeringErrorTimer > 0.0f && drag && notFourByFront)
            mSteeringError = mTireState[0].load < mTireState[1].load ? -0.3f : 0.3f;
        // The timer may run below zero without effect, as it is only compared with zero and is set
        // anew at the next touchdown. It does not count down while the AI steers.
        mSteeringErrorTimer -= state.time;
        if (IPlayer *player = GetIOwner()->GetPlayer())
            if (ISteeringWheel *device = player->GetSteeringDevice())
                if (device->IsConnected())
                    mSteeringType = static_cast<SteeringType>(device->GetSteeringType());
        HumanSteeringInputs in;
        in.mSteerType = mSteeringType;
        in.mGear = state.gear;
        in.mSpeed = state.speed;
        in.mTimeDelta = state.time;
        in.mSteerInput = state.steer_input;
        in.mGasInput = state.gas_input;
        in.mBrakeInput = state.brake_input;
        in.mEBrakeInput = state.ebrake_input;
        in.mNumWheelsOnGround = static_cast<float>(mSuspensionResult.numberOfWheelsOnGround);
        in.mCarSlipAngle = state.slipangle;
        in.mYawSpeed = state.angular_vel.z;
        in.mFrontLeftLateralForce = mTireResult[0].lateralForce;
        in.mFrontRightLateralForce = mTireResult[1].lateralForce;
        // The model takes slip angles in degrees while the tyre results hold radians.
        in.mRearLeftSlipAngle = mTireResult[2].slipAngle * kDegrees;
        in.mRearRightSlipAngle = mTireResult[3].slipAngle * kDegrees;
        in.mFrontLeftSlipAngle = mTireResult[0].slipAngle * kDegrees;
        in.mFrontRightSlipAngle = mTireResult[1].slipAngle * kDegrees;
        in.mLocalVeloctity = state.local_vel;
        in.mLinearVeloctity = state.linear_vel;
        in.mSteeringError = mSteeringError;
        in.mDriftAssistLvl = mDriftAssistLevel;
        in.mRacelineAssistLvl = mRacelineAssistLevel;
        in.mBrakingAssistLvl = mBrakingAssistLevel;
        in.mVehicleForwardVector =
            mRB ? UVector3(mCollisionBody->GetForwardVector()) : UVector3(0.0f, 0.0f, 1.0f);
        mSteering->Update(in, dT);
        s = mSteering->GetSteering();
    } else {
        s = DoAISteering(state);
    }
    const float toe = mHuman.toe.At(Bucket(state.speed)).Front / kDegrees;
    // s is in turns, so it is scaled to radians. Both branches meet here, and the two headings and
    // two angles then belong to the front wheels alone.
    Chassis::ComputeAckerman(s * kTwoPi, state.matrix, mHuman.wheelBase, mHuman.trackFront, toe, left, right,
                             mSteeringWheelAngles[0], mSteeringWheelAngles[1]);
}

// Searches for the front wheel angle that gives the greatest sideways force at the present speed
// and load, in degrees. It works on copies of the tyre state and result, so the real wheels are
// not disturbed. With both front tyres unloaded, or at 0.1 or slower where the direction of travel
// means little, it answers 45.
float ChassisHuman::SimulateSteeringRangeOutput(const Chassis::State &state) const {
    if (mTireState[0].load < kTiny && mTireState[1].load < kTiny)
        return 45.0f;
    if (!(state.speed > 0.1f))
        return 45.0f;
    // The search starts at the model's current limit, on the side to which it is steering now, and
    // is counted in turns, so a step of 0.0125 is 4.5 degrees.
    const float a0 = (mSteering ? mSteering->GetMaximumSteering() : 45.0f) / 360.0f *
                     (mSteering && mSteering->GetSteering() <= 0.0f ? -1.0f : 1.0f);
    const float step = 0.0125f;
    const UVector3 up = state.GetUpVector();
    const UVector3 lateral = Unit(UVector3(state.linear_vel)).Cross(up);
    // The rear wheels do not steer, so their forces are summed once and used unchanged for each
    // angle tried.
    const UVector3 rear = UVector3(mWheels[2].GetForce()) + mWheels[3].GetForce();
    const unsigned int i = Bucket(state.speed);
    const float toe = mHuman.toe.At(i).Front / kDegrees;
    const float sinCaster = std::sin(mHuman.caster / kDegrees);
    const float camber[2] = {mHuman.camberLeft.At(i).Front, -mHuman.camberRight.At(i).Front};
    float a = a0, best = 0.0f, bestForce = 1e-6f;
    bool up_ = true;
    // Climbs while the force grows, then tries once downwards from the start. Starting at 22.5
    // degrees it tries 27, then 31.5; if 31.5 is weaker than 27 it turns back to 18, and if that
    // is no better it stops and returns 27. The guard caps the number of tyre computations.
    for (int guard = 0; guard < 64; ++guard) {
        UMath::Vector3 h[2];
        Radians angle[2];
        Chassis::ComputeAckerman(a * kTwoPi, state.matrix, mHuman.wheelBase, mHuman.trackFront, toe, h[0],
                                 h[1], angle[0], angle[1]);
        UVector3 total = rear;
        for (unsigned int k = 0; k < 2; ++k) {
            Physics::Core::Tire::State t = mTireState[k];
            if (!(t.load > kTiny))
                continue;
            const UMath::Vector4 &n4 = mWheels[k].GetNormal();
            const UVector3 g(n4.x, n4.y, n4.z);
            const UVector3 hk(h[k]);
            float slope = 0.0f;
            if (state.driver_style != STYLE_DRIFT) {
                // The slope of the ground is positive when the wheel heads uphill and negative
                // otherwise. Drift style leaves it at zero.
                slope = std::acos(Clamp(g.y, -1.0f, 1.0f));
                if (!(hk.y > 0.0f))
                    slope = -slope;
            }
            t.slope = slope;
            const UVector3 n = Unit(g.Cross(hk));
            const float V = std::max(UVector3(mWheels[k].GetForce()).Dot(up), 0.0f);
            const float hg = hk.Dot(g);
            // The tyre load falls as the heading tilts out of the road plane, with a floor of 30
            // percent: hg = 0 keeps all of V, 0.3 leaves 0.64 of it, and 0.5 reaches the floor.
            t.load = V * std::max(4.0f * (1.0f - hg * hg) - 3.0f, 0.3f);
            // Turning a wheel about an axis leaned by the caster angle tips it sideways. With 5
            // degrees of caster and 30 of steer this adds about -2.5 degrees to the static camber.
            const float steerCamber = std::acos(sinCaster * std::sin(angle[k])) * kDegrees - 90.0f;
            t.camber = (camber[k] + steerCamber) / kDegrees;
            t.groundNormal = g;
            t.forwardNormal = hk;
            t.lateralNormal = n;
            Physics::Core::Tire::Result r = mTireResult[k];
            Physics::Core::Tire::Compute(t, mTirePatchState[k], r, nullptr);
            total += up * V + Unit(n.Cross(g)) * r.longitudeForce + n * r.lateralForce;
        }
        // Only force across the direction of travel counts. The lateral axis is perpendicular to
        // up, so the up * V part of the total does not influence the choice.
        const float C = std::fabs(lateral.Dot(total));
        if (C > bestForce && ((up_ && a < 0.125f) || (!up_ && a > -0.125f))) {
            best = a;
            bestForce = C;
            a = up_ ? best + step : best - step;
        } else if (up_) {
            up_ = false;
            a = a0 - step;
        } else {
            break;
        }
    }
    return std::fabs(best * 360.0f);
}
