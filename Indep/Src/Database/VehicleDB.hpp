#pragma once
// The player's car stable: every car the front end can show and every car
// the player owns, with each owned car's customisation and career records
// and its part inventory. One flat little-endian block, saved whole in the
// career file, so every offset below is part of that file.

#include <cstddef>
#include <cstdint>

#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Database/FELinkedPool.hpp"
#include "Database/FEOptions.hpp"
#include "Physics/PerformanceTypes.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "World/VehicleCustomizations.hpp"

class RideInfo;
struct DBCarPart;
namespace Attrib {
class RefSpec;
namespace Gen {
class pvehicle;
}
} // namespace Attrib
namespace VinylSystem {
struct VinylTransformPacked;
}
namespace FeCust {
enum VINYL_AREAS : int;
struct ColourPartData;
} // namespace FeCust

enum FEPlayerCarDBFilterBits : uint32_t {
    FE_CAR_FILTER_LIST_STOCK = 0x1,
    FE_CAR_FILTER_LIST_CUSTOMIZABLE = 0x2,
    FE_CAR_FILTER_LIST_SHARED = 0x4,
    FE_CAR_FILTER_LIST_BONUS = 0x8,
    FE_CAR_FILTER_LIST_PRESET = 0x10,
    FE_CAR_FILTER_LIST_DEBUG = 0x20,
    FE_CAR_FILTER_AWARDED = 0x40,
    FE_CAR_FILTER_LIST_MASK = 0xFFFF,
    FE_CAR_FILTER_REGION_AMERICA = 0x10000,
    FE_CAR_FILTER_REGION_EUROPE = 0x20000,
    FE_CAR_FILTER_REGION_JAPAN = 0x40000,
    FE_CAR_FILTER_REGION_DEBUG = 0x80000,
    FE_CAR_FILTER_REGION_ALL = 0xF0000,
    FE_CAR_FILTER_REGION_MASK = 0xFFFF0000,
};

namespace VehicleDB {
// Levels come from scripts and saves as numbers and are range-checked as
// this type: int, so that a number past the four is still a value of it.
enum eCarDamageLevel : int { DAMAGE_REPAIRED = 0, DAMAGE_LEVEL1 = 1, DAMAGE_LEVEL2 = 2, DAMAGE_TOTALED = 3 };
}

enum BLUEPRINT_NUMBER : uint32_t { BLUEPRINT1 = 0, BLUEPRINT2 = 1, BLUEPRINT3 = 2, BLUEPRINT_MAX = 3 };
enum eCustomTuningType : uint32_t { CTT_SETTING_1 = 0, CTT_SETTING_2 = 1, CTT_SETTING_3 = 2 };
enum KIT_TYPE : uint32_t {
    KIT_TYPE_BASE = 0,
    KIT_TYPE_STOCK = 1,
    KIT_TYPE_AUTOSCULPT = 2,
    KIT_TYPE_WIDEBODY = 3
};

struct FECarRecord {
    static constexpr uint32_t kFree = 0xFFFFFFFF;
    static constexpr uint32_t kParentFrontend = 0xF93A05C4;

    uint32_t Handle = kFree;
    uint32_t FEKey = 0;
    uint32_t VehicleKey = 0;
    uint32_t PresetKey = 0;
    uint32_t FilterBits = 0;
    uint8_t Customization = 255;
    uint8_t CareerHandle = 255;
    uint8_t IsPresetSkin = 0;
    uint8_t Padd = 0;

