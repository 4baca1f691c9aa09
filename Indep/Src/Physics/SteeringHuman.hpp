#pragma once
// The player's steering models: each tick they turn the driver's steering
// input into a front-wheel angle by race style and input device, limited by
// speed and by the car's speed-dependent range, rate-limited for game pads,
// opened while counter-steering a sliding rear, narrowed for a moment after a
// hard hit, and they tell the force feedback how far the wheel may turn.

#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Math/Average.hpp"
#include "Math/Table.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UMath/UVector3.hpp"

class ICollisionBody;
class IVehicle;
class IVehicleAI;

// Tuning of the steering models; non-zero switches are on.
extern float SteeringSpeed;
extern float Tweak_MinSteeringSpeed;
extern float Tweak_MaxSteeringSpeed;
extern float Tweak_SteeringCenterMinSpeedFactor;
extern float SteeringRangeMaxSpeed;
extern int SteeringSpeedLimitAngle;
extern int SteeringAdvancedLimitAngle;
extern int SteeringLimitSpeed;
extern float SteeringDeadZoneAngle;
extern int Tweak_SteeringInstantaneousAlignmentWhenNoSteeringInput;
extern float Tweak_SteeringInstantaneousAlignmentBelowSpeed;
extern int Tweak_UseNewDynamicSteerRange;
extern float Tweak_DynamicSteeringRangeMinSpeedBlend_MPS;
extern float Tweak_DynamicSteeringRangeMaxSpeedBlend_MPS;
extern float Tweak_TuningSteering_Ratio;
extern float Tweak_CounterSteerStrengthMinAngle;
extern float Tweak_CounterSteerStrengthMedStartAngle;
extern float Tweak_CounterSteerStrengthMedEndAngle;
extern float Tweak_CounterSteerStrengthMaxAngle;
extern float Tweak_TankSlapperMinSpeed;
extern float Tweak_TankSlapperExtraCounterSteer[5];
extern float Tweak_DynamicCounterSteerRemapRangeLow;
extern float Tweak_DynamicCounterSteerRemapRangeHigh;
extern float Tweak_CollisionImpulseSteerMin;
extern float Tweak_CollisionImpulseSteerMax;
extern float PostCollisionSteerReductionDuration;
extern float Tweak_WallSteerClosingSpeed;
extern float Tweak_WallSteerBodySpeed;

enum SteeringTypes {
    INVALID_STEERING = 0,
    RACING_STEERING = 1,
    RACING_WHEEL_STEERING = 2,
    DRIFT_STEERING = 3,
    DRIFT_WHEEL_STEERING = 4,
    DRAG_STEERING = 5,
    DRAG_WHEEL_STEERING = 6,
    SPEED_CHALLENGE_STEERING = 7,
    SPEED_CHALLENGE_WHEEL_STEERING = 8,
};

enum CounterSteerDirection {
    COUNTER_STEER_LEFT = 0,
    COUNTER_STEER_RIGHT = 1,
};

enum DriftSteeringStates {
    DRIFTSTEER_INACTIVE = 0,
    DRIFTSTEER_ENTERING = 1,
    DRIFTSTEER_EXITING = 2,
    DRIFTSTEER_DRIFTING = 3,
};

// What the chassis hands its steering model each tick.
struct HumanSteeringInputs {
    SteeringType mSteerType;
    int mGear;
    float mSpeed;
    float mTimeDelta;
    float mSteerInput;
    float mGasInput;
    float mBrakeInput;
    float mEBrakeInput;
    float mNumWheelsOnGround;
    float mCarSlipAngle; // turns
    float mYawSpeed;
    float mFrontLeftLateralForce;
    float mFrontRightLateralForce;
    Degrees mRearLeftSlipAngle;
    Degrees mRearRightSlipAngle;
    Degrees mFrontLeftSlipAngle;
    Degrees mFrontRightSlipAngle;
    UVector3 mLocalVeloctity;
    UVector3 mLinearVeloctity;
    float mSteeringError;
    int mDriftAssistLvl;
    int mRacelineAssistLvl;
    int mBrakingAssistLvl;
    UVector3 mVehicleForwardVector;
};

// The base of the steering models. Models are owned and deleted through
// this base, so its destructor is virtual.
class SteeringHuman {
public:
    SteeringHuman();
    virtual ~SteeringHuman();
    SteeringHuman(const SteeringHuman &) = delete;
    SteeringHuman &operator=(const SteeringHuman &) = delete;

    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    virtual DriftSteeringStates GetDriftState() const { return DRIFTSTEER_INACTIVE; }
    virtual void Update(const HumanSteeringInputs &, float) {}
    virtual void Reset();
    virtual bool CalcFFBSteeringState(FFBSteeringState &state) const;
    virtual float CalculateSteeringSpeed(const HumanSteeringInputs &) { return 0.0f; }
    virtual float CalculateMaxSteering(const HumanSteeringInputs &) { return 0.0f; }

    void OnCollision(const Sim::Collision::Info &info);

