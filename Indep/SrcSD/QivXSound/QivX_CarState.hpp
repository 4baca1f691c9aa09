/*
 * Defines the per-car record that sound code reads, along with the enums and plain structs it is
 * built from. Live inputs are held by value in public fields, grouped by wheel, engine and
 * driveline, and the getters read them straight back with little or no calculation. The attribute
 * instances are separate heap objects that the record owns and frees, which is why it cannot be
 * copied. Records join a shared list, through which the static finders reach them. Getters that
 * return pointers or references expose the record's own storage, so their results follow later
 * updates and must not outlive it.
 */
#pragma once
// The record through which game audio sees one car: its live inputs (engine,
// drivetrain, wheels, velocity and orientation), refreshed every sound update
// by the car's sound connection, its fixed engine figures, and the sound
// collections chosen for this car and its installed parts. Sound states and
// controllers read only this, never the simulation.

#include <cstdint>

#include "Interfaces/Simables/IEngine.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UTL/UTLListable.hpp"

namespace Attrib {
class Collection;
class Instance;
namespace Gen {
class car_part;
class caraudio;
class engineaudio;
class nosfx;
class shiftpattern;
class turbosfx;
} // namespace Gen
} // namespace Attrib

// The gears as the car's sound inputs number them (the drivetrain's GearID
// numbering, with the shifting modes below it).
enum Gear {
    SPORT_SHIFT = -2,
    AUTOMATIC = -1,
    REVERSE = 0,
    NEUTRAL = 1,
    FIRST_GEAR = 2,
    SECOND_GEAR = 3,
    THIRD_GEAR = 4,
    FOURTH_GEAR = 5,
    FIFTH_GEAR = 6,
    SIXTH_GEAR = 7,
    SEVENTH_GEAR = 8,
};
// Lets drivetrain gear numbers be stored in mGear without translation; renumbering neutral or
// seventh in either enum stops the build.
static_assert(static_cast<int>(NEUTRAL) == static_cast<int>(G_NEUTRAL) &&
              static_cast<int>(SEVENTH_GEAR) == static_cast<int>(G_SEVENTH));

// The engine-sound groups the bank resolution pairs engines by.
enum eENGINE_GROUP {
    eENGINE_V4 = 0,
    eENGINE_V6 = 1,
    eENGINE_V8 = 2,
};

namespace Sound {

// Says whose car this is and is passed in at construction. A record has one context, so at most
// one of IsLocalPlayerCar, IsAICar, IsCopCar and IsOnlineCar is true.
enum Context {
    CONTEXT_PLAYER = 0,
    CONTEXT_AIRACER = 1,
    CONTEXT_COP = 2,
    CONTEXT_ONLINE = 3,
    CONTEXT_MAX = 4,
};

// Who is driving at the moment, kept apart from the context, which says whose car it is.
enum ControlSource {
    CONTROL_NONE = 0,
    CONTROL_HUMAN = 1,
    CONTROL_AI = 2,
    CONTROL_NIS = 3,
    CONTROL_ONLINE = 4,
};

// The order runs round the car, so the rear right wheel comes before the rear left: 0 and 1 are
// the front pair, 0 and 3 the left side.
enum WheelConfig {
    QivX4WD_FL = 0,
    QivX4WD_FR = 1,
    QivX4WD_RR = 2,
    QivX4WD_RL = 3,
    MAX_QIVX4WD = 4,
};

// Bits combined in Blower::mFlags. Having a valve and the valve being open are separate bits: 5 is
// a blow-off valve that is fitted and open.
enum BlowerFlags : uint32_t {
    BLOWOFF_PRESENT = 1,
    BYPASS_PRESENT = 2,
    BLOWOFF_OPEN = 4,
    WASTEGATE_OPEN = 8,
};

// Separate bits, so one wheel can carry several at once: punctured and bent together is 5.
enum WheelFlags : uint8_t {
    SFX_TIRE_PUNCTURED = 1,
    SFX_TIRE_BLOWN = 2,
    SFX_WHEEL_BENT = 4,
};

// mType decides whether the car counts as force fed; while it is INDUCTION_NONE, IsForceFed is
// false whatever the other fields hold.
struct Blower {
    eInductionType mType = INDUCTION_NONE;
    float mSpool = 0.0f;
    float mBoost = 0.0f;
    float mMaxBoost = 0.0f;
    float mRelTorqueGain = 0.0f;
    float mBypassPos = 0.0f;
    uint32_t mFlags = 0;