    FECarRecord() = default;
    FECarRecord(const FECarRecord &) = default;
    // Copies the keys and the filter bits only.
    FECarRecord &operator=(const FECarRecord &o) {
        FEKey = o.FEKey;
        VehicleKey = o.VehicleKey;
        FilterBits = o.FilterBits;
        return *this;
    }
    // Clears the record handles and bits; a used record takes its list and
    // region bits from its frontend attributes.
    void Default();
    bool MatchesFilter(uint32_t filter) const {
        const uint32_t both = FilterBits & filter;
        return (both & FE_CAR_FILTER_LIST_MASK) != 0 && (both & FE_CAR_FILTER_REGION_MASK) != 0;
    }
    bool IsFree() const { return Handle == kFree; }
    // The frontend collection's cost; the pvehicle collection's name.
    int GetCost() const;
    // 0 front, 1 rear, 2 all-wheel drive, by the car's torque split.
    int GetDriveTrain() const;
    const char *GetDebugName() const;
    // The name of the frontend collection's parent (the maker).
    const char *GetManufacturerName() const;
    bool IsCECar() const;
    // The career's answer for the car's frontend key.
    bool IsUnlocked() const;
    // Language keys of the car's names (0x881F8EFA when the text is missing)
    // and texture keys of its logos.
    uint32_t GetShortNameHash() const;
    uint32_t GetNameHash() const;
    static uint32_t GetNameHash(uint32_t feKey);
    uint32_t GetLogoHash() const { return GetLogoHash(GetFEKey()); }
    static uint32_t GetLogoHash(uint32_t feKey);
    uint32_t GetManuLogoHash() const { return GetManuLogoHash(GetManufacturerName()); }
    static uint32_t GetManuLogoHash(const char *manufacturer);
    static const char *GetManufacturerName(uint32_t feKey);
    // The car part database's type of the car's model.
    int GetType() const;
    // The frontend collection key (the parent vehicle's for the marker key).
    uint32_t GetFEKey() const;
    struct FECustomizationRecord *GetCustomizationRec();
    const struct FECustomizationRecord *GetCustomizationRec() const;
    uint32_t GetActiveBlueprint() const;
    // Sets the record's mode and its tiers (the first two blueprints' and the
    // second's copied to the third); false without a record.
    bool SetMode(BluePrintType mode);
    BluePrintType GetMode() const;
    // Every blueprint's tier from the car's vehicle.
    void UpdateCarTier();
    // The customisation record's answers; false, 0 or 0.0 without a record.
    bool GetBlueprintName(uint32_t bp, char *out, int size) const;
    bool SetActiveBlueprint(uint32_t bp);
    bool IsBlueprintUsed(uint32_t bp) const;
    bool GetBlueprintLocked(uint32_t bp) const;
    bool ClearBlueprint(uint32_t bp);
    bool SetBlueprintToStock(uint32_t bp);
    float GetTuning(uint32_t bp, const Attrib::RefSpec &ref) const;
    float GetRideHeight(uint32_t bp) const;
};
static_assert(sizeof(FECarRecord) == 24);
static_assert(offsetof(FECarRecord, FilterBits) == 16 && offsetof(FECarRecord, Customization) == 20);

struct FEPaintSV {
    uint8_t s;
    uint8_t v;
};
static_assert(sizeof(FEPaintSV) == 2);

struct FEBlueprintStats {
    // What Content holds follows the blueprint's mode.
    enum ArrayIndices {
        GripFastest0to60 = 0,
        GripFastest0to100 = 1,
        DragFastest60ft = 0,
        DragFastestQuarterMile = 1,
        DragHigestTrapSpeed = 2,
        DragLongestWheelie = 3,
        DriftHighestNumDrifts = 0,
        DriftHigestDriftScore = 1,
        SpeedHighestTopSpeed = 0,
        SpeedHighestRecordedSpeed = 1,
        SpeedFastest0to100 = 2,
        SpeedFastest70to150 = 3,
    };
    static constexpr int kNumContent = 4;

    int32_t NumRaces;
    int32_t NumWins;
    int32_t NumTotaled;
    float Content[kNumContent];
    void Reset() { *this = FEBlueprintStats{}; }
    // An index outside Content reads 0.0 and writes nothing.
    void Set(int index, float value) {
        if (index >= 0 && index < kNumContent)
            Content[index] = value;
    }
    float Get(int index) const { return index >= 0 && index < kNumContent ? Content[index] : 0.0f; }
    void SetIfGreater(int index, float value) {
        if (index >= 0 && index < kNumContent && value > Content[index])
            Content[index] = value;
    }
    void SetIfLesser(int index, float value) {
        if (index >= 0 && index < kNumContent && value < Content[index])
            Content[index] = value;
    }
};
static_assert(sizeof(FEBlueprintStats) == 28);

