/*
 * Declares the player car's chassis together with the small records it keeps between ticks. Most
 * queries read straight from the last tick's results or from the wheel probes, while setters write
 * into the tyre state that the next computation takes as input, so a value set is not always what
 * a getter returns at once. The private Do methods are the tick's steps, which share a Tick object
 * and the member records. Attribute values pass through the Prepare methods and LoadHumanSpecs,
 * which have to run again when the attributes change.
 */
#pragma once
// The full chassis of the player's car: per wheel a ground probe, a tyre and
// a contact patch; one record each for suspension, transmission, stability
// management and aerodynamics; and a race-style steering model. Each tick it
// turns brakes, transmission, steering, suspension, tyres, stability
// management and aerodynamics into forces on the car's body, with the
// game's handling rules and the staging of drag races.

#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/Core/StabilityManagement.hpp"
#include "Physics/Core/Suspension.hpp"
#include "Physics/Core/Tire.hpp"
#include "Physics/Core/TirePatch.hpp"
#include "Physics/Core/Transmission.hpp"
#include "Physics/Wheel.hpp"
#include "Physics/behaviors/Chassis.hpp"
#include "Sim/common/SimCollision.hpp"

class IDamagePhysics;
class IHumanAI;
class IRigidBody;
class IVehicleAI;
class SteeringHuman;

extern float EBrake180Yaw;
extern float EBrake180Speed;
extern int Tweak_SimulateSurfaceTypes;
extern int Tweak_WantDraftingEffect;

// As a collision listener the object registers itself in the constructor and unregisters in the
// destructor, so its address must not change in between.
class ChassisHuman : public Chassis, public Sim::Collision::IListener, public IAttributeable {
public:
    // The tick's slip-to-grip state. Kept per chassis: one player's slide
    // must not pull another player's car back into grip.
    struct RubberBand {
        float timeDoingRubberBand = 0.0f;
        bool allowRubberBand = false;
        bool startedRubberBand = false;
    };

    // The suspension parameters are accepted but not read; suspension values come from the vehicle
    // attributes.
    ChassisHuman(const BehaviorParams &bp, const SuspensionParams &sp);
    ~ChassisHuman() override;

    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    // The factory function of "ChassisHuman".
    static Behavior *Construct(const BehaviorParams &bp);
    // What the chassis could not get, or null.
    const char *Missing() const { return mSteering ? nullptr : "its steering"; }

    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnDebugDraw() override {}
    // Returns the static ride height whatever the state is. It is virtual, so a derived chassis
    // can make the height depend on the car's motion.
    virtual float GetDynamicRideHeight(unsigned int wheel, const Chassis::State &) const {
        return GetRideHeight(wheel);
    }
    void SetAttributes(const Attrib::Gen::pvehicle &attributes) override;
    // Deliberately empty here: new attribute values enter through SetAttributes, which rebuilds
    // the records in the right order.
    void OnAttributeChange(const Attrib::Collection *, unsigned int) override {}
    void OnCollision(const Sim::Collision::Info &info) override;

