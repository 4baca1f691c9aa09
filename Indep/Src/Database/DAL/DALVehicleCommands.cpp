/*
 * Answers the front end's questions about the player's cars and carries out its changes: listing,
 * pricing, buying, selling, blueprints, tiers, hub line-ups and race records. Each command takes
 * its arguments when built, does its work in Execute and leaves the answer in its own fields.
 * Nearly all of them reach a car through FindCar, which looks up a handle in the stable of the
 * first user profile, and then through its customization record. Some commands run others,
 * directly or through gTheDALManager, so the row order and the fallback values of the inner
 * command matter to the outer one.
 */
#include "Database/DAL/DALVehicleCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bString.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "World/CarPart.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"

namespace DALVehicleCommands {
namespace {
#include "Database/DAL/DALVehicleCommandsTables.inc"

constexpr uint32_t kStockFilter = 0xF0001;
constexpr uint32_t kCustomizableFilter = 0xF0002;
constexpr uint32_t kSharedFilter = 0xF0004;
constexpr uint32_t kPresetFilter = 0xF0010;
// The easter egg that makes one car free.
constexpr int kFreeCarEgg = 16;
constexpr int kMaxPurchased = 23;

bool EggCarIsFree() {
    return gEasterEggs.IsEasterEggUnlocked(kFreeCarEgg);
}

// Gives null for a missing stable, an unknown handle and a record that is free, so callers need
// one test. A non-null result also proves that GetCarStable() was not null, and several callers
// use the stable on that strength.
FECarRecord *FindCar(uint32_t handle) {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    return car && !car->IsFree() ? car : nullptr;
}

// Passes null through, so RecordOf(FindCar(handle)) can be written as one step and tested once.
FECustomizationRecord *RecordOf(FECarRecord *car) {
    return car ? car->GetCustomizationRec() : nullptr;
}

// Casts the number straight across, so the four modes must keep the same values in BluePrintType
// and RaceMode. Anything outside grip to speed challenge becomes MODE_MAX, which the list commands
// read as no particular mode.
RaceMode ModeOf(BluePrintType type) {
    return type >= BLUEPRINT_GRIP && type <= BLUEPRINT_SPEED_CHALLENGE ? static_cast<RaceMode>(type)
                                                                       : MODE_MAX;
}

bool PresetExists(uint32_t key) {
    return Attrib::Gen::presetride(key).GetConstCollection() != nullptr;
}

// Name, logos, handle and drivetrain of a used record.
CarInfo RowOf(const FECarRecord &car) {
    CarInfo row;
    row.carNameHash = car.GetNameHash();
    row.carManuLogoHash = car.GetManuLogoHash();
    row.carLogoHash = car.GetLogoHash();
    row.handle = car.Handle;
    row.drivetrain = static_cast<DriveTrain>(car.GetDriveTrain());
    return row;
}

// A car without a career record counts as undamaged, so it passes the damage limit that
// GetCarsForHub sets for career hubs.
float DamageOf(FEPlayerCarDB &stable, const FECarRecord &car) {
    const FECareerRecord *career = stable.GetCareerRecordByHandle(car.CareerHandle);
    return career ? career->DamageLevel : 0.0f;
}

// Visits the records in index order, which is therefore the order of the rows in the lists built
// on it. Free records are skipped before the filter is tried, and f gets the live record, not a
// copy.
template <class F> void ForEachUsed(FEPlayerCarDB &stable, uint32_t filter, F f) {
    for (int i = 0; i < FEPlayerCarDB::kNumCars; ++i) {
        FECarRecord &car = *stable.GetCarByIndex(i);
        if (!car.IsFree() && car.MatchesFilter(filter))
            f(car);
    }
}

// Takes the number while it is still signed: -1 is refused here, but after the cast to uint32_t
// that the callers make next it would be 4294967295.
bool ValidBlueprint(int8_t number) {
    return number >= 0 && number <= 2;
}
} // namespace

// The way back from ModeOf, done by cases. A mode outside the four, MODE_MAX included, gives
// BLUEPRINT_NUM, so callers that need a usable type must pick one themselves, as
// GetBlueprintSummary::Execute does with grip.
BluePrintType GetBlueprintType(RaceMode mode) {
    switch (mode) {
    case MODE_GRIP:
        return BLUEPRINT_GRIP;
    case MODE_DRIFT:
        return BLUEPRINT_DRIFT;
    case MODE_DRAG:
        return BLUEPRINT_DRAG;
    case MODE_SPEED:
        return BLUEPRINT_SPEED_CHALLENGE;
    default:
        return BLUEPRINT_NUM;
    }
}

// Only the first profile's stable is used. Before that profile exists the result is null, and the
// commands here then return early.
FEPlayerCarDB *GetCarStable() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->GetCarStable() : nullptr;
}

// ---- Values

int GetCarBaseValue(uint32_t handle, BLUEPRINT_NUMBER) {
    // The blueprint argument is unnamed because the base cost belongs to the car and is the same
    // for its three blueprints. A car without a customization record is worth 0, even if it has a
    // cost.
    FECarRecord *car = FindCar(handle);
    return RecordOf(car) ? car->GetCost() : 0;
}

