#pragma once
// The car screens' commands: lists of the player's cars (stock, preset,
// customisable, shared), one car's row, buying, selling and valuing cars,
// blueprints, race records of a blueprint, detuning, and the icon, label and
// colour keys of modes, slots and upgrade levels.

#include <cstdint>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTypes.hpp"
#include "World/CarSlotID.hpp"

struct FECarRecord;
struct FECustomizationRecord;
class FEPlayerCarDB;
class IPlayer;
class RideInfo;

namespace DALVehicleCommands {

enum RaceMode { MODE_GRIP = 0, MODE_DRIFT = 1, MODE_DRAG = 2, MODE_SPEED = 3, MODE_MAX = 4 };
enum DriveTrain { DRIVETRAIN_FWD = 0, DRIVETRAIN_RWD = 1, DRIVETRAIN_AWD = 2 };
enum HubCarTypesInList : uint8_t { kHubCarType_None = 0, kHubCarType_Career = 1, kHubCarType_Preset = 2 };

// One row of every car list.
struct CarInfo {
    uint32_t carNameHash = 0;
    uint32_t carManuLogoHash = 0;
    uint32_t carLogoHash = 0;
    uint32_t carCost = 0;
    DriveTrain drivetrain = DRIVETRAIN_FWD;
    uint32_t handle = 0;
    RaceMode mode = MODE_MAX;
    float damage = 0.0f;
};

BluePrintType GetBlueprintType(RaceMode mode);
// The player's car stable; null without a first profile.
FEPlayerCarDB *GetCarStable();

// Cash values of a car's blueprint; 0 without car, profile or record.
int GetCarBaseValue(uint32_t handle, BLUEPRINT_NUMBER blueprint);
int GetCarPartsValue(uint32_t handle, BLUEPRINT_NUMBER blueprint);
int GetCarBodyKitsValue(uint32_t handle, BLUEPRINT_NUMBER blueprint);
int GetCarFullValue(uint32_t handle, BLUEPRINT_NUMBER blueprint);

class MaximumPurchasedCarsReached : public DLCommandObject {
public:
    void Execute() override;
    bool mIsAtMaximum = false;
    int mNumAllowed = 0;
};

class GetStockCars : public DLCommandObject {
public:
    void Execute() override;
    std::vector<CarInfo> mVector;
};

class GetPresetCars : public DLCommandObject {
public:
    void Execute() override;
    std::vector<CarInfo> mVector;
};

class GetCustomizableCars : public DLCommandObject {
public:
    // With a car's handle, only cars of that car's vehicle.
    explicit GetCustomizableCars(uint32_t handle = 0xFFFFFFFF, RaceMode mode = MODE_MAX);
    void Execute() override;
    std::vector<CarInfo> mVector;
    RaceMode mMode;
    uint32_t mFilterKey = 0;
};

class IsCustomizableCar : public DLCommandObject {
public:
    explicit IsCustomizableCar(uint32_t handle = 0xFFFFFFFF) : mArgHandle(handle) {}
    void Execute() override;
    uint32_t mArgHandle;
    bool mbFound = false;
};

class GetCareerOrSharedCarInfo : public DLCommandObject {
public:
    explicit GetCareerOrSharedCarInfo(uint32_t car = 0xFFFFFFFF) : mCar(car) {}
    void Execute() override;
    CarInfo mCarInfo;
    uint32_t mCar;
};

class GetPresetCarInfo : public DLCommandObject {
public:
    explicit GetPresetCarInfo(uint32_t presetKey = 0, RaceMode mode = MODE_MAX)
        : mVehicleKey(presetKey), mMode(mode) {}
    void Execute() override;
    CarInfo mCarInfo;
    uint32_t mVehicleKey;
    RaceMode mMode;
};

class CreateCustomizableCar : public DLCommandObject {
public:
    explicit CreateCustomizableCar(uint32_t from = 0xFFFFFFFF, RaceMode mode = MODE_MAX)
        : mHandle(from), mMode(mode) {}
    void Execute() override;
    uint32_t newCar = 0xFFFFFFFF;
    uint32_t mHandle;
    RaceMode mMode;
};

class RemoveCustomizableCar : public DLCommandObject {
public:
    explicit RemoveCustomizableCar(uint32_t handle) : mHandle(handle) {}
    void Execute() override;
    uint32_t mHandle;
};

class RemoveSharedCar : public DLCommandObject {
public:
    explicit RemoveSharedCar(uint32_t handle) : mHandle(handle) {}
    void Execute() override;
    uint32_t mHandle;
};

class GetCarTotalValue : public DLCommandObject {
public:
    GetCarTotalValue(uint32_t handle, BLUEPRINT_NUMBER num) : mHandle(handle), mNum(num) {}
    void Execute() override;
    float mValue = 0.0f;
    uint32_t mHandle;
    BLUEPRINT_NUMBER mNum;
};

class GetResaleValue : public DLCommandObject {
public:
    GetResaleValue(uint32_t handle, BLUEPRINT_NUMBER num) : mHandle(handle), mNum(num) {}
    void Execute() override;
    float mValue = 0.0f;
    uint32_t mHandle;
    BLUEPRINT_NUMBER mNum;
};

class ChangeCarMode : public DLCommandObject {
public:
    ChangeCarMode(uint32_t handle, RaceMode mode) : mHandle(handle), mMode(mode) {}
    void Execute() override;
    uint32_t mHandle;
    RaceMode mMode;
};

class GetPVehicleKey : public DLCommandObject {
public:
    explicit GetPVehicleKey(uint32_t handle) : mHandle(handle) {}
    void Execute() override;
    uint32_t pvehicleKey = 0;
    uint32_t mHandle;
};

// The first challenge hub's first event picks the hub car slot whose career
// car becomes the player's car.
class SetUpCareerCarforTheFirstChallengeHub : public DLCommandObject {
public:
    explicit SetUpCareerCarforTheFirstChallengeHub(uint32_t hub) : mHubKey(hub) {}
    void Execute() override;
    uint32_t mHubKey;
};

// The cars a hub offers for a mode: the player's cars within the hub's car
// tier, its presets, or the challenge's car; a fallback preset when none.
class GetCarsForHub : public DLCommandObject {
public:
    explicit GetCarsForHub(uint32_t hub = 0, RaceMode mode = MODE_MAX, bool loadCustomChallenge = false)
        : mMode(mode), mHubKey(hub), mLoadCustomChallengeData(loadCustomChallenge) {}
    void Execute() override;
    std::vector<CarInfo> mVector;
    std::vector<uint8_t> mCarType;
    RaceMode mMode;
    uint8_t mCarTypesInList = kHubCarType_None;
    bool mHashWheelieEvents = false;
    uint32_t mHubKey;
    bool mLoadCustomChallengeData;

private:
    void Append(const CarInfo &row, HubCarTypesInList type);
};

// The player's career hub cars for the first challenge hub: the first car
// the hub offers for each of its modes, and its backup car.
class SetUpCarsForTheFirstChallengeHub : public DLCommandObject {
public:
    explicit SetUpCarsForTheFirstChallengeHub(uint32_t hub) : mHubKey(hub) {}
    void Execute() override;
    uint32_t mHubKey;
};

// A car's performance tier (1-based) in a blueprint type.
class GetTierForCustomizableCar : public DLCommandObject {
public:
    GetTierForCustomizableCar(uint32_t handle, RaceMode mode);
    GetTierForCustomizableCar(uint32_t handle, BluePrintType type);
    // For a ride the caller owns.
    GetTierForCustomizableCar(RideInfo *ride, uint32_t vehicleKey, RaceMode mode);
    void Execute() override;
    uint8_t mTier = 0;
    Physics::ePerformanceType mPerfType;
    Attrib::Gen::pvehicle mPVehicle{static_cast<const Attrib::Collection *>(nullptr)};
    BluePrintType mBlueprintType;
};

// ---- Blueprints

struct BlueprintInfo {
    char name[64] = {};
    bool active = false;
    bool used = false;
    bool locked = false;
};

class GetBlueprintInfo : public DLCommandObject {
public:
    explicit GetBlueprintInfo(uint32_t handle) : mHandle(handle) {}
    void Execute() override;
    std::vector<BlueprintInfo> mVector;
    uint32_t mHandle;
};

class GetActiveBlueprintNumber : public DLCommandObject {
public:
    explicit GetActiveBlueprintNumber(uint32_t handle) : mHandle(handle) {}
    void Execute() override;
    BLUEPRINT_NUMBER Number = BLUEPRINT_MAX;
    uint32_t mHandle;
};

// The three blueprint actions: a number outside 0-2 or a missing car gives
// false and changes nothing.
class BlueprintAction : public DLCommandObject {
public:
    BlueprintAction(uint32_t handle, int8_t number) : mHandle(handle), mBlueprintNumber(number) {}
    bool result = false;
    uint32_t mHandle;
    int8_t mBlueprintNumber;
};

class SetActiveBlueprint : public BlueprintAction {
public:
    using BlueprintAction::BlueprintAction;
    void Execute() override;
};

class SetBlueprintToStock : public BlueprintAction {
public:
    using BlueprintAction::BlueprintAction;
    void Execute() override;
};

class ClearBlueprint : public BlueprintAction {
public:
    using BlueprintAction::BlueprintAction;
    void Execute() override;
};

class GetPurchaseBlueprintCost : public DLCommandObject {
public:
    explicit GetPurchaseBlueprintCost(uint32_t car) : mBPCar(car) {}
    void Execute() override;
    int cost = 0;
    uint32_t mBPCar;
};

class GetSharedBlueprintCars : public DLCommandObject {
public:
    explicit GetSharedBlueprintCars(RaceMode mode = MODE_MAX) : mMode(mode) {}
    void Execute() override;
    std::vector<CarInfo> mVector;
    RaceMode mMode;
};

// What applying a shared car's first blueprint to blueprint mNum of one of
// the player's cars costs: the parts and kit it does not own yet.
class GetApplySharedBlueprintCost : public DLCommandObject {
public:
    GetApplySharedBlueprintCost(uint32_t from, uint32_t to, BLUEPRINT_NUMBER num)
        : mFromCar(from), mToCar(to), mNum(num) {}
    void Execute() override;
    int cost = 0;
    uint32_t mFromCar;
    uint32_t mToCar;
    BLUEPRINT_NUMBER mNum;
};

// The shared car's first blueprint becomes blueprint mNum, locked, with its
// parts and kit in the car's inventory.
class ApplySharedBlueprintToCar : public DLCommandObject {
public:
    ApplySharedBlueprintToCar(uint32_t from, uint32_t to, BLUEPRINT_NUMBER num)
        : mFromCar(from), mToCar(to), mNum(num) {}
    void Execute() override;
    bool result = false;
    uint32_t mFromCar;
    uint32_t mToCar;
    BLUEPRINT_NUMBER mNum;
};

// One part a reward marker can unlock.
struct CarPartMarkerInfo {
    uint32_t partNameHash = 0;
    uint32_t partLevel = 0;
    bool owned = false;
};

// The parts of a slot up to a level that a car neither owns nor has in a
// used blueprint, and that suit its mode.
class GetMarkerPartList : public DLCommandObject {
public:
    GetMarkerPartList(uint32_t car, CAR_SLOT_ID slot, int level)
        : feCarHandle(car), slotID(slot), level(level) {}
    void Execute() override;
    std::vector<CarPartMarkerInfo> mVector;
    uint32_t feCarHandle;
    CAR_SLOT_ID slotID;
    int level;
};

// A marker's part into the car's inventory.
class AddMarkerPartToInventory : public DLCommandObject {
public:
    AddMarkerPartToInventory(uint32_t partNameHash, uint32_t car, CAR_SLOT_ID slot, uint32_t partLevel)
        : partNameHash(partNameHash), theFeCarHandle(car), mSlotID(slot), mPartLevel(partLevel) {}
    void Execute() override;
    uint32_t partNameHash;
    uint32_t theFeCarHandle;
    CAR_SLOT_ID mSlotID;
    uint32_t mPartLevel;
};

// A blueprint's race records and physics figures for the summary screen.
// The constructor sets up the ride and vehicle once; Execute fills the
// figures the accessors read.
class GetBlueprintSummary : public DLCommandObject {
public:
    enum ArrayIndices {
        PlayerGripFastest0to60 = 0,
        PlayerGripFastest0to100 = 1,
        PhysicsGripTime0to60 = 2,
        PhysicsGripTime0to100 = 3,
        PhysicsGripTime60to0 = 4,
        PlayerDragFastest60ft = 0,
        PlayerDragFastestQuarterMile = 1,
        PlayerDragHigestTrapSpeed = 2,
        PlayerDragLongestWheelie = 3,
        PhysicsDragTime60ft = 4,
        PhysicsDragTimeQuarterMile = 5,
        PhysicsDragTrapSpeed = 6,
        NUM_LARGEST_STATS_SET = 7,
        PlayerDriftHighestNumberOfDrifts = 0,
        PlayerDriftHigestDriftScore = 1,
        PhysicsDriftLowLateralStability = 2,
        PhysicsDriftHighLateralStability = 3,
        PlayerSpeedHighestTopSpeed = 0,
        PlayerSpeedHighestRecordedSpeed = 1,
        PlayerSpeedFastest0To100 = 2,
        PlayerSpeedFastest70To150 = 3,
        PhysicsSpeedTopSpeed = 4,
        PhysicsSpeed70to150 = 5,
        PhysicsSpeed0to100to0 = 6,
    };