    // IChassis
    float GetWheelTraction(unsigned int i) const override { return mTraction[i & 3]; }
    // Masking with 3 keeps an index inside the four-wheel arrays, so 5 reads wheel 1.
    // GetWheelSteer differs: it treats indices from 2 upwards as unsteered.
    float GetWheelDynamicSlipAngle(unsigned int i) const override { return mDynamicSlipAngle[i & 3]; }
    float GetWheelSlipRatio(unsigned int i) const override { return mTireResult[i & 3].slipRatio; }
    float GetDragBoost() const override { return mDragBoost; }
    int GetNumWheels() const override { return 4; }
    const UMath::Vector3 &GetWheelPos(unsigned int i) const override { return mWheels[i & 3].GetPosition(); }
    const UMath::Vector3 &GetWheelLocalPos(unsigned int i) const override {
        return mWheels[i & 3].GetLocalArm();
    }
    UMath::Vector3 GetWheelCenterPos(unsigned int i) const override;
    // The torque with which the tyre's grip acts about the axle, found from the force along the
    // road: 3000 N on a 0.32 m radius is 960 N·m.
    float GetWheelTorque(unsigned int i) const override {
        return mTireResult[i & 3].longitudeForce * mTireState[i & 3].radius;
    }
    float GetWheelBrakeTorque(unsigned int i) const override { return mTireResult[i & 3].brakeTorque; }
    float GetWheelTorqueRatio(unsigned int i) const override { return mTireResult[i & 3].torqueRatio; }
    float GetWheelIdealTorque(unsigned int i) const override { return mTireResult[i & 3].idealTorque; }
    float GetWheelLoad(unsigned int i) const override { return mTireState[i & 3].load; }
    // The road normal is a plane: x, y and z are its direction and w its height term, the same w
    // from which Reset derives the compression.
    float GetWheelRoadHeight(unsigned int i) const override { return mWheels[i & 3].GetNormal().w; }
    // Contact is defined by compression alone, so a wheel that just touches with zero compression
    // counts as off the ground.
    bool IsWheelOnGround(unsigned int i) const override {
        return mWheels[i & 3].GetCompressionValue() > 0.0f;
    }
    float GetCompression(unsigned int i) const override { return mWheels[i & 3].GetCompressionValue(); }
    void ForceCompression(unsigned int i, float c) override;
    float GetWheelSlip(unsigned int i) const override { return mTireResult[i & 3].slip; }
    float GetToleratedSlip(unsigned int) const override { return 0.5f; }
    float GetWheelSkid(unsigned int i) const override { return mTireResult[i & 3].lateralVelocity; }
    float GetWheelSlipAngle(unsigned int i) const override;
    const UMath::Vector4 &GetWheelRoadNormal(unsigned int i) const override {
        return mWheels[i & 3].GetNormal();
    }
    const SimSurface &GetWheelRoadSurface(unsigned int i) const override {
        return mWheels[i & 3].GetSurface();
    }
    const UMath::Vector3 &GetWheelVelocity(unsigned int i) const override {
        return mWheels[i & 3].GetVelocity();
    }
    int GetNumWheelsOnGround() const override {
        return static_cast<int>(mSuspensionResult.numberOfWheelsOnGround);
    }
    uint32_t GetNumWheelsOnBand() const override { return mNumberOfWheelsOnBand; }
    float GetWheelAngularVelocity(int i) const override { return mTireResult[i & 3].angularVelocity; }
    // Writes the state, whereas GetWheelAngularVelocity reads the result, so the new speed does
    // not show there until the result is updated. MatchSpeed sets both for this reason.
    void SetWheelAngularVelocity(int i, float w) override { mTireState[i & 3].angularVelocity = w; }
    void SetWheelMaxAngularVelocity(int i, float w) override {
        mTireState[i & 3].maxAngularVelocityFromEngine = w;
    }
    float GetWheelSteer(unsigned int i) const override;
    bool CalculateFFBSteeringState(FFBSteeringState &state) const override;
    float GetSuspensionDigression(unsigned int i) const override {
        return mSuspensionResult.digression[i & 3];
    }
    float GetWheelLateralForce(unsigned int i) const override { return mTireResult[i & 3].lateralForce; }
    float GetWheelRadius(unsigned int i) const override { return mTireState[i & 3].radius; }
    float GetMaxSteering() const override;
    void MatchSpeed(float v) override;
    SteeringType GetSteeringType() const override { return mSteeringType; }
    // Only marks the wheel. CreateTires clears the marks, so they do not outlast a change of
    // attributes.
    void SetWheelRemoved(unsigned int i, bool b) override { mWheelRemoved[i & 3] = b; }
    void SetWheelMaximumTorqueRatio(unsigned int i, float r) override {
        mTireState[i & 3].maximumTorqueRatio = r;
    }
    bool IsAntiBrakeLockOn() const override;
    bool IsStabilityManagementOn() const override { return mStabilityManagementResult.isOn; }
    int GetStabilityManagementLevel() const override { return mStabilityManagementState.level; }
    // Only the upper end is limited: with a maximum of 4, asking for 6 gives 4 and asking for 3
    // gives 3.
    void SetStabilityManagementLevel(int l) override {
        mStabilityManagementState.level = l < mStabilityManagementMaxLevel ? l : mStabilityManagementMaxLevel;
    }
    // For each of these assists a level above zero means on. The levels are stored as given, and
    // DoSteering passes the drift, raceline and braking ones to the steering model.
    bool IsDriftAsssistOn() const override { return mDriftAssistLevel > 0; }
    int GetDriftAssistLevel() const override { return mDriftAssistLevel; }
    void SetDriftAssistLevel(int l) override { mDriftAssistLevel = l; }
    bool IsDriftGlueToRoadOn() const override { return mDriftGlueToRoadLevel > 0; }
    int GetDriftGlueToRoadLevel() const override { return mDriftGlueToRoadLevel; }
    void SetDriftGlueToRoadLevel(int l) override { mDriftGlueToRoadLevel = l; }
    bool IsDriftDynamicBrakeOn() const override { return mDriftDynamicBrakeLevel > 0; }
    int GetDriftDynamicBrakeLevel() const override { return mDriftDynamicBrakeLevel; }
    void SetDriftDynamicBrakeLevel(int l) override { mDriftDynamicBrakeLevel = l; }
    bool IsDriftSpeedControlOn() const override { return mDriftSpeedControlLevel > 0; }
    int GetDriftSpeedControlLevel() const override { return mDriftSpeedControlLevel; }
    void SetDriftSpeedControlLevel(int l) override { mDriftSpeedControlLevel = l; }
    bool IsRacelineAssistOn() const override { return mRacelineAssistLevel > 0; }
    int GetRacelineAssistLevel() const override { return mRacelineAssistLevel; }
    void SetRacelineAssistLevel(int l) override { mRacelineAssistLevel = l; }
    bool IsBrakingAssistOn() const override { return mBrakingAssistLevel > 0; }
    int GetBrakingAssistLevel() const override { return mBrakingAssistLevel; }
    void SetBrakingAssistLevel(int l) override { mBrakingAssistLevel = l; }
    float GetWheelEdgeOfControlSlipAngleLow(int) const override { return 0.17453f; }
    float GetWheelEdgeOfControlSlipAngleHigh(int) const override { return 0.261795f; }
    float GetWheelToleratedSlipRatio(int) const override { return 0.13f; }
    float GetWheelPeakLongForceSlipRatio(int) const override { return 0.15f; }
    // The undamaged coefficient comes from the cached specs and is passed through the damage
    // physics, if there is one, on every call, so damage shows without the specs being reloaded.
    float GetDragCoefficient() const override;
    float GetDownCoefficient() const override;
    float GetStaticGripForSpeed(float v) const override;
    void SetClutchKickExtraTireSpin(float s) override;
    float GetWheelieAngle() const override;
    bool IsStaticResetCondition() const override;
    void SetAICatchOverride(bool b) override { bAICatchOverride = b; }