namespace {

// The pricing collection a part or kit collection's layout begins with.
const Attrib::Collection *PricingOf(const Attrib::Collection *c) {
    const Attrib::Instance item(c, 0);
    const auto *ref = static_cast<const Attrib::RefSpec *>(item.GetLayoutPointer());
    return ref ? ref->GetCollection() : nullptr;
}

// Entry index of a pricing array: the price at byte 8, whether it counts at
// byte 12; false without the entry.
bool PriceEntry(const Attrib::Collection *pricing, uint32_t index, uint32_t &price, bool &counts) {
    // On a false return price and counts may be untouched, so callers set them first and look at
    // them only after a true result.
    if (!pricing)
        return false;
    const Attrib::Instance prices(pricing, 0);
    const auto *entry = static_cast<const uint8_t *>(prices.GetAttributePointer(kPricingArrayKey, index));
    if (!entry)
        return false;
    // Copied byte by byte because the entry is only known as raw bytes; reading it through a cast
    // pointer would assume a type and an alignment. The entry must be at least 13 bytes long for
    // the flag read that follows.
    std::memcpy(&price, entry + 8, sizeof price);
    counts = entry[12] != 0;
    return true;
}

// A part's price when its entry's flag makes it count.
int PartPrice(const DBCarPart &part) {
    uint32_t price = 0;
    bool counts = false;
    // The kit number serves as the index into the pricing array. The flag is tested after
    // PriceEntry has succeeded, so a part with no pricing, no entry or a cleared flag adds 0.
    return PriceEntry(PricingOf(part.partAttributes.get()), part.kitNum, price, counts) && counts
               ? static_cast<int>(price)
               : 0;
}

// A kit's price: the first car_kit collection of its type prices it by
// number, whatever its flag.
int KitPrice(uint32_t type, uint32_t number) {
    const Attrib::Class *kits =
        Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(kCarKitClassKey) : nullptr;
    if (!kits)
        return 0;
    int result = 0;
    bool found = false;
    kits->ForEachCollection([&](Attrib::Key, const Attrib::Collection *c) {
        // Once a collection of the right type has been seen, the callback does nothing for the
        // rest, so the first match in the walk decides the price.
        if (found)
            return;
        const Attrib::Instance kit(c, 0);
        const auto *layout = static_cast<const uint8_t *>(kit.GetLayoutPointer());
        uint32_t kitType = 0;
        if (!layout)
            return;
        std::memcpy(&kitType, layout + 12, sizeof kitType);
        if (kitType != type)
            return;
        // Set before the price is looked up: if the first collection of the type has no entry for
        // this number, the result stays 0 and no later collection is tried.
        found = true;
        uint32_t price = 0;
        bool counts = false;
        if (PriceEntry(PricingOf(c), number, price, counts))
            result = static_cast<int>(price);
    });
    return result;
}

int InstalledKitPrice(const FECustomizationRecord &record, BLUEPRINT_NUMBER blueprint) {
    uint32_t type = 0, number = 0;
    return record.GetInstalledBodykit(blueprint, type, number) ? KitPrice(type, number) : 0;
}

} // namespace

int GetCarPartsValue(uint32_t handle, BLUEPRINT_NUMBER blueprint) {
    const FECustomizationRecord *record = RecordOf(FindCar(handle));
    if (!record)
        return 0;
    int value = 0;
    // Adds up the slots that have a part installed in this blueprint. With parts at 500 and 300
    // that count and one at 200 whose flag is off, the value is 800.
    for (int slot = 0; slot < VehicleCustomizations::kNumParts; ++slot) {
        DBCarPart part{};
        if (record->GetInstalledPart(slot, blueprint, part))
            value += PartPrice(part);
    }
    return value;
}

int GetCarBodyKitsValue(uint32_t handle, BLUEPRINT_NUMBER blueprint) {
    const FECustomizationRecord *record = RecordOf(FindCar(handle));
    return record ? InstalledKitPrice(*record, blueprint) : 0;
}

// The three terms each look the car up again and each give 0 when it is not found, so an unknown
// handle is worth 0 in total.
int GetCarFullValue(uint32_t handle, BLUEPRINT_NUMBER blueprint) {
    return GetCarBaseValue(handle, blueprint) + GetCarPartsValue(handle, blueprint) +
           GetCarBodyKitsValue(handle, blueprint);
}

// ---- Lists

void MaximumPurchasedCarsReached::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    mNumAllowed = kMaxPurchased;
    // The limit itself already counts as full: with 22 purchased cars there is room for one more,
    // with 23 there is none.
    mIsAtMaximum = stable->GetNumPurchasedCars() >= kMaxPurchased;
}

void GetStockCars::Execute() {
    mVector.clear();
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    // Asked once before the walk, since the answer is the same for every row.
    const bool eggFree = EggCarIsFree();
    ForEachUsed(*stable, kStockFilter, [&](FECarRecord &car) {
        CarInfo row = RowOf(car);
        row.carCost = static_cast<uint32_t>(car.GetCost());
        // One car name is free in any case, the other only while the easter egg is unlocked. Only
        // the row's price changes; the record keeps its cost, which GetCarBaseValue still reports.
        if (row.carNameHash == kFreeStockCarName || (row.carNameHash == kEggCarName && eggFree))
            row.carCost = 0;
        mVector.push_back(row);
    });
}

void GetPresetCars::Execute() {
    mVector.clear();
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    ForEachUsed(*stable, kPresetFilter, [&](FECarRecord &car) {
        // The record's handle is used as the key of its presetride collection. A record whose
        // collection is missing has no mode to report and gets no row.
        const Attrib::Gen::presetride preset(car.Handle);
        if (!preset.GetConstCollection())
            return;
        CarInfo row = RowOf(car);
        row.mode = ModeOf(static_cast<BluePrintType>(preset.BluePrint()));
        mVector.push_back(row);
    });
}

// The handle is not kept, only the vehicle key of its car, so the list holds every customizable
// car of the same model. 0xFFFFFFFF asks for no such limit, and a handle that finds no car sets
// none either.
GetCustomizableCars::GetCustomizableCars(uint32_t handle, RaceMode mode) : mMode(mode) {
    if (handle == 0xFFFFFFFF)
        return;
    if (FECarRecord *car = FindCar(handle))
        mFilterKey = car->VehicleKey;
}

void GetCustomizableCars::Execute() {
    mVector.clear();
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    ForEachUsed(*stable, kCustomizableFilter, [&](FECarRecord &car) {
        const RaceMode mode = ModeOf(car.GetMode());
        // Both limits are optional: MODE_MAX lets each mode through and a zero mFilterKey each
        // model. When both are set a car must meet both.
        if ((mMode != MODE_MAX && mode != mMode) || (mFilterKey && car.VehicleKey != mFilterKey))
            return;
        CarInfo row = RowOf(car);
        row.mode = mode;
        row.carCost = static_cast<uint32_t>(car.GetCost());
        row.damage = DamageOf(*stable, car);
        mVector.push_back(row);
    });
}