struct FEInfractionsData {
    uint16_t Speeding = 0, Racing = 0, Reckless = 0, Assault = 0, HitAndRun = 0, Damage = 0, Resist = 0,
             OffRoad = 0;
    void Default() { *this = FEInfractionsData{}; }
    uint16_t NumInfractions() const {
        return static_cast<uint16_t>(Speeding + Racing + Reckless + Assault + HitAndRun + Damage + Resist +
                                     OffRoad);
    }
    FEInfractionsData &operator+=(const FEInfractionsData &o);
    // The counter of one infraction type bit (1 .. 128), 0 for any other value.
    uint16_t GetValue(int type) const;
    // Each counter times its infraction's fine; 0 without infractions.
    int GetFineValue() const;
};
static_assert(sizeof(FEInfractionsData) == 16);

struct FEImpoundData {
    uint8_t mMaxBusted = 3;
    int8_t mTimesBusted = 0;
    uint16_t Pad1 = 0;
    void Default() { *this = FEImpoundData{}; }
    bool CanAddMaxBusted() const { return mMaxBusted < 5; }
    void AddMaxBusted() {
        if (mMaxBusted < 5)
            ++mMaxBusted;
    }
    int GetMaxBusted() const { return mMaxBusted; }
    int GetTimesBusted() const { return mTimesBusted; }
    void IncTimesBusted() { mTimesBusted = static_cast<int8_t>(mTimesBusted + 1); }
};
static_assert(sizeof(FEImpoundData) == 4);

struct FECareerRecord {
    uint8_t Handle = 255;
    uint8_t Pad0 = 0;
    FEImpoundData TheImpoundData;
    uint16_t Pad1 = 0;
    float VehicleHeat = 0.0f;
    uint32_t HasNeverBeenInHub = 1;
    uint32_t Bounty = 0;
    uint16_t NumEvadedPursuits = 0;
    uint16_t NumBustedPursuits = 0;
    float DamageLevel = 0.0f;
    int32_t DamageCost = 0;
    FEInfractionsData UnservedInfractions;
    FEInfractionsData ServedInfractions;

    void Default();
    void SetVehicleHeat(float heat) { VehicleHeat = heat; }
    float GetVehicleHeat() const { return VehicleHeat; }
    int GetCostToReduceHeat() const { return VehicleHeat != 0.0f ? 1000 : 0; }
    void ReduceVehicleHeat() {
        VehicleHeat -= 1.0f;
        if (VehicleHeat < 0.0f)
            VehicleHeat = 0.0f;
    }
    // The counter of one infraction type in the unserved or the served set.
    int GetNumInfraction(int type, bool unserved) const {
        return (unserved ? UnservedInfractions : ServedInfractions).GetValue(type);
    }
    // Repairs are free once every king is defeated.
    int GetCareerRecordDamageCost() const;
};
static_assert(sizeof(FECareerRecord) == 64);
static_assert(offsetof(FECareerRecord, TheImpoundData) == 2 && offsetof(FECareerRecord, VehicleHeat) == 8);
static_assert(offsetof(FECareerRecord, Bounty) == 16 && offsetof(FECareerRecord, DamageLevel) == 24);
static_assert(offsetof(FECareerRecord, UnservedInfractions) == 32 &&
              offsetof(FECareerRecord, ServedInfractions) == 48);

struct FECustomizationRecord {
    static constexpr int kNumBlueprints = 3;
    static constexpr int kNumPaints = 12;

    uint16_t FirstCarPartRecordIndex;
    uint16_t FirstVinylRecordIndex;
    VehicleCustomizations mBluePrint[kNumBlueprints];
    uint32_t installedType[kNumBlueprints]; // mBodykitInfo
    uint32_t installedKitNum[kNumBlueprints];
    uint32_t inventory[4];
    FEBlueprintStats mBlueprintStats[kNumBlueprints];
    Physics::Tunings Tunings[kNumBlueprints];
    uint32_t ActiveTuning;
    int32_t Preset;
    uint8_t Handle;
    uint8_t Pad5981[3];
    int32_t mType;
    FEPaintSV mPaint[kNumBlueprints][kNumPaints];
    float mPerformanceDetuning[kNumBlueprints];
    uint32_t mFastVinyl;
    uint32_t mBlueprintIsLocked[kNumBlueprints];
    uint32_t mActiveBlueprint;
    uint32_t mBlueprintUsed[kNumBlueprints];
    uint8_t mBlueprintTier[kNumBlueprints];
    uint8_t Pad6107;