    // Steering (the steps of the tick's step 9 and 33).
    void DoSteering(const Chassis::State &state, UMath::Vector3 &right, UMath::Vector3 &left, float dT);
    void VerifySteeringType(const Chassis::State &state);
    float DoAISteering(const Chassis::State &state);
    // The result is in degrees. It runs the tyre model up to twice for each angle tried, so it
    // costs far more than the plain getters.
    float SimulateSteeringRangeOutput(const Chassis::State &state) const;
    void FishTailEnhancer(const Chassis::State &state, float torque);

    const SteeringHuman *GetSteering() const { return mSteering; }
    const RubberBand &GetRubberBand() const { return mRubberBand; }
    float GetSlidingSideWays() const { return mSlidingSideWays; }
    float GetTumblingExtraRide() const { return mTumblingExtraRide; }
    float GetExtraFishTailDirection() const { return mExtraFishTailDirection; }
    float GetExtraFishTailTimer() const { return mExtraFishTailTimer; }
    bool IsForcedCompression() const { return mForcedCompression; }
    bool IsGoingBackward() const { return mGoingBackward; }
    Degrees GetDragStagingAngle() const { return mDragStagingAngle; }
    bool HasPreStagingAngle() const { return mDragStgHasPreStagingAngle; }
    bool HasRPMReturnedToIdle() const { return mDragStgHasRPMReturnedToIdle; }
    const Physics::Core::Tire::State &GetTireState(unsigned int i) const { return mTireState[i & 3]; }
    const Physics::Core::Tire::Result &GetTireResult(unsigned int i) const { return mTireResult[i & 3]; }
    const Physics::Core::Suspension::Result &GetSuspensionResult() const { return mSuspensionResult; }
    const float *GetShockSpecs() const { return mShock_specs; }