void IsCustomizableCar::Execute() {
    // Searches the full list instead of testing the record, so a car counts only if it is in use
    // and passes the same filter as the rows shown to the player.
    GetCustomizableCars all;
    all.Execute();
    for (const CarInfo &row : all.mVector)
        if (row.handle == mArgHandle)
            mbFound = true;
}

void GetCareerOrSharedCarInfo::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = FindCar(mCar);
    if (!car || !(car->FilterBits & (FE_CAR_FILTER_LIST_CUSTOMIZABLE | FE_CAR_FILTER_LIST_SHARED)))
        return;
    // RowOf returns a new row, so the damage already in mCarInfo is saved here and put back when
    // the car has no career record. A car that fails the test above leaves mCarInfo as it was.
    const float damage = mCarInfo.damage;
    mCarInfo = RowOf(*car);
    mCarInfo.mode = ModeOf(car->GetMode());
    mCarInfo.carCost = static_cast<uint32_t>(car->GetCost());
    const FECareerRecord *career = stable->GetCareerRecordByHandle(car->CareerHandle);
    mCarInfo.damage = career ? career->DamageLevel : damage;
}

void GetPresetCarInfo::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    // There are two fallbacks to kDefaultPreset: one when the asked key has no collection, one
    // when the stable has no used record for it. If the default fails as well, mCarInfo is left
    // untouched, and GetCarsForHub::Append relies on that by dropping rows with handle 0.
    uint32_t key = mVehicleKey;
    if (!PresetExists(key)) {
        key = kDefaultPreset;
        if (!PresetExists(key))
            return;
    }
    FECarRecord *car = stable->GetPresetCarRecord(key);
    if (!car || car->IsFree()) {
        // The key has to change together with the car, because the mode is read from this key's
        // collection at the end.
        key = kDefaultPreset;
        car = stable->GetPresetCarRecord(key);
    }
    if (!car || car->IsFree())
        return;
    // Cost and damage are not looked up for a preset; what mCarInfo held before is carried over
    // the new row.
    const uint32_t cost = mCarInfo.carCost;
    const float damage = mCarInfo.damage;
    mCarInfo = RowOf(*car);
    mCarInfo.carCost = cost;
    mCarInfo.damage = damage;
    // A mode given by the caller wins over the preset's own blueprint type, so the row can be
    // filed under the mode that was asked for.
    mCarInfo.mode = mMode != MODE_MAX
                        ? mMode
                        : ModeOf(static_cast<BluePrintType>(Attrib::Gen::presetride(key).BluePrint()));
}

// ---- Buying, selling, values

void CreateCustomizableCar::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    // If no record could be made the command stops here and newCar keeps its earlier value.
    FECarRecord *created = stable->CreateNewCustomCar(mHandle);
    if (!created || created->IsFree())
        return;
    if (mMode != MODE_MAX)
        created->SetMode(GetBlueprintType(mMode));
    // A preset's parts come with the copy, into its inventory.
    const FECarRecord *source = stable->GetCarRecordByHandle(mHandle);
    // The parts go into the new car's record, while the preset key and the filter bits come from
    // the source. Without a source the key is 0, but the test on source in the condition below
    // keeps the loop from running.
    FECustomizationRecord *record = RecordOf(created);
    const Attrib::Gen::presetride preset(source ? source->PresetKey : 0);
    if (source && record && (source->FilterBits & (FE_CAR_FILTER_LIST_BONUS | FE_CAR_FILTER_LIST_PRESET)) &&
        preset.GetConstCollection())
        for (unsigned i = 0; i < preset.Num_Parts(); ++i) {
            const PresetRidePart &entry = preset._Parts(i);
            DBCarPart part{};
            int slot = CARSLOTID_NUM;
            // An entry that cannot be turned into a part is skipped and the others are still
            // added. The slot is an output too: it starts at CARSLOTID_NUM and is used only after
            // BuildCarPart succeeds.
            if (PackageSelectablePart::BuildCarPart(Attrib::Gen::car_part(entry.mPart.GetCollection()),
                                                    static_cast<uint8_t>(entry.mKitNumber), part, slot,
                                                    source))
                record->AddPartToInventory(slot, &part);
        }
    newCar = created->Handle;
}

void RemoveCustomizableCar::Execute() {
    if (FEPlayerCarDB *stable = GetCarStable())
        stable->DeleteCustomCar(mHandle);
}

void RemoveSharedCar::Execute() {
    if (FEPlayerCarDB *stable = GetCarStable())
        stable->DeleteSharedCar(mHandle);
}

void GetCarTotalValue::Execute() {
    mValue = static_cast<float>(GetCarFullValue(mHandle, mNum));
}

// A sale pays back 40 percent of the car, 20 percent of the parts and 10 percent of the body kit.
// A car of 10000 with parts for 2000 and a kit for 1000 gives 4000 + 400 + 100 = 4500. An unknown
// handle leaves mValue unchanged.
void GetResaleValue::Execute() {
    FECarRecord *car = FindCar(mHandle);
    if (!car)
        return;
    mValue = 0.0f;
    // While the easter egg makes this car free, its base cost pays nothing back; otherwise it
    // could be taken for nothing and sold for 40 percent of its cost. Its parts and kit still
    // count.
    if (!(car->GetNameHash() == kEggCarName && EggCarIsFree()))
        mValue += 0.4f * static_cast<float>(GetCarBaseValue(mHandle, mNum));
    mValue += 0.2f * static_cast<float>(GetCarPartsValue(mHandle, mNum));
    mValue += 0.1f * static_cast<float>(GetCarBodyKitsValue(mHandle, mNum));
}

void ChangeCarMode::Execute() {
    FECarRecord *car = FindCar(mHandle);
    FECustomizationRecord *record = RecordOf(car);
    if (!record)
        return;
    // The first blueprint is made stock and active before the other two are cleared, so the active
    // blueprint is never one of those being emptied.
    record->SetBlueprintToStock(BLUEPRINT1);
    record->SetActiveBlueprint(BLUEPRINT1);
    record->ClearBlueprint(BLUEPRINT2);
    record->ClearBlueprint(BLUEPRINT3);
    // The tier first, then the mode.
    car->UpdateCarTier();
    car->SetMode(GetBlueprintType(mMode));
}