    GetBlueprintSummary(uint32_t handle, BLUEPRINT_NUMBER bp);
    ~GetBlueprintSummary() override;
    GetBlueprintSummary(const GetBlueprintSummary &) = delete;
    GetBlueprintSummary &operator=(const GetBlueprintSummary &) = delete;
    void Execute() override;
    void Reset();

    int GetPlayerNumRaces() const { return mPlayerNumRaces; }
    int GetPlayerNumWins() const { return mPlayerNumWins; }
    int GetPlayerNumTotaled() const { return mPlayerNumTotaled; }
    float GetPlayerWinPercentage() const {
        return mPlayerNumRaces == 0
                   ? 0.0f
                   : static_cast<float>(mPlayerNumWins) / static_cast<float>(mPlayerNumRaces) * 100.0f;
    }
    float GetPhysicsHorsepowerValue() const { return mPhysicsHorsepowerValue; }
    float GetPhysicsHorsepowerRPM() const { return mPhysicsHorsepowerRPM; }
    float GetPhysicsTorqueValue() const { return mPhysicsTorqueValue; }
    float GetPhysicsTorqueRPM() const { return mPhysicsTorqueRPM; }
    float GetPhysicsWeight() const { return mPhysicsWeight; }
    float GetPhysicsRedLine() const { return mPhysicsRedLine; }
    float GetPhysicsWeightToPowerRatio() const { return mPhysicsWeightToPowerRatio; }
    float GetPlayerGripFastest0to60() const { return mContent[PlayerGripFastest0to60]; }
    float GetPlayerGripFastest0to100() const { return mContent[PlayerGripFastest0to100]; }
    float GetPhysicsGripTime0to60() const { return mContent[PhysicsGripTime0to60]; }
    float GetPhysicsGripTime0to100() const { return mContent[PhysicsGripTime0to100]; }
    float GetPhysicsGripTime60to0() const { return mContent[PhysicsGripTime60to0]; }
    float GetPlayerDragFastest60ft() const { return mContent[PlayerDragFastest60ft]; }
    float GetPlayerDragFastestQuarterMile() const { return mContent[PlayerDragFastestQuarterMile]; }
    float GetPlayerDragHigestTrapSpeed() const { return mContent[PlayerDragHigestTrapSpeed]; }
    float GetPlayerDragLongestWheelie() const { return mContent[PlayerDragLongestWheelie]; }
    float GetPhysicsDragTime60ft() const { return mContent[PhysicsDragTime60ft]; }
    float GetPhysicsDragTimeQuarterMile() const { return mContent[PhysicsDragTimeQuarterMile]; }
    float GetPhysicsDragTrapSpeed() const { return mContent[PhysicsDragTrapSpeed]; }
    float GetPlayerDriftHighestNumberOfDrifts() const { return mContent[PlayerDriftHighestNumberOfDrifts]; }
    float GetPlayerDriftHigestDriftScore() const { return mContent[PlayerDriftHigestDriftScore]; }
    float GetPhysicsDriftLowLateralStability() const { return mContent[PhysicsDriftLowLateralStability]; }
    float GetPhysicsDriftHighLateralStability() const { return mContent[PhysicsDriftHighLateralStability]; }
    float GetPlayerSpeedHighestTopSpeed() const { return mContent[PlayerSpeedHighestTopSpeed]; }
    float GetPlayerSpeedHighestRecordedSpeed() const { return mContent[PlayerSpeedHighestRecordedSpeed]; }
    float GetPlayerSpeedFastest0To100() const { return mContent[PlayerSpeedFastest0To100]; }
    float GetPlayerSpeedFastest70To150() const { return mContent[PlayerSpeedFastest70To150]; }
    float GetPhysicsSpeedTopSpeed() const { return mContent[PhysicsSpeedTopSpeed]; }
    float GetPhysicsSpeed70to150() const { return mContent[PhysicsSpeed70to150]; }
    float GetPhysicsSpeed0to100to0() const { return mContent[PhysicsSpeed0to100to0]; }