    // A wheel of the player chassis: the probe with its compression.
    class HumanWheel : public Wheel {
    public:
        HumanWheel() : Wheel(1) {}
        float GetCompressionValue() const { return mCompression; }
        void SetCompressionValue(float c) { mCompression = c; }
        // The last force set for this wheel. SimulateSteeringRangeOutput takes the front wheels'
        // upward part as their load and adds the rear ones in whole, so it depends on forces
        // having been stored before.
        const UMath::Vector3 &GetForce() const { return mForce; }
        void SetForce(const UMath::Vector3 &f) { mForce = f; }
        void SetPosition(const UMath::Vector3 &p) { mPosition = p; }
        float GetAirTime() const { return mAirTime; }
        void SetAirTime(float t) { mAirTime = t; }
    };

private:
    // Attributes the tick reads, in SI units, refreshed with the attributes:
    // lookups by key cost more than much of the tick's arithmetic.
    struct HumanSpecs {
        // One entry per 20 mph up to 320 mph; later entries read as the last kept.
        static constexpr unsigned int kBuckets = 16;
        struct PerSpeed {
            float v[kBuckets];
            unsigned int n;
            // With three entries, index 7 reads v[2]. The test for zero comes first because n - 1
            // on an unsigned zero would wrap to a huge index.
            float At(unsigned int i) const { return n ? v[i < n ? i : n - 1] : 0.0f; }
        };
        struct PerSpeedPair {
            AxlePair v[kBuckets];
            unsigned int n;
            AxlePair At(unsigned int i) const { return n ? v[i < n ? i : n - 1] : AxlePair{0.0f, 0.0f}; }
        };
        // Toe and camber stay in degrees as they come from the attributes and are converted where
        // they are used.
        PerSpeedPair mu0, toe, camberLeft, camberRight;
        PerSpeed yawSpeed, steering;
        float torqueSplit, wheelBase, trackFront, caster, brakes[2];
        float outOfGripAngle, backInGripAngle, slipToGripTime, slipToGripStrength, extraFishTailTorque;
        float dragCoefficient, aeroCoefficient, aeroMaxGroundEffect, aeroMaxLift, aero90DegLoss;
        // Borrowed, not owned: it is valid only as long as the attribute collection it points
        // into, and LoadHumanSpecs renews it.
        const Curve *throttleControl; // in the car's attribute data
    };
    void LoadHumanSpecs();
    void CreateTires();
    // Runs all the Prepare steps except PrepareShocks. It also resets the stability level, which
    // the caller must restore if it matters.
    void PrepareStates(const Attrib::Gen::vehicle &vehicle);
    void PrepareTires(const Attrib::Gen::vehicle &vehicle);
    void PrepareSuspension(const Attrib::Gen::vehicle &vehicle);
    void PrepareTransmission(const Attrib::Gen::vehicle &vehicle);
    void PrepareAerodynamics(const Attrib::Gen::vehicle &vehicle, float weight);
    void PrepareStabilityManagement(const Attrib::Gen::vehicle &vehicle);
    void PrepareShocks(const Attrib::Gen::vehicle &vehicle);
    void FetchInterfaces();
    void GiveSteeringItsParts();
    static unsigned int Bucket(float speed);
    float Weight() const;

    // The tick's steps.
    struct Tick;
    // Tick is only declared here, so these signatures take it by reference. Steps with a const
    // Tick can only read it; DoSuspension, DoWheelForces, DoTripping and DoSlipToGrip may change
    // it, so what a later step sees depends on the order of the calls.
    void DoBrakes(const Tick &t, const Chassis::State &state);
    void DoTransmission(const Tick &t, const Chassis::State &state);
    void DoWheels(const Tick &t, const Chassis::State &state);
    void DoSuspension(Tick &t, const Chassis::State &state, const UMath::Vector3 &left,
                      const UMath::Vector3 &right);
    void DoTires(const Tick &t, const Chassis::State &state);
    void DoDriftBookkeeping(const Chassis::State &state);
    void DoWheelForces(Tick &t, const Chassis::State &state, float dT);
    void DoTripping(Tick &t, const Chassis::State &state, float dT);
    void DoSlipToGrip(Tick &t, const Chassis::State &state, float dT);
    void DoLandingAndHold(const Tick &t, const Chassis::State &state);
    void DoAero(const Chassis::State &state);
    void DoDrafting(const Tick &t);
    void DoPitchLimit(const Tick &t);
    void DoStagingSquat(const Chassis::State &state);
    void DoStaging(float dT);
    void DoStagingRelease();