    // Assigning a fresh object keeps the defaults in one place, so a new field with an initializer
    // is reset without further work.
    void Reset() { *this = Blower(); }
};

struct Wheel {
    Wheel() : mTerrainType(SimSurface::kNull), mPrevTerrainType(SimSurface::kNull) {}
    // Unlike the other Reset methods this one sets its fields one by one, so a new field must be
    // added there as well as here.
    void Reset();

    SimSurface mTerrainType;
    SimSurface mPrevTerrainType;
    float mWheelSlip[2] = {};
    float mSlipRatio = 0.0f;
    // The divisor in GetWheelTractionUsage; zero or less means no tolerance is known and the usage
    // reads 0.
    float mToleratedSlipRatio = 0.0f;
    float mSlipAngle = 0.0f;
    float mEdgeOfControlSlipAngleLow = 0.0f;
    float mEdgeOfControlSlipAngleHigh = 0.0f;
    float mLoad = 0.0f;
    // Tested as zero or not zero, and GetWheelsOnGround counts each such wheel once whatever the
    // value.
    int mWheelOnGround = 1;
    uint8_t mBlownState = 0; // 0 intact, 1 punctured, 2 blown
    bool mDidTireJustBlow = false;
    bool mDidTireJustPuncture = false;
    float mWheelForceZ = 0.0f;
    float mRideHeight = 0.0f;
    float mSpringComp = 0.0f;
};

struct Engine {
    int mBoostFlag = 0;
    int mNOSFlag = 0;
    float mNOS = 0.0f; // nitrous left
    float mRPMPct = 0.0f;
    float mThrottle = 0.0f;
    // What GetTurboBoost returns; GetBoost reads the separate figure in mBlower.
    float mBoost = 0.0f;
    // 1 is blown and 2 is sabotaged, as IsEngineBlown and IsEngineSabotaged test it; the two can't
    // hold together.
    int mBlownFlag = 0;
    // Held by value, so resetting the engine clears the blower as well.
    Blower mBlower;

    void Reset() { *this = Engine(); }
};

struct Driveline {
    int mGearShiftFlag = 0; // 1 in the update in which the gear changed
    // Starts in neutral explicitly, because a zeroed gear would read as reverse.
    int mGear = NEUTRAL;
    float mClutchPos = 0.0f;
    ClutchState mClutchState = CLUTCH_STATE_ENGAGED;
    // Above zero for as long as a shift lasts, which is what IsShifting tests; mGearShiftFlag
    // marks only the update of the change.
    float mShiftTimeLeft = 0.0f;
    float mShiftDuration = 0.0f;
    float mClutchGrinding = 0.0f;
    // Switched on by ChooseFromParts when the installed drivetrain package passes WhineEnabled.
    bool mWhineEnabled = false;
};

} // namespace Sound

class QivX_CarState : public UTL::Listable<QivX_CarState, 4> {
public:
    // The same figure as the one given to Listable above; change the two together.
    static constexpr int kMaxCars = 4;

    // The handle is used to reach the simulated vehicle and its installed parts. If it leads to no
    // vehicle, the record is still built, from the stock sounds in vehicleSpec.
    QivX_CarState(const Attrib::Collection *vehicleSpec, Sound::Context context, unsigned int worldID,
                  bool lowRez, HSIMABLE handle);
    ~QivX_CarState();
    // The record deletes its attribute instances through raw pointers, so a copy would free them
    // twice.
    QivX_CarState(const QivX_CarState &) = delete;
    QivX_CarState &operator=(const QivX_CarState &) = delete;