void GetPVehicleKey::Execute() {
    if (FECarRecord *car = FindCar(mHandle))
        pvehicleKey = car->VehicleKey;
}

void SetUpCareerCarforTheFirstChallengeHub::Execute() {
    using namespace FE::Career;
    // Only the hub's first event is looked at, to decide which of the career's cars becomes the
    // current one. Without a hub, an event or the race database the current car stays as it is.
    const GHub *hub = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(mHubKey) : nullptr;
    if (!hub || hub->GetNumEvents(false) == 0 || !GRaceDatabase::mObj)
        return;
    const GRaceParameters *race = GRaceDatabase::mObj->GetRaceFromKey(hub->GetEventKey(0, false));
    int mode = DAL_EVENT_MODE_NONE;
    if (race)
        gTheDALManager.GetInt(INT_EVENT_MODE, mode, static_cast<int>(race->GetEventHash()), -1, -1);
    // Any mode other than drift, drag and speed ends in the grip slot, and so does a race that was
    // not found, because mode then still holds DAL_EVENT_MODE_NONE.
    const DAL_HUB_CARS slot = mode == DAL_EVENT_MODE_DRIFT   ? INT_DRIFT_CAR
                              : mode == DAL_EVENT_MODE_DRAG  ? INT_DRAG_CAR
                              : mode == DAL_EVENT_MODE_SPEED ? INT_SPEED_CAR
                                                             : INT_GRIP_CAR;
    const FECareer *career = FECareer::sInstance;
    const uint32_t car = career ? career->GetCarHandle(0, HUBTYPE_CAREER, slot) : FECareer::kNoCar;
    gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(car), 0, -1, -1);
}

// ---- Hub cars

void GetCarsForHub::Append(const CarInfo &row, HubCarTypesInList type) {
    // A preset that is missing with its fallback describes no car: no row.
    if (row.handle == 0)
        return;
    // mVector and mCarType grow together, so the same index gives a car and its origin.
    // mCarTypesInList gathers the origins as bits and tells whether the list holds career cars,
    // presets or both.
    mVector.push_back(row);
    mCarType.push_back(type);
    mCarTypesInList = static_cast<uint8_t>(mCarTypesInList | type);
}

// Fills the list by kind of hub. Outside career hubs it offers the player's own cars and presets
// within the tier limit; a career hub that is no challenge offers own cars that are not too
// damaged; a career challenge hub offers the one preset it names for the mode. A last step, for
// drag only, looks for wheelie events.
void GetCarsForHub::Execute() {
    GHub *hub = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(mHubKey) : nullptr;
    const int hubType = hub ? hub->GetHubType() : 0;
    if (hubType != GHub::kType_Career) {
        // The current hub's tier, which need not be this hub's.
        int maxTier = kDefaultMaxCarTier;
        gTheDALManager.GetInt(DALHub::INT_HUB_MAXCARTIER, maxTier);
        const bool customChallenge =
            hub && hub->IsCustomHub() && hub->GetCustomizationData().GetIsChallengeCustomHub();
        if (!customChallenge) {
            GetCustomizableCars own(0xFFFFFFFF, mMode);
            gTheDALManager.HandleCommand(&own, -1);
            for (const CarInfo &row : own.mVector) {
                const FECustomizationRecord *record = RecordOf(FindCar(row.handle));
                // The active blueprint's number is checked before it indexes the tier array. The
                // tier tested is the stored one of that blueprint, so a car can be allowed or
                // refused depending on which blueprint is active.
                if (record && record->GetActiveBlueprint() < 3 &&
                    record->mBlueprintTier[record->GetActiveBlueprint()] <= maxTier)
                    Append(row, kHubCarType_Career);
            }
        }
        // A custom challenge hub skips the player's own cars. With its data loaded it offers just
        // the car set for the mode; otherwise it gets the same preset list as other hubs.
        if (customChallenge && mLoadCustomChallengeData) {
            const uint32_t car = mMode >= MODE_GRIP && mMode <= MODE_SPEED
                                     ? hub->GetCustomizationData().GetCarForMode(static_cast<eCarMode>(mMode))
                                     : 0;
            if (car != 0) {
                GetPresetCarInfo preset(car, mMode);
                gTheDALManager.HandleCommand(&preset, -1);
                Append(preset.mCarInfo, kHubCarType_Preset);
            }
        } else {
            GetPresetCars presets;
            gTheDALManager.HandleCommand(&presets, -1);
            FEPlayerCarDB *stable = GetCarStable();
            for (const CarInfo &row : presets.mVector) {
                const FECarRecord *car = stable ? stable->GetCarRecordByHandle(row.handle) : nullptr;
                if (row.mode != mMode || !car)
                    continue;
                const Attrib::Gen::presetride preset(car->PresetKey);
                // The preset's tier counts from 0 and the hub's limit from 1, hence the + 1. With
                // maxTier 3, stored tiers 0, 1 and 2 are offered and 3 is not.
                if (preset.GetConstCollection() && preset.Tier() + 1 <= maxTier)
                    Append(row, kHubCarType_Preset);
            }
        }
        // Keeps the player from facing an empty list when nothing met the limits. The range check
        // comes first because mMode indexes kFallbackPresets.
        if (mVector.empty() && mMode >= MODE_GRIP && mMode <= MODE_SPEED) {
            GetPresetCarInfo fallback(kFallbackPresets[mMode], mMode);
            gTheDALManager.HandleCommand(&fallback, -1);
            Append(fallback.mCarInfo, kHubCarType_Preset);
        }
    } else if (!hub->IsChallenge()) {
        GetCustomizableCars own(0xFFFFFFFF, mMode);
        gTheDALManager.HandleCommand(&own, -1);
        // A car whose damage has reached kLevel1Damage is left out; the comparison is strict, so a
        // car exactly at that level is refused.
        for (const CarInfo &row : own.mVector)
            if (row.damage < EventKeys::kLevel1Damage)
                Append(row, kHubCarType_Career);
    } else {
        const char *name =
            mMode >= MODE_GRIP && mMode <= MODE_SPEED
                ? DALHub::TextAttribute(hub, Attrib::StringToKey(kChallengeCarAttributes[mMode]))
                : nullptr;
        // The preset is keyed by the hash of the name in the hub's attribute for this mode. If
        // that key has no preset, GetPresetCarInfo turns to its default car.
        GetPresetCarInfo preset(name ? Attrib::StringHash32(name) : 0, mMode);
        gTheDALManager.HandleCommand(&preset, -1);
        Append(preset.mCarInfo, kHubCarType_Preset);
    }
    // The event scan matters for drag alone. It ends at the first wheelie event, since one is
    // enough to set the flag.
    if (mMode != MODE_DRAG || !hub || !GRaceDatabase::mObj)
        return;
    const uint32_t events = hub->GetNumEvents(true);
    for (uint32_t i = 0; i < events; ++i) {
        const GRaceParameters *race =
            GRaceDatabase::mObj->GetRaceFromKey(hub->GetEventKey(static_cast<int>(i), true));
        if (!race)
            continue;
        int type = -1;
        gTheDALManager.GetInt(INT_EVENT_TYPE, type, static_cast<int>(race->GetEventHash()));
        if (IsDragWheelieEventType(type)) {
            mHashWheelieEvents = true;
            return;
        }
    }
}