    // DoSteering also reads torqueSplit from this record, to decide whether a drag landing may
    // disturb the steering.
    Physics::Core::Transmission::State mTransmissionState;
    BehaviorSpecsPtr<Attrib::Gen::vehicle> mVehicleInfo;
    Attrib::Gen::pvehicle mPVehicle;
    // This pointer and the five after it refer to parts of the owner. They are never deleted here,
    // may be null, and are replaced by OnBehaviorChange.
    IRigidBody *mRB;
    ICollisionBody *mCollisionBody;
    ITransmission *mTransmission;
    IHumanAI *mHumanAI;
    IVehicleAI *mVehicleAI;
    IDamagePhysics *mDamagePhysics;
    float mPreviousSpeed;
    float mDragBoost;
    bool mDragStgHasRPMReturnedToIdle;
    bool mDragStgHasRPMBeenPositive;
    float mDragStgSecondsSinceRPMReturnedToIdle;
    bool mDragStgHasPreStagingAngle;
    Physics::Core::StabilityManagement::State mStabilityManagementState;
    Physics::Core::StabilityManagement::Result mStabilityManagementResult;
    // The upper bound that SetStabilityManagementLevel applies.
    int mStabilityManagementMaxLevel;
    int mDriftAssistLevel;
    int mDriftGlueToRoadLevel;
    int mDriftDynamicBrakeLevel;
    int mDriftSpeedControlLevel;
    int mRacelineAssistLevel;
    int mBrakingAssistLevel;
    // Owned by the chassis: VerifySteeringType deletes and replaces it, and the destructor deletes
    // the last one. Pointers obtained through GetSteering therefore go stale when the driver style
    // changes.
    SteeringHuman *mSteering;
    // Front wheels only, left then right, in radians; GetWheelSteer converts them to turns.
    float mSteeringWheelAngles[2];
    float mSteeringError;
    float mSteeringErrorTimer;
    Physics::Core::Aerodynamics::State mAeroState;
    Physics::Core::Aerodynamics::Result mAeroResult;
    // State is the input and result the output of the suspension step. DoSteering compares the
    // compression in the two to notice a wheel touching down.
    Physics::Core::Suspension::State mSuspensionState;
    Physics::Core::Suspension::Result mSuspensionResult;
    // Starts as a game pad and changes only while a steering device is connected.
    SteeringType mSteeringType;
    static const unsigned int mNumberOfWheels = 4;
    unsigned int mNumberOfWheelsOnBand;
    float mForceCompressionValue[4];
    bool mForcedCompression;
    HumanWheel mWheels[4];
    // The tyre computation reads the state and writes the result. Brake, load and speed inputs
    // belong in the first, forces and slip in the second.
    Physics::Core::Tire::State mTireState[4];
    Physics::Core::TirePatch::State mTirePatchState[4];
    Physics::Core::Tire::Result mTireResult[4];
    bool mWheelRemoved[4];
    // 1 is the starting value for each wheel, to which CreateTires and MatchSpeed return it.
    float mTraction[4];
    UMath::Vector3 mMeanPastForward[4];
    float mDynamicSlipAngle[4];
    float mTumblingExtraRide;
    float mTumblingExtraSide;
    float mTumblingExtraShift;
    float mSlidingSideWays;
    bool mGoingBackward;
    Degrees mDragStagingAngle;
    UMath::Vector3 mDragStagingRoadTangent;
    UMath::Vector3 mDragStagingRoadRight;
    UMath::Matrix4 mDragStagingStartTransform;
    float mExtraFishTailDirection;
    float mExtraFishTailTimer;
    // The chassis' own copy of a curve from the shared table data, made once in the constructor
    // and not renewed with the car's attributes.
    Curve mThrottleControlSafe;
    // Slots 0 and 1 are front and rear of the first shock setting, slots 2 and 3 those of the
    // second, in N/m. The extension values below use the same layout.
    float mShock_specs[4];
    float mShock_ext_specs[4];
    bool bAICatchOverride;
    RubberBand mRubberBand;
    HumanSpecs mHuman;
    // A wheel's surface attributes, read again only when its surface changes.
    struct SurfaceSpecs {
        const Attrib::Collection *surface;
        uint32_t key;
        float driveGrip, rollResistance, rugosityAmplitude, rugosityFrequency, percentChanceToCatch;
    };
    const SurfaceSpecs &SurfaceOf(unsigned int w);
    SurfaceSpecs mSurfaces[4];
};