    void SetCollisionBody(ICollisionBody *body) { mCollisionBody = body; }
    void SetVehicle(IVehicle *vehicle) { mVehicle = vehicle; }
    void SetTireInfo(const Attrib::Gen::vehicle *info) { mVehicleInfo = info; }
    virtual void SetAI(IVehicleAI *ai) { mAI = ai; }
    float GetSteering() const { return mSteering; }
    Degrees GetMaximumSteering() const { return mMaximum; }
    void SetMaximumSteering(Degrees m) { mMaximum = m; }
    float GetWallNoseTurn() const { return mWallNoseTurn; }
    float GetWallSideTurn() const { return mWallSideTurn; }
    bool IsCounterSteering() const { return mCounterSteering; }
    SteeringTypes GetSteeringType() const { return mSteeringType; }
    Seconds GetCollisionTimer() const { return mCollisionTimer; }
    Degrees GetLastMaximum() const { return mLastMaximum; }
    int GetTankSlapperCounter() const { return mTankSlapperCounter; }

protected:
    // The vehicle attributes a tick reads, read again when the attributes
    // change: lookups by key cost more than the model's arithmetic.
    struct Specs {
        static constexpr unsigned int kBuckets = 16; // 20 mph each
        struct PerSpeed {
            float v[kBuckets];
            unsigned int n;
            float At(unsigned int i) const { return n ? v[i < n ? i : n - 1] : 0.0f; }
        };
        const Attrib::Collection *collection;
        PerSpeed steering, steeringSpeed, toeRear, strengthMin, strengthMed, strengthMax, throttleEffect;
        static constexpr unsigned int kRange = 32;
        float range[kRange]; // STEERING_RANGE, when it has no more entries
        unsigned int rangeCount;
        bool rangeKept;
        float aligningTorque, counterSteerMinAngle, tankSlapperTimer;
    };
    const Specs &GetSpecs();
    // The speed bucket of a per-speed attribute with n entries.
    static unsigned int Bucket(float speed, unsigned int n);
    // The speed bucket, unclamped.
    static unsigned int Bucket(float speed);
    // Steps 2 to 4 of the maximum: the speed range and the post-collision
    // narrowing, on the 45-degree scale; tuning only for the speed challenge.
    float SpeedRange(const HumanSteeringInputs &in, bool tuning);
    // Counter-steer range factors and the rear slips against the toe.
    struct CounterSteerSpecs {
        float rr, rl, minA, sMin, sMed, sMax, throttleEffect;
    };
    CounterSteerSpecs CounterSteer(const HumanSteeringInputs &in);
    // The racing maximum (the three close models); tuning for the speed challenge.
    float RacingMaxSteering(const HumanSteeringInputs &in, bool tuning);
    // The steering rate, degrees per second; centre is the steering, in
    // turns, at which the centring term is full.
    float SteeringRate(const HumanSteeringInputs &in, float centre);
    // Steps 2 and 3 of Update; answers prev.
    float BeginUpdate(const HumanSteeringInputs &in);
    void EndUpdate(const HumanSteeringInputs &in, float steer);
    // The rate-limited game-pad step towards target.
    float RateLimit(const HumanSteeringInputs &in, float target, float prev);
    // The remapped wheel input blended with the maximum while counter-steering.
    float CounterSteerBlend(const HumanSteeringInputs &in, float max, float scale, float rangeAbove,
                            float rangeBelow, bool clampAlways) const;

    Degrees mPrevious;
    Degrees mMaximum;
    Degrees mLastMaximum;
    float mLastInput;
    AverageWindow mInputAverage;
    AverageWindow mInputSpeedCoeffAverage;
    Seconds mCollisionTimer;
    float mWallNoseTurn;
    float mWallSideTurn;
    float mSteering;
    ICollisionBody *mCollisionBody;
    IVehicle *mVehicle;
    const Attrib::Gen::vehicle *mVehicleInfo;
    IVehicleAI *mAI;
    SteeringTypes mSteeringType;
    bool mCounterSteering;
    int mTankSlapperCounter;
    float mTankSlapperTimer;
    CounterSteerDirection mLastCounterSteerDir;
    Curve mSteeringWheelRemap;
    Curve mSteeringWheelRemapCounterSteer;
    Curve mSteeringWheelRemapCounterSteerInverse;
    Specs mSpecs;
    TableData mInputRateTable;
    TableData mMeanInputTable;
    TableData mPadShapeTable; // the model's game-pad input shaping
};

// Grip racing.
class SteeringRacing : public SteeringHuman {
public:
    SteeringRacing();
    void Update(const HumanSteeringInputs &in, float dT) override;
    void Reset() override;
    float CalculateSteeringSpeed(const HumanSteeringInputs &in) override;
    float CalculateMaxSteering(const HumanSteeringInputs &in) override;

protected:
    // The Wii-remote path of the model.
    virtual float WiiSteering(const HumanSteeringInputs &in) const;
    // The game-pad target before the maximum and ratio.
    virtual float PadShape(const HumanSteeringInputs &in) const;
};

// Drag racing: the Wii remote steers nearly straight.
class SteeringDrag : public SteeringRacing {
public:
    SteeringDrag();
    void Reset() override;

protected:
    float WiiSteering(const HumanSteeringInputs &in) const override;

    float mTargetOffset;
};

// Speed challenges: the car's steering tuning widens the range.
class SteeringSpeedChallenge : public SteeringRacing {
public:
    SteeringSpeedChallenge();
    void Reset() override;
    float CalculateMaxSteering(const HumanSteeringInputs &in) override;

protected:
    float WiiSteering(const HumanSteeringInputs &in) const override;
    float PadShape(const HumanSteeringInputs &in) const override;
};