    // (Re)chooses the sound collections from the vehicle and its installed
    // parts; false when the car has no car audio, on itself or its parent.
    bool UpdateCustomizations();

    // Null when no live record matches, so callers must test the result.
    static QivX_CarState *Find(unsigned int worldID);
    static QivX_CarState *FindHSIMABLE(HSIMABLE handle);
    // The sound an installed part brings: its kit number when its audio and
    // physics lists are of one length, at most the last audio entry; 0 none.
    static unsigned int PartSoundIndex(const Attrib::Gen::car_part &part, unsigned int kit);
    // A drivetrain package of at least 80 % of its kits whines.
    static bool WhineEnabled(unsigned int kit, int kitMax);
    // The key of a held collection; 0 for none.
    static uint32_t KeyOf(const Attrib::Instance *instance);

    // Readers of the sound states and controllers.
    float GetMaxEngineTorque() const { return mMaxTorque; }
    float GetMaxRPM() const { return mMaxRPM; }
    float GetIdleRPM() const { return mMinRPM; }
    float GetRedlineRPM() const { return mRedline; }
    int GetTopGear() const { return mTopGear; }
    int GetRacePosition() const { return mRacePos; }
    Sound::Context GetContext() const { return mContext; }
    bool IsLocalPlayerCar() const { return mContext == Sound::CONTEXT_PLAYER; }
    bool IsAICar() const { return mContext == Sound::CONTEXT_AIRACER; }
    bool IsCopCar() const { return mContext == Sound::CONTEXT_COP; }
    bool IsOnlineCar() const { return mContext == Sound::CONTEXT_ONLINE; }
    Sound::ControlSource GetDriver() const { return mControlSource; }
    // The heading of the forward vector in the ground plane.
    bAngle GetYaw() const;
    // The slip ratio as a share of the tolerated one; 0 without a tolerance.
    float GetWheelTractionUsage(int w) const;
    // The casts here and below rely on a bVector4 starting with the same x, y and z as a bVector3.
    const bVector3 *GetForwardVector() const { return reinterpret_cast<const bVector3 *>(&mMatrix.v0); }
    const bVector3 *GetLeftVector() const { return reinterpret_cast<const bVector3 *>(&mMatrix.v1); }
    const bVector3 *GetUpVector() const { return reinterpret_cast<const bVector3 *>(&mMatrix.v2); }
    const bVector3 *GetPosition() const { return reinterpret_cast<const bVector3 *>(&mMatrix.v3); }
    bVector2 GetPosition2D() const { return bVector2(mMatrix.v3.x, mMatrix.v3.y); }
    const bMatrix4 *GetBodyMatrix() const { return &mMatrix; }
    float GetForwardSpeed() const { return mFWSpeed; }
    int GetGear() const { return mDriveline.mGear; }
    bool IsShifting() const { return mDriveline.mShiftTimeLeft > 0.0f; }
    float GetClutchPosition() const { return mDriveline.mClutchPos; }
    float GetClutchGrind() const { return mDriveline.mClutchGrinding; }
    int GetNitroFlag() const { return mEngine.mNOSFlag; }
    void SetNosEmptyFlag(bool empty) { mNosEmptyFlag = empty; }
    bool GetNosEmptyFlag() const { return mNosEmptyFlag; }
    void SetEngineLoad(float load) { mEngineLoad = load; }
    float GetEngineLoad() const { return mEngineLoad; }
    float GetNosPercentageLeft() const { return mEngine.mNOS; }
    float GetRPMPct() const { return mEngine.mRPMPct; }
    float GetTurboBoost() const { return mEngine.mBoost; }
    float GetThrottle() const { return mEngine.mThrottle; }
    float GetBrake() const { return mBrake; }
    float GetEBrake() const { return mEBrake; }
    bAngle GetSteering() const { return mSteering; }
    bAngle GetAngle() const { return mAngle; }
    const bVector3 *GetAcceleration() const { return &mAccel; }
    const bVector3 *GetOldVel() const { return &mVel1; }
    const bVector3 *GetVelocity() const { return &mVel0; }
    bVector2 GetVelocity2D() const { return bVector2(mVel0.x, mVel0.y); }
    float GetVelocityMagnitude() const { return bLength(&mVel0); }
    // Velocity is in metres per second, and 2.23699 turns it into miles per hour: 10 becomes about
    // 22.4.
    float GetVelocityMagnitudeMPH() const { return bLength(&mVel0) * 2.23699f; }
    float GetTheoreticalTopSpeed() const { return mComputedTopSpeed; }
    int GetWheelsOnGround() const;
    // Masking with 3 keeps any index inside the four wheels, here and in the getters below: 4
    // reads wheel 0 and 5 reads wheel 1.
    const SimSurface &GetWheelTerrain(int w) const { return mWheel[w & 3].mTerrainType; }
    const SimSurface &GetPrevWheelTerrain(int w) const { return mWheel[w & 3].mPrevTerrainType; }
    bool IsWheelTouchingGround(int w) const { return mWheel[w & 3].mWheelOnGround != 0; }
    float GetWheelZForce(int w) const { return mWheel[w & 3].mWheelForceZ; }
    uint8_t GetWheelState(int w) const { return mWheel[w & 3].mBlownState; }
    bool DidTireJustBlow(int w) const { return mWheel[w & 3].mDidTireJustBlow; }
    bool DidTireJustPuncture(int w) const { return mWheel[w & 3].mDidTireJustPuncture; }
    // Points at two floats, the wheel's pair of slip values.
    const float *GetWheelSlip(int w) const { return mWheel[w & 3].mWheelSlip; }
    float GetWheelSlipRatio(int w) const { return mWheel[w & 3].mSlipRatio; }
    float GetSlipRatioEOC(int w) const { return mWheel[w & 3].mToleratedSlipRatio; }
    float GetWheelSlipAngle(int w) const { return mWheel[w & 3].mSlipAngle; }
    float GetEOCSlipAngleLow(int w) const { return mWheel[w & 3].mEdgeOfControlSlipAngleLow; }
    float GetEOCSlipAngleHigh(int w) const { return mWheel[w & 3].mEdgeOfControlSlipAngleHigh; }
    float GetWheelLoad(int w) const { return mWheel[w & 3].mLoad; }
    float GetSpringComp(int w) const { return mWheel[w & 3].mSpringComp; }
    const Attrib::Instance *GetAttributes() const { return mAttributes; }
    // Not null once construction is done: UpdateCustomizations picks a default engine even when
    // the car has no car audio.
    const Attrib::Gen::engineaudio *GetEngineInfo() const { return mEngineInfo; }
    // Null for a car that has no blower sound, so test it before use; the car audio, shift and
    // nitrous getters below can return null too.
    const Attrib::Gen::turbosfx *GetBlowerInfo() const { return mBlowerInfo; }
    const Attrib::Gen::caraudio *GetCarAudioInfo() const { return mCarAudioInfo; }
    const Attrib::Gen::shiftpattern *GetShiftInfo() const { return mShiftInfo; }
    const Attrib::Gen::nosfx *GetNOSInfo() const { return mNOSInfo; }
    bool IsSimUpdating() const { return mSimUpdating; }
    void SetVisualRPM(float rpm) { mVisualRPM = rpm; }
    void SetNISCarID(int id) { mNISCarID = id; }
    int GetNISCarID() const { return mNISCarID; }
    bool IsEngineBlown() const { return mEngine.mBlownFlag == 1; }
    bool IsEngineSabotaged() const { return mEngine.mBlownFlag == 2; }
    bool IsForceFed() const { return mEngine.mBlower.mType != INDUCTION_NONE; }
    bool HasBlowoffValve() const { return (mEngine.mBlower.mFlags & Sound::BLOWOFF_PRESENT) != 0; }
    bool HasBypassValve() const { return (mEngine.mBlower.mFlags & Sound::BYPASS_PRESENT) != 0; }
    bool IsBlowoffOpen() const { return (mEngine.mBlower.mFlags & Sound::BLOWOFF_OPEN) != 0; }
    bool IsWastegateOpen() const { return (mEngine.mBlower.mFlags & Sound::WASTEGATE_OPEN) != 0; }
    float GetSpoolPct() const { return mEngine.mBlower.mSpool; }
    float GetBoost() const { return mEngine.mBlower.mBoost; }
    float GetBypassValvePos() const { return mEngine.mBlower.mBypassPos; }

