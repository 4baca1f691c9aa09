/*
 * Gathers the drivetrain state of one car in a single vehicle behavior and exposes it through
 * seven simulation interfaces, so that callers of any of them read the same members. The getters
 * defined inline hand out what is already stored, or ask the clutch, the forced induction or the
 * copied attributes in mSpecs; what they return is therefore as fresh as the last update of that
 * state. Gear changes are tracked in two places, the clutch's own countdown and mGearShiftTimer,
 * and the queries about shifting differ in which one they read. The virtual operations let a
 * derived engine replace single steps while it keeps the shared state.
 */
#pragma once
// The engine of a car: throttle into crankshaft speed and into the drive and
// engine-braking torque the chassis hands to the driven wheels, through the
// clutch and the gearbox; automatic, sport and drag shifting, nitrous, forced
// induction, the rev limiter, overheating and a blown engine. It reads the
// driven wheels' spin from the chassis and caps it at the engine's limit.

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/drag_shift_error.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/Core/Curve.hpp"
#include "Physics/Core/Throttle.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/behaviors/ForcedInduction.hpp"

// Used below only as pointers, so a declaration is enough. An inline method here that called into
// one of them would need its full header.
class IChassis;
class ICheater;
class IInput;

// Coupling gain of the engaged clutch.
extern float ClutchStiffness;
// Engine temperature at which the blow timer runs.
extern float Tweak_EngineTemperatureBlow;
// Largest fall of the reported rpm, thousands of rpm per second per unit of
// engine inertia: a normal tick, and one in neutral or shifting above first.
extern float SmoothRPMDecel[2];

enum clutchKickState {
    CLUTCH_KICK_INACTIVE = 0,
    CLUTCH_KICK_DISENGAGING = 1,
    CLUTCH_KICK_ENGAGING = 2,
};

// Up is 0 and down is 1, the opposite sense of the clutch's mIsUpshifting flag, so converting one
// straight into the other would swap the directions.
enum ShiftDirection {
    kShiftDirectionUp = 0,
    kShiftDirectionDown = 1,
};

// The engine's smoothing of its reported speed (rpm).
float Engine_SmoothRPM(bool shifting, GearID gear, float dT, float current, float target, float inertia);