void SetUpCarsForTheFirstChallengeHub::Execute() {
    using namespace FE::Career;
    FECareer *career = FECareer::sInstance;
    if (!career)
        return;
    // All slots are emptied first, so a mode that this hub does not run, or that finds no car,
    // does not keep a car from an earlier setup.
    for (int slot = INT_GRIP_CAR; slot <= INT_BACKUP_CAR; ++slot)
        career->SetCarHandle(FECareer::kNoCar, 0, HUBTYPE_CAREER, static_cast<DAL_HUB_CARS>(slot));
    career->SetBackupCarType(INT_INVALID_CARTYPE, 0, HUBTYPE_CAREER);
    DALHubCommands::GetRaceModeTypesFromHub modes(mHubKey);
    gTheDALManager.HandleCommand(&modes, -1);
    for (const DALHubCommands::FEHubRaceModeType &entry : modes.mRaceModeTypeList) {
        GetCarsForHub cars(mHubKey, static_cast<RaceMode>(entry.mRaceMode), false);
        gTheDALManager.HandleCommand(&cars, -1);
        if (cars.mVector.empty())
            continue;
        // The first row wins, so the order in which GetCarsForHub adds cars decides the choice.
        // The slot comes from the row's own mode, used directly as a DAL_HUB_CARS number after the
        // range check.
        const CarInfo &first = cars.mVector.front();
        if (first.mode >= MODE_GRIP && first.mode <= MODE_SPEED)
            career->SetCarHandle(first.handle, 0, HUBTYPE_CAREER, static_cast<DAL_HUB_CARS>(first.mode));
    }
    if (modes.mBackupCar != FECareer::kNoCar) {
        career->SetCarHandle(modes.mBackupCar, 0, HUBTYPE_CAREER, INT_BACKUP_CAR);
        career->SetBackupCarType(modes.mBackupCarType, 0, HUBTYPE_CAREER);
    }
}

GetTierForCustomizableCar::GetTierForCustomizableCar(uint32_t handle, RaceMode mode)
    : GetTierForCustomizableCar(handle, GetBlueprintType(mode)) {}

// All the work is done here; Execute only reads the tier off mPVehicle. The handle is tried as a
// preset's key first, and otherwise the car's active blueprint is used. A car with neither preset
// nor record keeps the plain attributes of its model.
GetTierForCustomizableCar::GetTierForCustomizableCar(uint32_t handle, BluePrintType type)
    : mPerfType(Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(type)), mBlueprintType(type) {
    FECarRecord *car = FindCar(handle);
    if (!car)
        return;
    mPVehicle = Attrib::Gen::pvehicle(car->VehicleKey);
    const Attrib::Gen::presetride preset(handle);
    const FECustomizationRecord *record = RecordOf(car);
    if (!preset.GetConstCollection() && !record)
        return;
    // The ride is only a carrier for the parts: it is filled from the preset or the record,
    // written into mPVehicle and freed at the end of the constructor.
    auto ride = std::make_unique<RideInfo>();
    if (preset.GetConstCollection()) {
        ride->Init(preset, CarRenderUsage_Player, 0, 0, 0, nullptr);
    } else {
        GetActiveBlueprintNumber active(handle);
        gTheDALManager.HandleCommand(&active, -1);
        record->WriteRecordIntoRide(active.Number, ride.get());
    }
    ride->WriteTo(mPVehicle, true);
}

// Takes a ride the caller already has, for instance one with parts not yet saved to a record. The
// ride stays the caller's and is not kept.
GetTierForCustomizableCar::GetTierForCustomizableCar(RideInfo *ride, uint32_t vehicleKey, RaceMode mode)
    : mPerfType(Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(GetBlueprintType(mode))),
      mPVehicle(vehicleKey), mBlueprintType(GetBlueprintType(mode)) {
    if (ride && mPVehicle.GetConstCollection())
        ride->WriteTo(mPVehicle, true);
}

void GetTierForCustomizableCar::Execute() {
    // GetTier counts from 0 and the front end from 1, so a result of 0 is reported as tier 1.
    mTier = static_cast<uint8_t>(Physics::Info::GetTier(mPVehicle, mPerfType, mBlueprintType) + 1);
}

// ---- Blueprints

void GetBlueprintInfo::Execute() {
    mVector.clear();
    const FECustomizationRecord *record = RecordOf(FindCar(mHandle));
    if (!record)
        return;
    // Adds a row for each of the three blueprints, used or not, so a row's index is its blueprint
    // number. GetActiveBlueprintNumber depends on that.
    for (uint32_t bp = 0; bp < 3; ++bp) {
        BlueprintInfo row;
        record->GetBlueprintName(bp, row.name, sizeof(row.name));
        // Ends the name by force, so a name that fills the whole buffer still reads as a string.
        row.name[sizeof(row.name) - 1] = '\0';
        row.used = record->IsBlueprintUsed(bp);
        row.locked = record->GetBlueprintLocked(bp);
        row.active = static_cast<int8_t>(bp) == static_cast<int8_t>(record->GetActiveBlueprint());
        mVector.push_back(row);
    }
}