    RideInfo *mRideInfo = nullptr;
    bool mCreatedRideInfo = false;
    Attrib::Gen::pvehicle mPVehicle{static_cast<const Attrib::Collection *>(nullptr)};
    FECustomizationRecord *mCustRec = nullptr;
    BLUEPRINT_NUMBER mBPNum;
    FEBlueprintStats *mBlueprintStats = nullptr;
    RaceMode mMode = MODE_MAX;
    uint32_t mCarNameHash = 0;
    char mCreatorName[33] = {};
    int mPlayerNumRaces = 0;
    int mPlayerNumWins = 0;
    int mPlayerNumTotaled = 0;
    char mPlayerBestEvent[64] = {};
    float mPhysicsHorsepowerValue = 0.0f;
    float mPhysicsHorsepowerRPM = 0.0f;
    float mPhysicsTorqueValue = 0.0f;
    float mPhysicsTorqueRPM = 0.0f;
    float mPhysicsWeight = 0.0f;
    float mPhysicsRedLine = 0.0f;
    float mPhysicsWeightToPowerRatio = 0.0f;
    float mContent[NUM_LARGEST_STATS_SET] = {};
};

class GetModeHashes : public DLCommandObject {
public:
    explicit GetModeHashes(int mode) : mMode(mode) {}
    void Execute() override;
    // Kept as given: a number outside the modes takes the last row, and
    // RaceMode cannot hold it.
    int mMode;
    uint32_t mIconHash = 0;
    uint32_t mDarkIconHash = 0;
    uint32_t mLanguageHash = 0;
};

class GetSlotHashes : public DLCommandObject {
public:
    explicit GetSlotHashes(int slot) : mSlot(slot) {}
    void Execute() override;
    int mSlot;
    uint32_t mIconHash = 0;
    uint32_t mLanguageHash = 0;
};

// ---- Race records, detuning and level colours

// After a race: counts, then the mode's records of the blueprint.
class SetBlueprintStats : public DLCommandObject {
public:
    SetBlueprintStats(uint32_t car, BLUEPRINT_NUMBER bp, bool won, bool totaled)
        : mCarHandle(car), mBPNumber(bp), mWon(won), mTotaled(totaled) {}
    void Execute() override;
    virtual void SetModeStats(FEBlueprintStats *stats) = 0;