    // Free (handle 255) and defaulted, owning no part list.
    FECustomizationRecord();
    // Every blueprint cleared; the handle is kept.
    void Default();
    void Release() {
        Default();
        Handle = 255;
    }
    void SetHandle(uint8_t handle) { Handle = handle; }
    uint8_t GetHandle() const { return Handle; }
    void SetCarType(int type);
    int GetCarType() const { return mType; }
    BluePrintType GetMode() const { return mBluePrint[0].bluePrintType; }
    void SetMode(BluePrintType mode);
    // Blueprint numbers above 2 are refused (the image keeps a blueprint).
    bool SetActiveBlueprint(uint32_t bp);
    uint32_t GetActiveBlueprint() const { return mActiveBlueprint; }
    bool ClearBlueprint(uint32_t bp);
    bool SetBlueprintToStockFast(uint32_t bp, const RideInfo *ride);
    // The same with a ride of the record's car type with its stock parts.
    bool SetBlueprintToStock(uint32_t bp);
    bool SetBlueprintLocked(uint32_t bp, bool locked);
    bool GetBlueprintLocked(uint32_t bp) const { return bp < 3 && mBlueprintIsLocked[bp] != 0; }
    bool IsBlueprintUsed(uint32_t bp) const { return bp < 3 && mBlueprintUsed[bp] != 0; }
    void SetBlueprintUsed(uint32_t bp, bool used) {
        if (bp < 3)
            mBlueprintUsed[bp] = used ? 1 : 0;
    }
    bool IsBodykitInstalled(uint32_t bp, uint32_t type, uint32_t num) const;
    bool SetBodykitInstalled(uint32_t bp, uint32_t type, uint32_t num);
    // The kit type and number of blueprint bp; false (untouched) for bp above 2.
    bool GetInstalledBodykit(uint32_t bp, uint32_t &type, uint32_t &num) const;
    // The part installed in a slot of blueprint bp, for the record's car type.
    bool GetInstalledPart(int slot, uint32_t bp, DBCarPart &part) const;
    bool SetInstalledPart(int slot, DBCarPart *part, uint32_t bp);
    // The car's part inventory; a part the database cannot place is neither
    // added nor found.
    bool AddPartToInventory(int slot, const DBCarPart *part);
    bool IsPartInInventory(const DBCarPart *part) const;
    bool AddBodykitToInventory(uint32_t type, uint32_t n);
    bool IsBodykitInInventory(uint32_t type, uint32_t n) const;
    bool GetPaintSV(uint32_t bp, int slot, uint8_t &s, uint8_t &v) const;
    // The steps, and the blueprint's paint at 1 - s/13 and 1 - v/8.
    bool SetPaintSV(uint32_t bp, int slot, uint8_t s, uint8_t v);
    void SetDefaultPaint() {}

    // Vinyl layers, or decal layers when decal is set. A part given for a
    // layer past the last is a new layer at the end.
    bool SetInstalledVinyl(uint32_t bp, int layer, DBCarPart *part, bool decal);
    bool SetVinylTransform(uint32_t bp, int layer, const VinylSystem::VinylTransformPacked *transform,
                           bool decal);
    // The colour's steps turned into rendering bytes, with its hue part.
    bool SetVinylSlotColour(uint32_t bp, int layer, FeCust::VINYL_AREAS area,
                            const FeCust::ColourPartData &colour, bool decal);
    bool GetInstalledVinyl(uint32_t bp, int layer, DBCarPart &part, bool decal) const;
    int GetNumVinylSlots(uint32_t bp, bool decal) const;
    bool MoveVinylLayer(uint32_t bp, bool up, int layer, bool decal);
    void SetVinylMirror(uint32_t bp, int layer, bool mirror, bool decal);
    bool DeleteVinylSlot(uint32_t bp, int layer, bool decal);
    void SetFastVinyl(bool fast) { mFastVinyl = fast ? 1 : 0; }