// With several bases, a pointer to one interface may hold a different address from the Engine
// itself. Convert with C++ casts and not through void*, or the adjustment is lost.
class Engine : public VehicleBehavior,
               public ITransmission,
               public IEngine,
               public IAttributeable,
               public IInductable,
               public ITiptronic,
               public IRaceEngine,
               public IEngineDamage {
public:
    // State and countdown are separate values that can be set independently, and the engine
    // answers different questions from each. With the state set to engaged and 0.2 left on the
    // countdown, IsClutchEngaged and IsGearChanging are both true.
    class Clutch {
    public:
        Clutch();
        float Update(float dT);
        void Engage(float time);
        ClutchState SetManualClutchState(float position);

        ClutchState GetState() const { return mState; }
        // Changes the state alone: the countdown, output and pedal input stay as they were, so
        // code that forces a state must set the countdown itself if it matters.
        void SetState(ClutchState state) { mState = state; }
        float GetOutput() const { return mOutput; }
        float GetTimeUntilTransition() const { return mTime; }
        void SetTimeUntilTransition(float time) { mTime = time; }
        // Records the direction for Shifting() to use later. A shift state already stored in
        // mState does not follow this flag.
        void SetIsUpshifting(bool upshifting) { mIsUpshifting = upshifting; }
        bool GetIsUpshifting() const { return mIsUpshifting; }
        void SetPedalInput(float pedal) { mPedalInput = pedal; }
        void Reset();

    private:
        // Chooses between two states only, so the answer means something just while a gear change
        // is being made and after the direction has been set.
        ClutchState Shifting() const { return mIsUpshifting ? CLUTCH_STATE_UPSHIFT : CLUTCH_STATE_DOWNSHIFT; }

        ClutchState mState;
        float mTime;
        bool mIsUpshifting;
        float mOutput;
        float mPedalInput;
    };

    // Plain data with no initial values: a bare declaration leaves the fields undefined, so
    // whoever owns one must fill it before the first smoothing step reads it.
    struct DrivingHistory {
        float mSmoothedGas;
        float mSmoothedBrake;
        float mSmoothedSteering;
        float mTimeSinceDownShifted;
        float mTimeSinceUpShifted;
    };

    explicit Engine(const BehaviorParams &bp);
    ~Engine() override;

    // The factory function of "Engine".
    static Behavior *Construct(const BehaviorParams &bp);

    // Behavior
    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    // Deliberately empty body: a change notice leaves mSpecs with the values it already holds.
    void OnAttributeChange(const Attrib::Collection *, unsigned int) override {}

    // IEngine
    Rpm GetRPM() const override { return mRPM; }
    Rpm GetEngineBogRPM() const override { return mRPMBogging; }
    Rpm GetRedline() const override { return mSpecs.redLine; }
    Rpm GetMaxRPM() const override { return mSpecs.maxRPM; }
    Rpm GetMinRPM() const override { return mSpecs.idle; }
    Rpm GetPeakTorqueRPM() const override { return mPeakTorqueRPM; }
    Rpm GetPerfectShiftMinRPM(GearID gear) const override;
    Rpm GetPerfectShiftMaxRPM(GearID gear) const override;
    float GetTorqueRatio() const override { return mTorqueRatio; }
    void MatchSpeed(float speed) override;
    float GetNOSCapacity() const override { return mNOSCapacity; }
    // Compares with a value just under 1 so that float rounding cannot hide full engagement. At
    // 0.5 the answer is still false; at 1.0 it is true.
    bool IsNOSEngaged() const override { return mNOSEngaged > 0.999999f; }
    // The complement of the engagement, not a separate measurement: 0.25 engaged reads as 0.75
    // pressure, and full engagement as 0. It stays within 0 to 1 only while mNOSEngaged does.
    float GetNOSPressure() const override { return 1.0f - mNOSEngaged; }
    // Read from the nitrous attributes on each call and not from mSpecs.
    Lbs GetNOSFlowRate() const override { return mNOSInfo.FLOW_RATE(); }
    float GetNOSBoost() const override { return mNOSBoost; }
    bool HasNOS() const override;
    void ChargeNOS() override;
    int GetNOSNumStages() const override { return mNOSNumStages; }
    void SetAttributes(Attrib::Gen::pvehicle &attributes) override;
    Hp GetMaxHorsePower() const override { return mMaxHP; }
    Hp GetMinHorsePower() const override;
    Hp GetHorsePower() const override;
    float GetThrottle() const override { return mThrottle; }
    bool IsTractionControlOn() const override { return mIsTractionControlOn; }
    int GetTractionControlLevel() const override { return mTractionControlLevel; }
    void SetTractionControlLevel(int level) override;
    float GetEngineTemperature() const override { return mEngineTemperature; }

    // ITransmission
    GearID GetGear() const override { return static_cast<GearID>(mGear); }
    GearID GetTopGear() const override { return static_cast<GearID>(mSpecs.topGear); }
    bool Shift(GearID gear) override;
    // An exact match: while the clutch is in an upshift or downshift state this is false, just as
    // when it is disengaged.
    bool IsClutchEngaged() const override { return mClutch.GetState() == CLUTCH_STATE_ENGAGED; }
    // Reads the clutch's countdown, whereas IsShiftingGear reads mGearShiftTimer. With the
    // countdown at 0 and the timer at 0.1, this is false and IsShiftingGear is true, so choose the
    // query by the phase that matters.
    bool IsGearChanging() const override { return mClutch.GetTimeUntilTransition() > 0.0f; }
    bool IsReversing() const override { return mGear == G_REVERSE; }
    float GetSpeedometer() const override;
    float GetMaxSpeedometer() const override;
    float GetDriveTorqueAtEngine() const override { return mDriveTorqueAtEngine; }
    float GetDriveTorque() const override { return mDriveTorque; }
    float GetEngineBrakingTorque() const override { return mEngineBrakingTorque; }
    Rpm GetShiftPoint(GearID from, GearID to) const override;
    ShiftStatus GetShiftStatus() const override { return mShiftStatus; }
    // Returns the stored result; FindShiftPotential is the one that works it out from gear and
    // speeds.
    ShiftPotential GetShiftPotential() const override { return mShiftPotential; }
    bool DoClutchKick(float pedal) override;
    float GetTorqueSplit() const override { return mSpecs.torqueSplit; }
    float GetTotalShiftTime() const override;
    ClutchState GetClutchState() const override { return mClutch.GetState(); }
    float GetTimeUntilTransition() const override { return mClutch.GetTimeUntilTransition(); }
    float GetClutchPosition() const override { return mClutch.GetOutput(); }
    float GetClutchGrind() const override { return mClutchGrinding; }
    // Only stores the choice; the call itself shifts no gear.
    void SetTransmissionOverride(eTransmissionOverride o) override { mTransmissionOverride = o; }
    eTransmissionOverride GetTransmissionOverride() const override { return mTransmissionOverride; }
    float GetPerfectLaunchError() const override { return mPerfectLaunchError; }

    // IInductable
    eInductionType GetInductionType() const override { return mForcedInduction.GetInductionType(); }
    // The induction getters all ask mForcedInduction, so callers see its state and not the
    // engine's own mSpool or mPSI.
    float GetSpool() const override { return mForcedInduction.GetSpool(); }
    Psi GetCurrentPSI() const override { return mForcedInduction.GetBoostPSI(); }
    Psi GetMaxPSI() const override { return mForcedInduction.GetParameters().PeakPSI(); }
    bool HasBlowoffValve() const override { return mForcedInduction.GetParameters().HasBlowoffValve(); }
    bool HasBypassValve() const override { return mForcedInduction.GetParameters().HasBypassValve(); }
    float GetRelativeTorqueGain() const override { return mForcedInduction.GetRelativeTorqueGain(); }
    float GetBypassPosition() const override { return mForcedInduction.GetBypassPosition(); }
    bool IsBlowoffOpened() const override { return mForcedInduction.IsBlowoffOpened(); }
    bool IsWastegateOpened() const override { return mForcedInduction.IsWastegateOpened(); }

    // ITiptronic
    bool SportShift(GearID gear) override;

    // IRaceEngine
    Rpm GetPerfectLaunchRange(float &range) override;

    // IEngineDamage
    bool IsBlown() const override { return mBlown; }
    bool Blow() override;
    void Sabotage(float time) override;
    // Any time above zero counts as sabotaged; exactly zero does not, which is why Repair can end
    // it by writing 0.
    bool IsSabotaged() const override { return mSabotage > 0.0f; }
    // Clears both kinds of damage at once, so IsBlown and IsSabotaged are false straight
    // afterwards. Engine temperature and its timer are not touched here.
    void Repair() override {
        mBlown = false;
        mSabotage = 0.0f;
    }

    // Own operations, in the order the engine's tick and gearbox use them.
    virtual bool IsEngineBraking() const { return mEngineBraking; }
    // True while the timer is above zero; a timer that has run down to exactly 0 counts as
    // finished.
    virtual bool IsShiftingGear() const { return mGearShiftTimer > 0.0f; }
    virtual ShiftStatus OnGearChange(GearID gear);
    virtual bool UseRevLimiter() const;
    virtual void DoECU();
    virtual float DoThrottle(float dT);
    virtual float DoNos(float dT, bool engage);
    virtual void DoShifting(float dT);
    // By default only forwards to FindShiftPotential. Being virtual and not const, it lets a
    // derived engine change the decision or keep state for it. The result is returned and not
    // stored, so the caller has to put it in mShiftPotential for GetShiftPotential to report it.
    virtual ShiftPotential UpdateShiftPotential(GearID gear, float rpm, float groundRPM) {
        return FindShiftPotential(gear, rpm, groundRPM);
    }
    virtual float GetEngineTorque(float rpm) const;

    float GetBrakingTorque(float full, float rpm) const;
    // Hands back two results through full and drive and, being const, leaves the engine's stored
    // torques alone; the caller decides what to keep.
    void ComputeDriveTorques(float throttle, float rpm, bool kick, float &full, float &drive) const;
    float ComputeBrakingTorque(float throttle, float rpm, float full) const;
    float ComputeIdealDriveTorque(float ratio, int gear, float multiplier) const;
    // Static, so the answer cannot depend on the state of a particular engine, only on the level
    // passed in.
    static float GetTargetTorqueRatioMultiplier(int level);
    float GetDifferentialAngularVelocity(bool directional) const;
    float WheelSideBraking(float brake, float sign) const;
    void SetDifferentialAngularVelocity(float w);
    float GetDriveWheelSlippage() const;
    float TransmissionAVFromGroundSpeed(float ratio) const;
    void LimitFreeWheels(float maxAV);
    void LimitWheelsAV(float cap);

    // Gearbox.
    void CalcShiftPoints();
    Rpm GetShiftUpRPM(int gear) const;
    Rpm GetShiftDownRPM(int gear) const;
    float GetShiftDelay(int gear, bool upshift) const;
    GearID GuessGear(float speed) const;
    Rpm GuessRPM(float speed, int gear) const;
    void AutoShift(float dT);
    ShiftPotential FindShiftPotential(GearID gear, float rpm, float groundRPM) const;
    bool DoGearChange(GearID gear, bool automatic);
    float CalcPerfectLaunchError();
    unsigned int GetNumGearRatios() const { return mSpecs.numRatios; }
    void SetClutchGrind(float amount);

    // Read-outs for tests and tools.
    const Clutch &GetClutch() const { return mClutch; }
    float GetAngularVelocity() const { return mAngularVelocity; }
    float GetTransmissionVelocity() const { return mTransmissionVelocity; }
    float GetSportShifting() const { return mSportShifting; }
    float GetGearShiftTimer() const { return mGearShiftTimer; }
    float GetShiftErrorDelay() const { return mShiftErrorDelay; }
    const DrivingHistory &GetDrivingHistory() const { return mDrivingHistory; }
    // Answers from the flag that says a restore is still owed, so it turns false when that flag is
    // cleared.
    bool IsAirborneAidsOff() const { return mbNeedToRestoreDrivingAidsState; }

private:
    // The vehicle attributes the tick reads, taken once per binding: the
    // attribute lookups would otherwise cost more than the tick's arithmetic.
    struct Specs {
        float idle, redLine, maxRPM, finalGear, torqueSplit, clutchSlip, brakingNeutral;
        float minTractionFirst, minTraction, wheelRadius[2], inertiaFull, inertiaFree, maxTorque, braking0;
        // Both tables have the same fixed size, so one index serves both. An index at or above
        // kMaxGearRatios reads outside them, whatever numRatios holds.
        float ratio[Physics::Info::kMaxGearRatios], efficiency[Physics::Info::kMaxGearRatios];
        float speedLimiter[2];
        unsigned int numRatios, numBraking, numSpeedLimiter;
        int topGear;
        // Plain pointers that this struct does not free; the curves must stay alive for as long as
        // the specs are used.
        const Curve *upThrottle, *upClutch, *downThrottle, *downClutch;
        // Kept as an attribute and not copied into a fixed array as the gear ratios are, with
        // numBraking and braking0 held as plain numbers above.
        Attrib::Attribute braking;
    };

    void LoadSpecs();
    void BindInduction();
    float Ratio(int gear) const;
    float Efficiency(int gear) const;
    float GearEfficiency() const;
    // Together with RearDriven this reads the split as the front share: 0 gives rear drive only, 1
    // gives front only, and 0.4 makes both true. The strict comparisons keep an axle with no share
    // from counting as driven.
    bool FrontDriven() const { return mSpecs.torqueSplit > 0.0f; }
    bool RearDriven() const { return mSpecs.torqueSplit < 1.0f; }
    float PerfectShiftRange(int gear) const;
    void UpdateAirborneAids();
    void ApplyShiftCurves();
    void DoAutomaticClutch(float idleAV);
    void UpdateLaunch(float groundRPM);
    void UpdateTemperature(float limitRPM, float dT);
    float CurveX(const Curve *curve) const;
    DriverStyle Style() const;
    float VehicleSpeed() const;
    bool IsStaging() const;

    float mDriveTorque;
    float mDriveTorqueAtEngine;
    float mEngineBrakingTorque;
    // Held as an int, so the GearID getters cast it; it must stay a valid GearID value.
    int mGear;
    float mGearShiftTimer;
    ShiftDirection mShiftDirection;
    float mThrottle;
    float mSpool;
    Psi mPSI;
    float mInductionBoost;
    // Sized by G_MAX, while the ratio tables in mSpecs are sized by kMaxGearRatios, so a gear
    // index has to respect the limit of the table it is used on.
    Rpm mShiftUpRPM[G_MAX];
    Rpm mShiftDownRPM[G_MAX];
    float mAngularVelocity;
    float mAngularAcceleration;
    float mTransmissionVelocity;
    float mPreviousTransmissionVelocity;
    float mNOSCapacity;
    float mNOSBoost;
    // Fraction from 0 to 1; IsNOSEngaged and GetNOSPressure are both derived from it.
    float mNOSEngaged;
    int mNOSNumStages;
    float mClutchRPMDiff;
    bool mEngineBraking;
    float mSportShifting;
    eTransmissionOverride mTransmissionOverride;
    IInput *mIInput;
    IChassis *mChassis;
    ICheater *mCheater;
    Attrib::Gen::nos mNOSInfo;
    Attrib::Gen::drag_shift_error mDragShiftError;
    Attrib::Gen::vehicle mVehicleInfo;
    Rpm mRPM;
    Rpm mRPMBogging;
    ShiftStatus mShiftStatus;
    ShiftPotential mShiftPotential;
    float mPeakTorque;
    Rpm mPeakTorqueRPM;
    Hp mMaxHP;
    Clutch mClutch;
    bool mBlown;
    float mSabotage;
    DrivingHistory mDrivingHistory;
    // Ten slots, so a valid index runs from 0 to 9; the counter beside it is a plain int that does
    // not enforce this.
    float mThrottleError[10];
    int mThrottleErrorCount;
    int mTractionControlLevel;
    // Separate from mTractionControlLevel, so a level can be held while the control is off.
    bool mIsTractionControlOn;
    float mEngineShiftUpDelay;
    float mEngineShiftDownDelay;
    float mTorqueRatio;
    float mClutchGrinding;
    int mClutchGrindImpulse;
    clutchKickState mClutchKick;
    float mClutchKickTimer;
    ForcedInduction mForcedInduction;
    DriverStyle mCurrentDriverStyle;
    Physics::Core::Throttle *mThrottleObject;
    Physics::Core::ThrottleInputs mThrottleInputs;
    float mEngineTemperature;
    float mEngineMaxTemperatureTimer;
    float mTimeSinceThrottle;
    bool mInBurnoutState;
    bool mbNeedToRestoreDrivingAidsState;
    float mShiftErrorDelay;
    float mPerfectLaunchError;
    float mECUStartBlend;
    float mECUTopBlend;
    // Declared last and so constructed last: an initializer of a member above that read it would
    // see values not yet set, whatever order the constructor lists them in.
    Specs mSpecs;
};