void GetActiveBlueprintNumber::Execute() {
    GetBlueprintInfo info(mHandle);
    info.Execute();
    // BLUEPRINT_MAX is the answer for none, given when the car has no record or no row is active;
    // callers must check for it before using the number as an index.
    Number = BLUEPRINT_MAX;
    for (size_t i = 0; i < info.mVector.size(); ++i) {
        if (info.mVector[i].active) {
            Number = static_cast<BLUEPRINT_NUMBER>(i);
            return;
        }
    }
}

void SetActiveBlueprint::Execute() {
    FECarRecord *car = FindCar(mHandle);
    result = car && ValidBlueprint(mBlueprintNumber) &&
             car->SetActiveBlueprint(static_cast<uint32_t>(mBlueprintNumber));
}

void SetBlueprintToStock::Execute() {
    FECarRecord *car = FindCar(mHandle);
    result = false;
    if (!car || !ValidBlueprint(mBlueprintNumber))
        return;
    const auto bp = static_cast<uint32_t>(mBlueprintNumber);
    result = car->SetBlueprintToStock(bp);
    // The tier is stored per blueprint, not worked out when read, so it has to be renewed once the
    // parts are gone. GetCarsForHub would otherwise judge the car by its old parts.
    if (FECustomizationRecord *record = RecordOf(car))
        record->UpdateBlueprintTier(bp, car->VehicleKey);
}

void ClearBlueprint::Execute() {
    FECarRecord *car = FindCar(mHandle);
    result = car && ValidBlueprint(mBlueprintNumber) &&
             car->ClearBlueprint(static_cast<uint32_t>(mBlueprintNumber));
}

void GetPurchaseBlueprintCost::Execute() {
    // Charges for the whole car with what is installed in its first blueprint, the same one that
    // the apply commands below read from a shared car.
    cost = GetCarFullValue(mBPCar, BLUEPRINT1);
}

void GetSharedBlueprintCars::Execute() {
    mVector.clear();
    FEPlayerCarDB *stable = GetCarStable();
    if (!stable)
        return;
    ForEachUsed(*stable, kSharedFilter, [&](FECarRecord &car) {
        const RaceMode mode = ModeOf(car.GetMode());
        if (mMode != MODE_MAX && mode != mMode)
            return;
        CarInfo row = RowOf(car);
        row.mode = mode;
        mVector.push_back(row);
    });
}

// Charges only for what the target does not own yet. If the shared blueprint has parts at 500 and
// 300 and a kit at 1000, and the target already owns the 300 part, the cost is 1500. A missing car
// gives 0.
void GetApplySharedBlueprintCost::Execute() {
    cost = 0;
    const FECustomizationRecord *from = RecordOf(FindCar(mFromCar));
    const FECustomizationRecord *to = RecordOf(FindCar(mToCar));
    if (!from || !to)
        return;
    for (int slot = 0; slot < VehicleCustomizations::kNumParts; ++slot) {
        DBCarPart part{};
        if (from->GetInstalledPart(slot, BLUEPRINT1, part) && !to->IsPartInInventory(&part))
            cost += PartPrice(part);
    }
    uint32_t type = 0, number = 0;
    if (from->GetInstalledBodykit(BLUEPRINT1, type, number) && !to->IsBodykitInInventory(type, number))
        cost += KitPrice(type, number);
}

void ApplySharedBlueprintToCar::Execute() {
    result = false;
    const FECustomizationRecord *from = RecordOf(FindCar(mFromCar));
    FECarRecord *car = FindCar(mToCar);
    FECustomizationRecord *to = RecordOf(car);
    // Everything is checked before the first change, so a false result means that the target car
    // was not touched.
    if (!from || !to || mNum > BLUEPRINT3)
        return;
    // The parts and the kit enter the target's inventory before the blueprint is written, so what
    // the blueprint installs is also owned by the car.
    for (int slot = 0; slot < VehicleCustomizations::kNumParts; ++slot) {
        DBCarPart part{};
        if (from->GetInstalledPart(slot, BLUEPRINT1, part))
            to->AddPartToInventory(slot, &part);
    }
    uint32_t type = 0, number = 0;
    if (from->GetInstalledBodykit(BLUEPRINT1, type, number))
        to->AddBodykitToInventory(type, number);
    to->SetBlueprintToStock(mNum);
    // The setup travels through a VehicleCustomizations: read out of the shared car's first
    // blueprint, then written into the chosen one. Default() runs first, so a field that
    // WriteToGame does not set holds a default and not whatever was in memory.
    auto shared = std::make_unique<VehicleCustomizations>();
    shared->Default();
    from->WriteToGame(BLUEPRINT1, shared.get());
    to->WriteGameToRecord(mNum, shared.get());
    to->SetBlueprintLocked(mNum, true);
    // Comes after the blueprint has its new contents, because the tier is worked out from them.
    to->UpdateBlueprintTier(mNum, car->VehicleKey);
    result = true;
}

namespace {

bool IsSculptedSlot(CAR_SLOT_ID slot) {
    return std::find(std::begin(kSculptedSlots), std::end(kSculptedSlots), static_cast<int>(slot)) !=
           std::end(kSculptedSlots);
}

// The choices of a slot for a car; the caller deletes what it takes off.
void SlotParts(CAR_SLOT_ID slot, const FECarRecord &car, bTList<ISelectablePart> &list) {
    if (IsSculptedSlot(slot))
        AutosculptSelectablePart::GetPartsList(slot, list, 0, car.GetType(), true,
                                               VehicleCustomizations::kNumParts);
    else
        StandardSelectablePart::GetPartsList(slot, list, 0, car.GetType());
}

} // namespace