    // Sculpting (amounts 0 to 1), tuning sliders and ride height of a
    // blueprint; a blueprint above 2 changes nothing and reads 0.0.
    void SetSculptZoneAmount(uint32_t bp, int zone, int index, float amount);
    float GetSculptZoneAmount(uint32_t bp, int zone, int index) const;
    void SetTuning(uint32_t bp, const Attrib::RefSpec &ref, float value);
    float GetTuning(uint32_t bp, const Attrib::RefSpec &ref) const;
    void SetRideHeight(uint32_t bp, float height);
    float GetRideHeight(uint32_t bp) const;
    // A gain in performance (delta above 0) detunes the blueprint by the
    // front end's detuning factor.
    void SetPerformanceDelta(uint32_t bp, float delta);
    // Records made here have no creator.
    const char *GetCreatorName(uint32_t) const { return nullptr; }
    void WriteToGame(uint32_t bp, VehicleCustomizations *vc) const;
    // The blueprint into a ride set up for the record's car (nothing for a
    // null ride), and a ride's set-up into the blueprint.
    void WriteRecordIntoRide(uint32_t bp, RideInfo *ride) const;
    void WriteRideIntoRecord(const RideInfo *ride, uint32_t bp);
    // The blueprint's name: its locked name, or "<mode> <n>" (at most 64
    // characters); false for bp above 3.
    bool GetBlueprintName(uint32_t bp, char *out, int size) const;
    void GetDefaultBlueprintName(char *out, int size, int bp) const;
    void GetLockedBlueprintName(char *out, int size) const;
    void WriteGameToRecord(uint32_t bp, const VehicleCustomizations *vc);
    // A blueprint's performance tier in the record's mode: of a vehicle
    // already carrying it, or of the vehicle vehicleKey with the blueprint
    // written into it; all three (the third copying the second when
    // firstTwoOnly).
    void UpdateBlueprintTier(uint32_t bp, const Attrib::Gen::pvehicle &vehicle);
    void UpdateBlueprintTier(uint32_t bp, uint32_t vehicleKey);
    void UpdateBlueprintTier(uint32_t vehicleKey, bool firstTwoOnly);

private:
    void UpdateBlueprintTier(uint32_t bp, uint32_t vehicleKey, RideInfo &ride);
    void ResetBlueprint(uint32_t bp, bool keepMode);
};
static_assert(sizeof(FECustomizationRecord) == 6108);
static_assert(offsetof(FECustomizationRecord, mBluePrint) == 4);
static_assert(offsetof(FECustomizationRecord, installedType) == 5764);
static_assert(offsetof(FECustomizationRecord, installedKitNum) == 5776);
static_assert(offsetof(FECustomizationRecord, inventory) == 5788);
static_assert(offsetof(FECustomizationRecord, mBlueprintStats) == 5804);
static_assert(offsetof(FECustomizationRecord, Tunings) == 5888);
static_assert(offsetof(FECustomizationRecord, ActiveTuning) == 5972);
static_assert(offsetof(FECustomizationRecord, Preset) == 5976);
static_assert(offsetof(FECustomizationRecord, Handle) == 5980);
static_assert(offsetof(FECustomizationRecord, mType) == 5984);
static_assert(offsetof(FECustomizationRecord, mPaint) == 5988);
static_assert(offsetof(FECustomizationRecord, mPerformanceDetuning) == 6060);
static_assert(offsetof(FECustomizationRecord, mFastVinyl) == 6072);
static_assert(offsetof(FECustomizationRecord, mBlueprintIsLocked) == 6076);
static_assert(offsetof(FECustomizationRecord, mActiveBlueprint) == 6088);
static_assert(offsetof(FECustomizationRecord, mBlueprintUsed) == 6092);
static_assert(offsetof(FECustomizationRecord, mBlueprintTier) == 6104);