    uint32_t mCarHandle;
    BLUEPRINT_NUMBER mBPNumber;
    bool mWon;
    bool mTotaled;

protected:
    // A time: kept when nothing is stored, or when it is positive and lower.
    static void Lower(float &stored, float value);
    static void Higher(float &stored, float value);
};

class SetGripStats : public SetBlueprintStats {
public:
    using SetBlueprintStats::SetBlueprintStats;
    void SetModeStats(FEBlueprintStats *stats) override;
    float mTime0to60 = 0.0f, mTime0to100 = 0.0f;
};

class SetDriftStats : public SetBlueprintStats {
public:
    using SetBlueprintStats::SetBlueprintStats;
    void SetModeStats(FEBlueprintStats *stats) override;
    float mHighestNumDrifts = 0.0f, mHigestDriftScore = 0.0f;
};

class SetDragStats : public SetBlueprintStats {
public:
    using SetBlueprintStats::SetBlueprintStats;
    void SetModeStats(FEBlueprintStats *stats) override;
    float mFastest60ft = 0.0f, mFastestQuarterMile = 0.0f, mHigestTrapSpeed = 0.0f, mLongestWheelie = 0.0f;
};

class SetSpeedStats : public SetBlueprintStats {
public:
    using SetBlueprintStats::SetBlueprintStats;
    void SetModeStats(FEBlueprintStats *stats) override;
    float mHighestRecordedSpeed = 0.0f, mHighestTopSpeed = 0.0f, mFastest0to100 = 0.0f,
          mFastest70to150 = 0.0f;
};

struct FEColor {
    int32_t b = 0, g = 0, r = 0, a = 0;
};

class GetLevelColour : public DLCommandObject {
public:
    explicit GetLevelColour(int level) : mLevel(level) {}
    void Execute() override;
    FEColor Colour;
    int mLevel;
};

class GetPerformanceDetuning : public DLCommandObject {
public:
    GetPerformanceDetuning(uint32_t handle, BLUEPRINT_NUMBER bp) : mHandle(handle), mBPNumber(bp) {}
    void Execute() override;
    int PerformanceDetuning = 0;
    uint32_t mHandle;
    BLUEPRINT_NUMBER mBPNumber;
};

class ResetPerformanceDetuning : public DLCommandObject {
public:
    ResetPerformanceDetuning(uint32_t handle, BLUEPRINT_NUMBER bp) : mHandle(handle), mBPNumber(bp) {}
    void Execute() override;
    uint32_t mHandle;
    BLUEPRINT_NUMBER mBPNumber;
};

// ---- Statistics and sliders

// The car lot's data sheet of a car as it comes, without the player's parts.
class GetCarStats : public DLCommandObject {
public:
    explicit GetCarStats(uint32_t handle) : fecarHandle(handle) {}
    void Execute() override;
    float horsepowerValue = 0.0f, horsepowerRPM = 0.0f, torqueValue = 0.0f, torqueRPM = 0.0f;
    float topSpeedMPH = 0.0f, topSpeedKPH = 0.0f, time0to60 = 0.0f, time0to100 = 0.0f;
    uint32_t fecarHandle;
};

// The wind tunnel's read-outs of a ride; engine and brakes stay 0.
class GetWindTunnelCarStats : public DLCommandObject {
public:
    GetWindTunnelCarStats(RideInfo *ride, uint32_t key) : rideInfo(ride), vehicleKey(key) {}
    void Execute() override;
    float downforce = 0.0f, drag = 0.0f, engine = 0.0f, brakes = 0.0f, lateralGrip = 0.0f;
    float topSpeedKPH = 0.0f, topSpeedMPH = 0.0f, peakHP = 0.0f, braking60to0 = 0.0f;
    RideInfo *rideInfo; // not owned
    uint32_t vehicleKey;
};

// The race display's nitrous gauge of a player's car.
class GetIngameNos : public DLCommandObject {
public:
    explicit GetIngameNos(IPlayer *player) : mPlayer(player) {}
    void Execute() override;
    IPlayer *mPlayer;
    int mNumCharges = 0;
    float mPressure = 0.0f;
    bool mAllChargesDepleted = false;
};

// What a part changes in one figure, as the part list prints it.
class GetPartStats : public DLCommandObject {
public:
    GetPartStats(RideInfo *before, RideInfo *after, Physics::ePerformanceType type)
        : mRideBefore(before), mRideAfter(after), mType(type) {}
    void Execute() override;
    char ResultString[60] = {};
    uint32_t HALHash = 0;
    RideInfo *mRideBefore;
    RideInfo *mRideAfter;
    Physics::ePerformanceType mType;
};

// A bar's value clamped to 0..0.99: its quarter (0-3) and how far into it,
// at least 0.005 so the bar always shows.
void SliderBar(float v, int &level, float &value);

// The three performance bars. The untuned reference is computed once, when
// the command is made, so that each Execute during a part preview costs one
// fetch of the ride's physics and one pass over its parts.
class GetSliderStats : public DLCommandObject {
public:
    GetSliderStats(FECarRecord *car, BLUEPRINT_NUMBER bp);
    GetSliderStats(uint32_t handle, RaceMode mode);
    GetSliderStats(RideInfo *ride, uint32_t vehicleKey, RaceMode mode);
    ~GetSliderStats() override;
    GetSliderStats(const GetSliderStats &) = delete;
    GetSliderStats &operator=(const GetSliderStats &) = delete;
    void Execute() override;