void GetMarkerPartList::Execute() {
    mVector.clear();
    FECarRecord *car = FindCar(feCarHandle);
    if (!car)
        return;
    bTList<ISelectablePart> list;
    SlotParts(slotID, *car, list);
    FECustomizationRecord *record = RecordOf(car);
    // Empties the list even when there is no record, because each part taken off must be deleted
    // here. RemoveHead gives null once the list is empty, which ends the loop.
    while (ISelectablePart *part = list.RemoveHead()) {
        if (record) {
            bool installed = false;
            // Looks at all blueprints in use, not just the active one: a part fitted in any of
            // them is no reward.
            for (uint32_t bp = 0; bp < 3; ++bp)
                installed |= record->IsBlueprintUsed(bp) &&
                             part->GetIsInstalled(record, static_cast<BLUEPRINT_NUMBER>(bp));
            const int tier = part->GetTier();
            // With level 2, parts of tier 1 and 2 can be offered, while tier 0 and tier 3 cannot.
            // The part must also be new to the inventory and fit the car's mode.
            if (tier > 0 && tier <= level && !part->GetIsInInventory(record) &&
                part->IsValidForMode(record->GetMode()) && !installed)
                mVector.push_back({part->GetHALIDHash(), static_cast<uint32_t>(tier), false});
        }
        delete part;
    }
}

void AddMarkerPartToInventory::Execute() {
    FECarRecord *car = FindCar(theFeCarHandle);
    if (!car)
        return;
    bTList<ISelectablePart> list;
    SlotParts(mSlotID, *car, list);
    FECustomizationRecord *record = RecordOf(car);
    while (ISelectablePart *part = list.RemoveHead()) {
        // Name hash and tier together pick the part; they are the two values that
        // GetMarkerPartList puts in its rows. The loop goes on after a match so that the remaining
        // parts are deleted too.
        if (record && part->GetHALIDHash() == partNameHash &&
            static_cast<uint32_t>(part->GetTier()) == mPartLevel)
            if (const DBCarPart *p = part->GetPart())
                record->AddPartToInventory(mSlotID, p);
        delete part;
    }
}

// Keeps pointers to the record and its statistics instead of copies, so Execute shows the current
// numbers, and the record must outlive this object. With an unknown car the constructor stops
// early and Execute later reports empty figures.
GetBlueprintSummary::GetBlueprintSummary(uint32_t handle, BLUEPRINT_NUMBER bp) : mBPNum(bp) {
    FECarRecord *car = FindCar(handle);
    FECustomizationRecord *record = RecordOf(car);
    if (!record)
        return;
    mCustRec = record;
    mBlueprintStats = bp <= BLUEPRINT3 ? &record->mBlueprintStats[bp] : nullptr;
    mRideInfo = new RideInfo();
    mCreatedRideInfo = true;
    record->WriteRecordIntoRide(bp, mRideInfo);
    mMode = ModeOf(car->GetMode());
    mPVehicle = Attrib::Gen::pvehicle(car->VehicleKey);
    // The ride's parts are written only after Modify has succeeded under a new unique key, so the
    // summary works on its own entry and not on the one found by the car's vehicle key.
    if (mPVehicle.GetConstCollection() &&
        mPVehicle.Modify(mPVehicle.GenerateUniqueKey(kFrontEndPhysicsName), 0))
        mRideInfo->WriteTo(mPVehicle, true);
    mCarNameHash = car->GetNameHash();
}

GetBlueprintSummary::~GetBlueprintSummary() {
    // The flag tells a ride made by the constructor from one that is not this object's to delete.
    if (mCreatedRideInfo)
        delete mRideInfo;
}

void GetBlueprintSummary::Reset() {
    mCreatorName[0] = '\0';
    mPlayerBestEvent[0] = '\0';
    mPlayerNumRaces = mPlayerNumWins = mPlayerNumTotaled = 0;
    mPhysicsHorsepowerValue = mPhysicsHorsepowerRPM = mPhysicsTorqueValue = mPhysicsTorqueRPM = 0.0f;
    mPhysicsWeight = mPhysicsRedLine = 0.0f;
    std::fill(std::begin(mContent), std::end(mContent), 0.0f);
    bSafeStrCpy(mCreatorName, kUnknownCreator);
}

void GetBlueprintSummary::Execute() {
    using namespace Physics;
    // Runs before the early return below, so a summary without a car shows zeros in mContent and
    // not the figures of an earlier run.
    Reset();
    if (mBlueprintStats) {
        mPlayerNumRaces = mBlueprintStats->NumRaces;
        mPlayerNumWins = mBlueprintStats->NumWins;
        mPlayerNumTotaled = mBlueprintStats->NumTotaled;
    }
    if (!mCustRec || !mPVehicle.GetConstCollection())
        return;
    // A mode outside the four is measured as grip, because GetBlueprintType would give
    // BLUEPRINT_NUM for it and that is no type to compute performance for.
    const BluePrintType type = mMode == MODE_DRIFT || mMode == MODE_DRAG || mMode == MODE_SPEED
                                   ? GetBlueprintType(mMode)
                                   : BLUEPRINT_GRIP;
    const Info::CorrectedPerformance performance(mPVehicle, type);
    const float *stat = performance.absolutePerformanceStats.performanceTypeMap;
    mPhysicsHorsepowerValue = stat[PERFORMANCE_SIMPLE_HORSEPOWER];
    mPhysicsHorsepowerRPM = stat[PERFORMANCE_SIMPLE_HORSEPOWERRPM];
    mPhysicsTorqueValue = stat[PERFORMANCE_SIMPLE_PEAKTORQUE];
    mPhysicsTorqueRPM = stat[PERFORMANCE_SIMPLE_PEAKTORQUERPM];
    mPhysicsWeightToPowerRatio = stat[PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO];
    const Attrib::Gen::vehicle body(mPVehicle.vehicle(0));
    if (body.GetConstCollection()) {
        mPhysicsWeight = body.MASS() * kPoundsPerKilogram;
        mPhysicsRedLine = body.RED_LINE();
    }
    // The player's records of the mode, then the physics figures.
    const int records = mMode == MODE_GRIP || mMode == MODE_DRIFT ? 2 : mMode == MODE_MAX ? 0 : 4;
    if (mBlueprintStats)
        for (int i = 0; i < records; ++i)
            mContent[i] = mBlueprintStats->Content[i];
    switch (mMode) {
    case MODE_GRIP:
        mContent[PhysicsGripTime0to60] = stat[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH];
        mContent[PhysicsGripTime0to100] = stat[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH];
        mContent[PhysicsGripTime60to0] = stat[PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH];
        break;
    case MODE_DRAG:
        mContent[PhysicsDragTime60ft] = stat[PERFORMANCE_SIMPLE_TIME_60_FEET];
        mContent[PhysicsDragTimeQuarterMile] = stat[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE];
        mContent[PhysicsDragTrapSpeed] = stat[PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH];
        break;
    case MODE_DRIFT:
        mContent[PhysicsDriftLowLateralStability] = stat[PERFORMANCE_SIMPLE_MAX_GS_60_MPH];
        mContent[PhysicsDriftHighLateralStability] = stat[PERFORMANCE_SIMPLE_MAX_GS_100_MPH];
        break;
    case MODE_SPEED:
        mContent[PhysicsSpeedTopSpeed] = stat[PERFORMANCE_SIMPLE_TOPSPEED];
        mContent[PhysicsSpeed70to150] = stat[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH];
        // Adds two separate figures, up to 100 mph and back to rest: 9.0 and 4.5 seconds show as
        // 13.5.
        mContent[PhysicsSpeed0to100to0] =
            stat[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH] + stat[PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH];
        break;
    default:
        break;
    }
}