using FECarPartPool = FELinkedPool<FECarPartRecord, uint16_t, uint16_t, 9500, 65535, 32767>;
static_assert(sizeof(FECarPartPool) == 38000);

class FEPlayerCarDB {
public:
    static constexpr int kNumCars = 370;
    static constexpr int kNumCustomizations = 40;
    static constexpr int kNumCareerRecords = 40;
    static constexpr int kNumParts = 9500;
    static constexpr int kMaxAwardedCars = 17;
    static constexpr int kMaxPurchasedCars = 23;
    static constexpr int kMaxPresetAttempts = 250;
    static constexpr uint32_t kDebugCarHandle = 0x12345678;
    static constexpr uint32_t kCarListKey = 0xCDCA884C;
    static constexpr uint32_t kPresetSkinParent = 0x1B676B66;

    FEPlayerCarDB();

    FECarRecord *GetCarRecordByHandle(uint32_t handle);
    FECarRecord *GetStockCarRecord(uint32_t vehicleKey);
    FECarRecord *GetPresetCarRecord(uint32_t presetKey);
    FECarRecord *GetCarByIndex(int i) { return i >= 0 && i < kNumCars ? &CarTable[i] : nullptr; }
    FECustomizationRecord *GetCustomizationRecordByHandle(uint8_t h) {
        return h < kNumCustomizations ? &Customizations[h] : nullptr;
    }
    FECareerRecord *GetCareerRecordByHandle(uint8_t h) {
        return h < kNumCareerRecords && CareerRecords[h].Handle != 255 ? &CareerRecords[h] : nullptr;
    }
    int GetNumCars(uint32_t filter) const;
    int GetNumCareerCars() const { return GetNumCars(0xF0002); }
    int GetNumAwardedCars() const { return GetNumCars(0xF0040); }
    int GetNumPurchasedCars() const;
    // A value of one career record, summed over the owned cars' records.
    class MyCallback {
    public:
        virtual ~MyCallback() = default;
        virtual int Callback(const FECareerRecord &record) = 0;
    };
    int ForAllCustomizeRecordsSum(MyCallback &callback);
    // The bounty adds the sold cars' history; the other totals are the cars'.
    uint32_t GetTotalBounty();
    int GetTotalEvadedPursuits();
    int GetTotalBustedPursuits();
    int GetTotalFines(bool unserved);
    int GetTotalNumInfractions(bool unserved);
    int GetNumInfraction(int type, bool unserved);
    int GetNumCareerCarsWithARecord();
    // The preset a new career starts with (the default frontend collection's).
    static uint32_t GetDefaultCar();

    FECarRecord *CreateNewCarRecord();
    FECustomizationRecord *CreateNewCustomizationRecord();
    FECareerRecord *CreateNewCareerRecord();
    FECarRecord *CreateCar(uint32_t sourceHandle, uint32_t listBits);
    FECarRecord *CreateNewCustomCar(uint32_t sourceHandle);
    FECarRecord *AwardRivalCar(uint32_t presetKey);
    FECarRecord *CreateNewPresetCar(uint32_t presetKey);
    FECarRecord *CreateNewPresetCar(const char *name);
    FECarRecord *CreateNewSkinnedCar(uint32_t skinKey, uint32_t feKey, uint32_t vehicleKey);
    bool DeleteCar(uint32_t handle, uint32_t listMask, bool keepHistory);
    bool DeleteCustomCar(uint32_t handle) {
        return DeleteCar(handle, FE_CAR_FILTER_LIST_CUSTOMIZABLE, false);
    }
    bool DeleteSharedCar(uint32_t handle) { return DeleteCar(handle, FE_CAR_FILTER_LIST_SHARED, false); }
    void DeleteAllCars();
    void DeleteAllCustomizations();
    void DeleteAllCareerRecords();
    void BackupSoldCarHistory(uint8_t careerHandle);
    // The car last awarded for beating a hub's king and its blueprint type
    // (handle 0xFFFFFFFF: none).
    void GetLastAwardedKingCar(uint32_t &handle, uint32_t &mode) const {
        handle = LastAwardedKingCarHistoryCarHandle;
        mode = LastAwardedKingCarHistoryCarMode;
    }
    void SetLastAwardedKingCar(uint32_t handle, uint32_t mode) {
        LastAwardedKingCarHistoryCarHandle = handle;
        LastAwardedKingCarHistoryCarMode = mode;
    }