    float mMaxTorque = 0.0f;
    float mMaxRPM = 0.0f;
    float mMinRPM = 0.0f;
    float mRedline = 0.0f;
    // Rows are forward, left, up and position. There is no initializer here; the constructor sets
    // the identity before UpdateCustomizations runs.
    bMatrix4 mMatrix;
    bVector3 mVel0{0.0f, 0.0f, 0.0f};
    int mRacePos = 0;
    // The velocity returned by GetOldVel; the constructor starts it equal to mVel0.
    bVector3 mVel1{0.0f, 0.0f, 0.0f};
    float mBrake = 0.0f;
    bVector3 mAccel{0.0f, 0.0f, 0.0f};
    float mEBrake = 0.0f;
    float mFWSpeed = 0.0f;
    bool mNosEmptyFlag = false;
    float mEngineLoad = 0.5f;
    Sound::Wheel mWheel[Sound::MAX_QIVX4WD];
    bAngle mSteering = 0;
    bAngle mAngle = 0;
    Sound::Engine mEngine;
    Sound::Driveline mDriveline;
    int mTopGear = 0;
    // Suspension travel from the vehicle attributes, front at 0 and rear at 1.
    float mTravel[2] = {};
    // Bound in the constructor to the vehicle collection; UpdateCustomizations and ChooseFromParts
    // start from it each time sounds are chosen.
    Attrib::Instance *mAttributes = nullptr;
    Attrib::Gen::engineaudio *mEngineInfo = nullptr;
    Attrib::Gen::engineaudio *mNGEngineInfo = nullptr;
    Attrib::Gen::turbosfx *mBlowerInfo = nullptr;
    // Set from the engine part or the stock data, and the source from which both mShiftInfo and
    // mEngineInfo are then chosen.
    Attrib::Gen::caraudio *mCarAudioInfo = nullptr;
    Attrib::Gen::shiftpattern *mShiftInfo = nullptr;
    Attrib::Gen::nosfx *mNOSInfo = nullptr;
    Sound::Context mContext = Sound::CONTEXT_AIRACER;
    bool mSimUpdating = false;
    bool mAssetsLoaded = false;
    uint32_t mWorldID = 0;
    HSIMABLE mHandle = HSIMABLE{};
    bool mLowRez = false;
    bool mIsABSOn = false;
    bool mIsTractionControlOn = false;
    bool mIsStabilitySystemOn = false;
    float mSlipAngle = 0.0f;
    float mVisualRPM = 0.0f;
    int mNISCarID = -1;
    // Begins as AI for every context; the constructor does not derive it, so a player's car reads
    // as AI-driven until this is set.
    Sound::ControlSource mControlSource = Sound::CONTROL_AI;
    float mDraftingValue = 0.0f;
    float mDamageLevel = 0.0f;
    // Stays at 150 unless the simulated vehicle can report its performance when the sounds are
    // chosen.
    float mComputedTopSpeed = 150.0f;

private:
    // Expects the three flags to come in false, since it leaves them alone when it finds no
    // vehicle, customizations or part.
    void ChooseFromParts(bool &engine, bool &turbo, bool &nitrous);
};