void GetModeHashes::Execute() {
    // Starts at the last row, which serves any mode the table does not list, so that row must stay
    // last.
    const ModeHashRow *row = &kModeHashes[std::size(kModeHashes) - 1];
    for (const ModeHashRow &r : kModeHashes)
        if (r.mMode == mMode) {
            row = &r;
            break;
        }
    mIconHash = FE::String::HashString("%s", row->mIcon);
    // A row without a dark icon leaves mDarkIconHash at the value it had.
    if (row->mDarkIcon)
        mDarkIconHash = FE::String::HashString("%s", row->mDarkIcon);
    mLanguageHash = row->mLanguage;
}

void GetSlotHashes::Execute() {
    const SlotHashRow *row = &kSlotHashes[std::size(kSlotHashes) - 1];
    // A row covers the slots from mFirst to mLast, both included, plus the single slot mAlso: with
    // 4, 7 and 12 it matches 4 to 7 and 12. Rows with a negative mFirst are never matched, and the
    // last row is the default. The first match wins, so the order of the table counts.
    for (const SlotHashRow &r : kSlotHashes)
        if (r.mFirst >= 0 && ((mSlot >= r.mFirst && mSlot <= r.mLast) || mSlot == r.mAlso)) {
            row = &r;
            break;
        }
    mIconHash = FEHashUpper(row->mIcon);
    mLanguageHash = row->mLanguage;
}

// ---- Race records

void SetBlueprintStats::Lower(float &stored, float value) {
    if (stored == 0.0f || (value > 0.0f && value < stored))
        stored = value;
}

// Keeps the largest value. It needs no special case for an empty record, since any positive result
// beats 0.
void SetBlueprintStats::Higher(float &stored, float value) {
    if (value > stored)
        stored = value;
}

// Counts the race for each mode in the same way, then lets the derived command update its own
// records through SetModeStats. The blueprint number is checked first because it indexes the
// statistics array.
void SetBlueprintStats::Execute() {
    FECustomizationRecord *record = RecordOf(FindCar(mCarHandle));
    if (!record || mBPNumber > BLUEPRINT3)
        return;
    FEBlueprintStats &stats = record->mBlueprintStats[mBPNumber];
    ++stats.NumRaces;
    if (mWon)
        ++stats.NumWins;
    if (mTotaled)
        ++stats.NumTotaled;
    SetModeStats(&stats);
}

// The meaning of each Content index depends on the car's mode, and GetBlueprintSummary copies them
// by index, so reordering them would mix up saved records.
void SetGripStats::SetModeStats(FEBlueprintStats *stats) {
    Lower(stats->Content[0], mTime0to60);
    Lower(stats->Content[1], mTime0to100);
}

void SetDriftStats::SetModeStats(FEBlueprintStats *stats) {
    Higher(stats->Content[0], mHighestNumDrifts);
    Higher(stats->Content[1], mHigestDriftScore);
}

// Times come first and are kept when lower; trap speed and wheelie follow and are kept when
// higher.
void SetDragStats::SetModeStats(FEBlueprintStats *stats) {
    Lower(stats->Content[0], mFastest60ft);
    Lower(stats->Content[1], mFastestQuarterMile);
    Higher(stats->Content[2], mHigestTrapSpeed);
    Higher(stats->Content[3], mLongestWheelie);
}

// Here the order is the reverse of drag: the two speeds in 0 and 1 are kept when higher, the two
// times in 2 and 3 when lower.
void SetSpeedStats::SetModeStats(FEBlueprintStats *stats) {
    Higher(stats->Content[0], mHighestTopSpeed);
    Higher(stats->Content[1], mHighestRecordedSpeed);
    Lower(stats->Content[2], mFastest0to100);
    Lower(stats->Content[3], mFastest70to150);
}

void GetLevelColour::Execute() {
    // Levels 0 to 3 have their own colour; any other level, negative ones included, takes the
    // fifth row.
    const LevelColourRow &row = kLevelColours[mLevel >= 0 && mLevel <= 3 ? mLevel : 4];
    Colour.r = row.r;
    Colour.g = row.g;
    Colour.b = row.b;
    Colour.a = row.a;
}

void GetPerformanceDetuning::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = FindCar(mHandle);
    FECustomizationRecord *record =
        car ? stable->GetCustomizationRecordByHandle(car->Customization) : nullptr;
    if (!record || mBPNumber > BLUEPRINT3)
        return;
    // Turns the stored fraction into a percentage with the sign reversed, rounded up: -0.255 reads
    // as 26, and 0.255 as -25. Without a record or with a number past the third blueprint the old
    // value stays.
    PerformanceDetuning = static_cast<int>(std::ceil(-100.0f * record->mPerformanceDetuning[mBPNumber]));
}

void ResetPerformanceDetuning::Execute() {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = FindCar(mHandle);
    FECustomizationRecord *record =
        car ? stable->GetCustomizationRecordByHandle(car->Customization) : nullptr;
    if (record && mBPNumber <= BLUEPRINT3)
        record->mPerformanceDetuning[mBPNumber] = 0.0f;
}

} // namespace DALVehicleCommands