    // The ride of a car: its blueprint bp when it has a customisation
    // record, else its preset's ride (an empty ride for the others).
    void BuildRideForPlayer(uint32_t handle, int unused, RideInfo *ride, uint32_t bp);
    // A car's blueprint as the game takes it: the active one (bp 3) of a
    // customised car, else the blueprint of its ride; false for a null vc.
    bool GetVCRecord(uint32_t handle, VehicleCustomizations *vc, uint32_t bp);

    bool AddPartToInventory(uint16_t &listHead, uint16_t partValue, int carbon);
    bool IsPartInInventory(uint16_t listHead, uint16_t partValue, int carbon) const;
    void DefaultCarPartList(uint16_t listHead) { CarParts.DefaultList(listHead); }

    // Rebuilds the stable from the attribute database.
    void Default();
    // h = h * 33 + b over the image's non-zero bytes, from 0xFFFFFFFF.
    uint32_t ComputeVersion() const;

    // Whether an image is one the stable can take: handles, links, lists,
    // blueprints, modes and kits in range. On a refusal problem names the
    // field.
    static bool ValidateImage(const uint8_t *image, size_t size, const char *&problem);

    FECarRecord CarTable[kNumCars];
    FECustomizationRecord Customizations[kNumCustomizations];
    FECareerRecord CareerRecords[kNumCareerRecords];
    FECarPartPool CarParts;
    uint32_t SoldHistoryBounty;
    uint16_t SoldHistoryNumEvadedPursuits;
    uint16_t SoldHistoryNumBustedPursuits;
    FEInfractionsData SoldHistoryUnservedInfractions;
    FEInfractionsData SoldHistoryServedInfractions;
    uint32_t LastAwardedKingCarHistoryCarHandle;
    uint32_t LastAwardedKingCarHistoryCarMode;
    uint32_t mInitializingCarStable;

private:
    void SetListBits(FECarRecord &car, int presetFilter);
};

static_assert(offsetof(FEPlayerCarDB, CarTable) == 0);
static_assert(offsetof(FEPlayerCarDB, Customizations) == 8880);
static_assert(offsetof(FEPlayerCarDB, CareerRecords) == 253200);
static_assert(offsetof(FEPlayerCarDB, CarParts) == 255760);
static_assert(offsetof(FEPlayerCarDB, SoldHistoryBounty) == 293760);
static_assert(offsetof(FEPlayerCarDB, SoldHistoryNumEvadedPursuits) == 293764);
static_assert(offsetof(FEPlayerCarDB, SoldHistoryNumBustedPursuits) == 293766);
static_assert(offsetof(FEPlayerCarDB, SoldHistoryUnservedInfractions) == 293768);
static_assert(offsetof(FEPlayerCarDB, SoldHistoryServedInfractions) == 293784);
static_assert(offsetof(FEPlayerCarDB, LastAwardedKingCarHistoryCarHandle) == 293800);
static_assert(offsetof(FEPlayerCarDB, LastAwardedKingCarHistoryCarMode) == 293804);
static_assert(offsetof(FEPlayerCarDB, mInitializingCarStable) == 293808);
static_assert(sizeof(FEPlayerCarDB) == 293812);

// Shows every car of the car list in the front end, usable or not.
extern int ShowAllCarsInFE;

// Whether the car model named is the standard definition of a car class.
bool IsCarValidForThisPlatform(const char *model);

// The driving cameras a player may choose (the views are the driving
// camera's).
POVTypes GetPOVTypeFromPlayerCamera(ePlayerSettingsCameras cam);
ePlayerSettingsCameras GetPlayerCameraFromPOVType(POVTypes pov);
bool IsPlayerCameraSelectable(POVTypes pov);