    int Levels[3] = {};
    float Values[3] = {};
    uint32_t Hashes[3] = {};
    RideInfo *mRideInfo = nullptr;
    bool mCreatedRideInfo = false;
    uint32_t mVehicleKey = 0;
    BluePrintType mBluePrintType = BLUEPRINT_GRIP;
    Physics::Info::CorrectedPerformance mCorrectedPerformanceUntuned;
    Physics::Info::Performance mEstimatedPerformanceUntuned;
    RaceMode mMode = MODE_MAX;

private:
    void Prepare();
};

// A car's overall rating in a mode.
class GetVehiclePerformance : public DLCommandObject {
public:
    GetVehiclePerformance(RideInfo *ride, const Attrib::Gen::pvehicle &vehicle, RaceMode mode)
        : mPVehicle(vehicle), mRide(ride), mMode(mode) {}
    ~GetVehiclePerformance() override;
    GetVehiclePerformance(const GetVehiclePerformance &) = delete;
    GetVehiclePerformance &operator=(const GetVehiclePerformance &) = delete;
    void Execute() override;
    float Performance = 0.0f;
    Attrib::Gen::pvehicle mPVehicle;
    RideInfo *mRide;
    bool mCreatedRide = false;
    RaceMode mMode;
};

} // namespace DALVehicleCommands
