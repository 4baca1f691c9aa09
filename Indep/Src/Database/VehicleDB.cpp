/*
 * Keeps the player's stable: fixed tables of car, customization and career records that point at
 * each other by one-byte handles, with part lists threaded through one shared pool.
 * FEPlayerCarDB::Default empties the tables and refills the car table from the attribute database.
 * A bought or won car is a copy of one of those entries, with a customization and a career record
 * of its own. Looks travel between record and game through RideInfo or VehicleCustomizations,
 * blueprint by blueprint. ValidateImage checks a saved stable as plain bytes, and the last
 * functions pick driving cameras.
 */
#include "Database/VehicleDB.hpp"

#include <cstring>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/BuildRegion.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Generated/AttribSys/car_list.hpp"
#include "Generated/AttribSys/ecar.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Generated/AttribSys/camera.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Generated/AttribSys/infractions.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/RidePresets.hpp"

// When not zero, FEPlayerCarDB::Default also takes the stock-list cars whose pvehicle is not
// marked PlayerUsable.
int ShowAllCarsInFE = 0;

namespace {

// A value of an image read as bytes, never through the live stable.
template <class T> T ImageAt(const uint8_t *image, size_t offset) {
    // The copy goes through memcpy because an offset into the image need not be aligned for T.
    T v;
    std::memcpy(&v, image + offset, sizeof(T));
    return v;
}

// Null while there is no first profile, so callers have to test the result before they reach for a
// record or the part pool.
FEPlayerCarDB *ProfileStable() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->mCarStable : nullptr;
}

const Attrib::Class *ClassOf(Attrib::Key key) {
    // Null when the attribute database is not up; callers then act as if the class had no
    // collections.
    return Attrib::Database::sThis ? Attrib::Database::Get().GetClass(key) : nullptr;
}

// Gives an empty string in place of null, so the result can go straight into strcmp or a hash.
// UsableVehicle turns the empty name down.
const char *ModelName(const Attrib::Gen::pvehicle &vehicle) {
    const char *name = vehicle.MODEL().GetString();
    return name ? name : "";
}

// The car models by name hash (first of a name wins), made once per
// rebuild so that each car does not walk every model again.
class ModelTable {
public:
    ModelTable() {
        const Attrib::Class *cars = ClassOf(Attrib::Gen::car::ClassKey());
        // Without the car class the table stays empty and IsValid answers false for every model.
        if (!cars)
            return;
        for (Attrib::Key key = cars->GetFirstCollection(); key; key = cars->GetNextCollection(key)) {
            const Attrib::Gen::car car(cars->GetCollection(key));
            if (const char *name = car.name())
                mModels.push_back(Model{bStringHash(name), name, car.isStandardDef()});
        }
    }
    // The hash sorts out most models cheaply and strcmp settles the match, since two names can
    // share a hash. The first match gives the answer even when its mStandard is false.
    bool IsValid(const char *model) const {
        const uint32_t hash = bStringHash(model);
        for (const Model &m : mModels)
            if (m.mHash == hash && std::strcmp(m.mName, model) == 0)
                return m.mStandard;
        return false;
    }

private:
    // mName is a borrowed pointer, not a copy, so a table is good only while the attribute data
    // stays loaded.
    struct Model {
        uint32_t mHash;
        const char *mName;
        bool mStandard;
    };
    std::vector<Model> mModels;
};

// Points at the table local to FEPlayerCarDB::Default while a rebuild runs and is null otherwise.
// UsableVehicle then falls back to IsCarValidForThisPlatform, which walks the class for each
// question.
const ModelTable *gModels = nullptr;

// The pvehicle and frontend collections a car needs, or false.
bool UsableVehicle(Attrib::Key vehicleKey, Attrib::Key &feKey) {
    // Three things must hold: the pvehicle exists, its model is a standard one, and its frontend
    // collection exists.
    const Attrib::Gen::pvehicle vehicle(vehicleKey);
    if (!vehicle.GetConstCollection())
        return false;
    const char *model = ModelName(vehicle);
    if (!*model || !(gModels ? gModels->IsValid(model) : IsCarValidForThisPlatform(model)))
        return false;
    const Attrib::Key fe = vehicle.frontend().GetCollectionKey();
    if (!Attrib::Gen::frontend(fe).GetConstCollection())
        return false;
    // Written only on success, so a false answer leaves the caller's key as it was.
    feKey = fe;
    return true;
}

} // namespace

// ---- Part records

bool FECarPartRecord::CompressIndexValues(unsigned a, unsigned b, unsigned c, uint16_t *out) {
    // Packs a into the upper 8 bits and b and c into 4 bits each: 18, 3 and 5 give 0x1235. A
    // larger value is refused because its bits would run into its neighbour's.
    if (!out || a >= 256 || b >= 16 || c >= 16)
        return false;
    *out = static_cast<uint16_t>(a << 8 | b << 4 | c);
    return true;
}

// The reverse of CompressIndexValues: 0x1235 gives 18, 3 and 5. A null pointer skips that part.
void FECarPartRecord::DecompressIndexValues(uint16_t value, unsigned *a, unsigned *b, unsigned *c) {
    if (a)
        *a = value >> 8;
    if (b)
        *b = (value >> 4) & 15;
    if (c)
        *c = value & 15;
}

// ---- Infractions, career records

FEInfractionsData &FEInfractionsData::operator+=(const FEInfractionsData &o) {
    // The sums are cut back to 16 bits, so a count that passes 65535 starts again from 0.
    Speeding = static_cast<uint16_t>(Speeding + o.Speeding);
    Racing = static_cast<uint16_t>(Racing + o.Racing);
    Reckless = static_cast<uint16_t>(Reckless + o.Reckless);
    Assault = static_cast<uint16_t>(Assault + o.Assault);
    HitAndRun = static_cast<uint16_t>(HitAndRun + o.HitAndRun);
    Damage = static_cast<uint16_t>(Damage + o.Damage);
    Resist = static_cast<uint16_t>(Resist + o.Resist);
    OffRoad = static_cast<uint16_t>(OffRoad + o.OffRoad);
    return *this;
}

// The type is a single bit, not an index: 4 is Reckless. A mix of bits such as 3 matches no case
// and gives 0.
uint16_t FEInfractionsData::GetValue(int type) const {
    switch (type) {
    case 1:
        return Speeding;
    case 2:
        return Racing;
    case 4:
        return Reckless;
    case 8:
        return Assault;
    case 16:
        return HitAndRun;
    case 32:
        return Damage;
    case 64:
        return Resist;
    case 128:
        return OffRoad;
    default:
        return 0;
    }
}

int FEInfractionsData::GetFineValue() const {
    // With nothing counted, the eight attribute lookups below are saved.
    if (NumInfractions() == 0)
        return 0;
    const struct {
        uint16_t mCount;
        const char *mName;
    } fines[] = {{Speeding, "speeding"},       {Racing, "racing"},         {Reckless, "reckless_driving"},
                 {Assault, "assault"},         {HitAndRun, "hit_and_run"}, {Damage, "damage"},
                 {Resist, "resisting_arrest"}, {OffRoad, "off_road"}};
    int total = 0;
    for (const auto &f : fines) {
        // The amount comes from the infractions collection of that name, and a name without one
        // adds nothing. With amounts of 100 for speeding and 250 for racing, two of the first and
        // one of the second come to 450.
        const Attrib::Gen::infractions fine(Attrib::StringToKey(f.mName));
        if (fine.GetConstCollection())
            total += f.mCount * fine.amount();
    }
    return total;
}

void FECareerRecord::Default() {
    // The handle says which slot the record is and whether it is taken, so it is carried over the
    // reset.
    const uint8_t handle = Handle;
    *this = FECareerRecord{};
    Handle = handle;
}

int FECareerRecord::GetCareerRecordDamageCost() const {
    int allKings = 0;
    // Once the career reports all kings defeated, damage costs nothing. If the value cannot be
    // read, the stored DamageCost still applies.
    if (gTheDALManager.GetInt(INT_CAREER_ALL_KINGS_DEFEATED, allKings, -1, -1, -1) && allKings != 0)
        return 0;
    return DamageCost;
}

// ---- Customisation records

void FECustomizationRecord::ResetBlueprint(uint32_t bp, bool keepMode) {
    // Mode and car type are read before Empty and put back after it. The installed kit, paint
    // steps and tier are not touched here; FECustomizationRecord::Default resets those itself. bp
    // is not checked, so callers must pass 0 to 2.
    VehicleCustomizations &b = mBluePrint[bp];
    const BluePrintType mode = b.bluePrintType;
    const int32_t carType = b.Type;
    b.Empty();
    b.bluePrintType = keepMode ? mode : BLUEPRINT_GRIP;
    b.Type = carType;
    b.RideHeight = 0.5f;
    b.LiveryID = -1;
    b.kitType = KIT_TYPE_STOCK;
    b.kitNum = 0;
    mBlueprintIsLocked[bp] = 0;
    mBlueprintUsed[bp] = 0;
    mBlueprintStats[bp].Reset();
}

FECustomizationRecord::FECustomizationRecord() {
    // Clears the padding bytes as well, because ComputeVersion hashes the stable's raw bytes and
    // leftovers would change its result.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    // The list heads need their end mark before Default runs: it passes the first one to the
    // stable, and the 0 left by memset would mean pool element 0.
    FirstCarPartRecordIndex = FECarPartRecord::kEnd;
    FirstVinylRecordIndex = FECarPartRecord::kEnd;
    Handle = 255;
    Default();
}

// Empties the record but leaves Handle alone, so whoever takes or frees the slot sets that
// separately.
void FECustomizationRecord::Default() {
    mType = 0;
    // Only a record that sits in the profile's stable has its part list in that pool, hence the
    // address test. The head is passed on here because the lines below overwrite it.
    if (FEPlayerCarDB *stable = ProfileStable();
        stable && this >= stable->Customizations &&
        this < stable->Customizations + FEPlayerCarDB::kNumCustomizations)
        stable->DefaultCarPartList(FirstCarPartRecordIndex);
    FirstCarPartRecordIndex = FECarPartRecord::kEnd;
    FirstVinylRecordIndex = FECarPartRecord::kEnd;
    for (Physics::Tunings &t : Tunings)
        std::memset(t.Value, 0, sizeof(t.Value));
    ActiveTuning = 0;
    Preset = 0;
    for (uint32_t bp = 0; bp < kNumBlueprints; ++bp) {
        // Cleared first because ResetBlueprint keeps whatever car type it finds.
        mBluePrint[bp].Type = 0;
        ResetBlueprint(bp, false);
        installedType[bp] = KIT_TYPE_STOCK;
        installedKitNum[bp] = 0;
        for (FEPaintSV &p : mPaint[bp])
            p = FEPaintSV{0, 0};
        mPerformanceDetuning[bp] = 0.0f;
        mBlueprintTier[bp] = 1;
    }
    std::memset(inventory, 0, sizeof(inventory));
    std::memset(Pad5981, 0, sizeof(Pad5981));
    Pad6107 = 0;
    mActiveBlueprint = BLUEPRINT1;
    mFastVinyl = 0;
}

// The type is held in the record and again in each blueprint; this keeps the copies equal.
void FECustomizationRecord::SetCarType(int type) {
    mType = type;
    for (VehicleCustomizations &b : mBluePrint)
        b.Type = type;
}

// The mode is stored per blueprint but set for the whole car, so all of them change together.
void FECustomizationRecord::SetMode(BluePrintType mode) {
    for (VehicleCustomizations &b : mBluePrint)
        b.bluePrintType = mode;
}

// Empties one blueprint but keeps its mode and car type, and marks it unused and unlocked.
bool FECustomizationRecord::ClearBlueprint(uint32_t bp) {
    if (bp >= 3)
        return false;
    ResetBlueprint(bp, true);
    return true;
}

// Clears the blueprint, then fills it from the given ride. With a null ride it stays empty, yet it
// still counts as used.
bool FECustomizationRecord::SetBlueprintToStockFast(uint32_t bp, const RideInfo *ride) {
    if (bp >= 3)
        return false;
    // Taken before the clear and put back on every blueprint at the end, so what the ride brings
    // in cannot leave the car with mixed modes.
    const BluePrintType mode = GetMode();
    ClearBlueprint(bp);
    if (ride)
        WriteRideIntoRecord(ride, bp);
    // Written after the ride has been read in, so the blueprint ends with the record's car type
    // whatever ReadFrom stored.
    mBluePrint[bp].Type = mType;
    SetBlueprintUsed(bp, true);
    SetMode(mode);
    return true;
}

// Builds a stock ride for this one call. Code that resets several blueprints makes one ride and
// calls SetBlueprintToStockFast itself, as CreateNewCustomCar does.
bool FECustomizationRecord::SetBlueprintToStock(uint32_t bp) {
    if (bp >= 3)
        return false;
    RideInfo ride;
    ride.Init(mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    ride.SetStockParts();
    return SetBlueprintToStockFast(bp, &ride);
}

bool FECustomizationRecord::SetActiveBlueprint(uint32_t bp) {
    if (bp >= 3)
        return false;
    mActiveBlueprint = bp;
    return true;
}

bool FECustomizationRecord::SetBlueprintLocked(uint32_t bp, bool locked) {
    if (bp >= 3)
        return false;
    mBlueprintIsLocked[bp] = locked ? 1 : 0;
    return true;
}

bool FECustomizationRecord::IsBodykitInstalled(uint32_t bp, uint32_t type, uint32_t num) const {
    return bp < 3 && installedType[bp] == type && installedKitNum[bp] == num;
}

// The installed kit is held in the record's own arrays and in the blueprint, and both are written
// here so that they agree. The kit values are not checked, though ValidateImage refuses a type
// above KIT_TYPE_WIDEBODY or a number of 32 or more.
bool FECustomizationRecord::SetBodykitInstalled(uint32_t bp, uint32_t type, uint32_t num) {
    if (bp >= 3)
        return false;
    installedType[bp] = type;
    installedKitNum[bp] = num;
    mBluePrint[bp].kitType = static_cast<KIT_TYPE>(type);
    mBluePrint[bp].kitNum = num;
    return true;
}

// Owned kits are one bit each in a 32-bit word per kit type: type 1, kit 3 sets the bit worth 8 in
// inventory[1]. The limit of 32 also keeps the shift within the word.
bool FECustomizationRecord::AddBodykitToInventory(uint32_t type, uint32_t n) {
    if (type >= 4 || n >= 32)
        return false;
    inventory[type] |= 1u << n;
    return true;
}

bool FECustomizationRecord::IsBodykitInInventory(uint32_t type, uint32_t n) const {
    return type < 4 && n < 32 && (inventory[type] & (1u << n)) != 0;
}

bool FECustomizationRecord::GetInstalledBodykit(uint32_t bp, uint32_t &type, uint32_t &num) const {
    if (bp >= 3)
        return false;
    type = installedType[bp];
    num = installedKitNum[bp];
    return true;
}

bool FECustomizationRecord::GetInstalledPart(int slot, uint32_t bp, DBCarPart &part) const {
    return bp < 3 && mBluePrint[bp].GetInstalledPart(static_cast<CAR_SLOT_ID>(slot), mType, part);
}

bool FECustomizationRecord::SetInstalledPart(int slot, DBCarPart *part, uint32_t bp) {
    return bp < 3 && mBluePrint[bp].SetInstalledPart(mType, static_cast<CAR_SLOT_ID>(slot), part);
}

namespace {
// The inventory value of a part: its three database indices packed.
bool InventoryValue(const DBCarPart *part, int carType, uint16_t &value) {
    // FindPartIndex fills the three indices before they are packed. A part whose indices do not
    // fit 8, 4 and 4 bits gets no value, so it can be neither added nor found.
    uint32_t s = 0, p = 0, k = 0;
    return part && CarPartDB.FindPartIndex(*part, carType, s, p, k) &&
           FECarPartRecord::CompressIndexValues(s, p, k, &value);
}
} // namespace

// The record holds only the head of its list, while the elements live in the profile stable's
// pool. The head is passed by reference because an insertion may change it.
bool FECustomizationRecord::AddPartToInventory(int, const DBCarPart *part) {
    uint16_t value = 0;
    FEPlayerCarDB *stable = ProfileStable();
    return stable && InventoryValue(part, mType, value) &&
           stable->AddPartToInventory(FirstCarPartRecordIndex, value, 0);
}

// Packs the part as AddPartToInventory does, so both must use the same car type to agree.
bool FECustomizationRecord::IsPartInInventory(const DBCarPart *part) const {
    uint16_t value = 0;
    const FEPlayerCarDB *stable = ProfileStable();
    return stable && InventoryValue(part, mType, value) &&
           stable->IsPartInInventory(FirstCarPartRecordIndex, value, 0);
}

bool FECustomizationRecord::GetPaintSV(uint32_t bp, int slot, uint8_t &s, uint8_t &v) const {
    if (bp >= 3 || slot < 0 || slot >= kNumPaints)
        return false;
    s = mPaint[bp][slot].s;
    v = mPaint[bp][slot].v;
    return true;
}

// Stores the steps and also gives the blueprint the matching fractions, so the two forms stay
// together.
bool FECustomizationRecord::SetPaintSV(uint32_t bp, int slot, uint8_t s, uint8_t v) {
    if (bp >= 3 || slot < 0 || slot >= kNumPaints)
        return false;
    mPaint[bp][slot] = FEPaintSV{s, v};
    // Steps count down from full strength: s of 0 is saturation 1.0 and 13 is 0.0, while v of 4 is
    // value 0.5.
    mBluePrint[bp].SetPaintSV(slot, 1.0f - static_cast<float>(s) / 13.0f,
                              1.0f - static_cast<float>(v) / 8.0f);
    return true;
}

namespace {
// A paint's saturation and value as the record's steps: 13 of saturation, 8 of value.
FEPaintSV PaintSteps(float saturation, float value) {
    // The fraction is dropped, not rounded: a saturation of 0.5 is 6.5 steps and is stored as 6,
    // which SetPaintSV would turn back into about 0.54.
    return FEPaintSV{static_cast<uint8_t>(static_cast<int>((1.0f - saturation) * 13.0f)),
                     static_cast<uint8_t>(static_cast<int>((1.0f - value) * 8.0f))};
}
} // namespace

// ---- Vinyls and decals

bool FECustomizationRecord::SetInstalledVinyl(uint32_t bp, int layer, DBCarPart *part, bool decal) {
    // A layer below the present count is replaced, and any other is handed to the insert call.
    // With three vinyls, layer 1 gets a new part while layer 3 goes to InsertVinylLayer.
    if (bp >= 3 || !part || layer < 0)
        return false;
    VehicleCustomizations &b = mBluePrint[bp];
    if (decal)
        return layer < b.GetNumDecals() ? b.SetDecalPart(layer, part) : b.InsertDecalLayer(layer, part);
    return layer < b.GetNumVinyls() ? b.SetVinylPart(layer, part) : b.InsertVinylLayer(layer, part);
}

bool FECustomizationRecord::SetVinylTransform(uint32_t bp, int layer,
                                              const VinylSystem::VinylTransformPacked *transform,
                                              bool decal) {
    if (bp >= 3 || !transform)
        return false;
    return decal ? mBluePrint[bp].SetDecalTransform(layer, transform)
                 : mBluePrint[bp].SetVinylTransform(layer, transform);
}

bool FECustomizationRecord::SetVinylSlotColour(uint32_t bp, int layer, FeCust::VINYL_AREAS area,
                                               const FeCust::ColourPartData &colour, bool decal) {
    if (bp >= 3)
        return false;
    uint8_t s = 0, b = 0;
    // The menus and the renderer use different scales for saturation and brightness, so the values
    // are converted before they are stored.
    FeCust::ColourPartData::ConvertFromFEToRendering(colour.s, colour.b, s, b);
    // The blueprint gets the address of a local copy, which leaves the caller's colour unchanged.
    DBCarPart hue = colour.hue;
    return decal ? mBluePrint[bp].SetDecalColor(layer, area, &hue, s, b)
                 : mBluePrint[bp].SetVinylColor(layer, area, &hue, s, b);
}

bool FECustomizationRecord::GetInstalledVinyl(uint32_t bp, int layer, DBCarPart &part, bool decal) const {
    if (bp >= 3)
        return false;
    return decal ? mBluePrint[bp].GetDecalPart(layer, part) : mBluePrint[bp].GetVinylPart(layer, part);
}

// A blueprint out of range has 0 layers, so a loop over the result does nothing.
int FECustomizationRecord::GetNumVinylSlots(uint32_t bp, bool decal) const {
    if (bp >= 3)
        return 0;
    return decal ? mBluePrint[bp].GetNumDecals() : mBluePrint[bp].GetNumVinyls();
}

bool FECustomizationRecord::MoveVinylLayer(uint32_t bp, bool up, int layer, bool decal) {
    if (bp >= 3)
        return false;
    return decal ? mBluePrint[bp].MoveDecalLayer(up, layer) : mBluePrint[bp].MoveVinylLayer(up, layer);
}

void FECustomizationRecord::SetVinylMirror(uint32_t bp, int layer, bool mirror, bool decal) {
    if (bp >= 3)
        return;
    if (decal)
        mBluePrint[bp].SetDecalMirror(layer, mirror);
    else
        mBluePrint[bp].SetVinylMirror(layer, mirror);
}

bool FECustomizationRecord::DeleteVinylSlot(uint32_t bp, int layer, bool decal) {
    if (bp >= 3)
        return false;
    return decal ? mBluePrint[bp].DeleteDecalLayer(layer) : mBluePrint[bp].DeleteVinylLayer(layer);
}

// ---- Sculpting, tuning and ride height

void FECustomizationRecord::SetSculptZoneAmount(uint32_t bp, int zone, int index, float amount) {
    // For a blueprint of 3 or more, the setters in this group do nothing and the getters give 0.0,
    // so a caller cannot tell that from a real 0.
    if (bp < 3)
        mBluePrint[bp].SetSculptZoneAmount(zone, index, amount);
}

float FECustomizationRecord::GetSculptZoneAmount(uint32_t bp, int zone, int index) const {
    return bp < 3 ? mBluePrint[bp].GetSculptZoneAmount(zone, index) : 0.0f;
}

void FECustomizationRecord::SetTuning(uint32_t bp, const Attrib::RefSpec &ref, float value) {
    if (bp < 3)
        mBluePrint[bp].SetTuningValue(ref, value);
}

float FECustomizationRecord::GetTuning(uint32_t bp, const Attrib::RefSpec &ref) const {
    return bp < 3 ? mBluePrint[bp].GetTuningValue(ref) : 0.0f;
}

void FECustomizationRecord::SetRideHeight(uint32_t bp, float height) {
    if (bp < 3)
        mBluePrint[bp].RideHeight = height;
}

float FECustomizationRecord::GetRideHeight(uint32_t bp) const {
    return bp < 3 ? mBluePrint[bp].RideHeight : 0.0f;
}

// Adds to the detuning already there, so repeated calls build up: with a factor of 0.5, a delta of
// 2 adds 1.0 each time. The test is written as a negation so that a NaN is turned away with zero
// and negative values.
void FECustomizationRecord::SetPerformanceDelta(uint32_t bp, float delta) {
    if (bp >= 3 || !(delta > 0.0f))
        return;
    const Attrib::Gen::frontend fe(Attrib::StringToKey("customization"));
    if (fe.GetConstCollection())
        mPerformanceDetuning[bp] += delta * fe.performance_detuning_factor();
}

void FECustomizationRecord::WriteRecordIntoRide(uint32_t bp, RideInfo *ride) const {
    if (!ride || bp >= 3)
        return;
    // Init sets the ride up for the car type, so it has to run before the blueprint's parts are
    // written in. For a bad blueprint the ride is left as it came.
    ride->Init(mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    mBluePrint[bp].WriteTo(ride);
    ride->SetFastVinyl(static_cast<uint16_t>(mFastVinyl));
}

// Brings a ride's look into one blueprint, together with what the record holds beside it: the
// installed kit, the owned kits and the paint steps.
void FECustomizationRecord::WriteRideIntoRecord(const RideInfo *ride, uint32_t bp) {
    if (!ride || bp >= 3)
        return;
    SetBodykitInstalled(bp, static_cast<uint32_t>(ride->GetKitTypeInstalled()), ride->GetKitNumInstalled());
    AddBodykitToInventory(static_cast<uint32_t>(ride->GetKitTypeInstalled()), ride->GetKitNumInstalled());
    mBluePrint[bp].ReadFrom(ride);
    // GetCustomPaint cannot be called on a const ride; the cast is there for that call.
    RideInfo &r = const_cast<RideInfo &>(*ride);
    for (int p = 0; p < kNumPaints; ++p) {
        float saturation = 0.0f, value = 0.0f;
        // A paint the ride does not have keeps the steps already stored.
        if (r.GetCustomPaint(static_cast<uint8_t>(p), saturation, value))
            mPaint[bp][p] = PaintSteps(saturation, value);
    }
}

void FECustomizationRecord::GetDefaultBlueprintName(char *out, int size, int bp) const {
    if (!out || size <= 0)
        return;
    const BluePrintType mode = GetMode();
    // A mode that is not drift, drag or speed challenge takes the last key.
    const uint32_t modeKey = mode == BLUEPRINT_DRIFT             ? 0x3D9D71EE
                             : mode == BLUEPRINT_DRAG            ? 0xAC88A553
                             : mode == BLUEPRINT_SPEED_CHALLENGE ? 0x3EABB786
                                                                 : 0xAC8A4B87;
    // The shown number starts at 1, so blueprint 0 is named with 1.
    FE::String::LocSNPrintf(out, size, Localize::GetLocalizedString(0xFA83F672),
                            Localize::GetLocalizedString(modeKey), bp + 1);
}

void FECustomizationRecord::GetLockedBlueprintName(char *out, int size) const {
    if (!out || size <= 0)
        return;
    const BluePrintType mode = GetMode();
    const uint32_t key = mode == BLUEPRINT_DRIFT             ? 0x1E423B3D
                         : mode == BLUEPRINT_DRAG            ? 0x5E0200C2
                         : mode == BLUEPRINT_SPEED_CHALLENGE ? 0x1F5080D5
                                                             : 0x5E03A6F6;
    bStrNCpy(out, Localize::GetLocalizedString(key), size);
    // Ends the text even when the copied string fills the whole buffer.
    out[size - 1] = '\0';
}

// Takes one value more than there are blueprints: 3 stands for the active one. With blueprint 1
// active, 3 gives the name of blueprint 1.
bool FECustomizationRecord::GetBlueprintName(uint32_t bp, char *out, int size) const {
    if (bp > 3 || !out || size <= 0)
        return false;
    // At most 64 bytes are written, even into a larger buffer.
    const int room = size < 64 ? size : 64;
    const uint32_t which = bp < 3 ? bp : mActiveBlueprint;
    // A locked blueprint has a name without a number. The range is tested again because
    // mActiveBlueprint may have supplied the index.
    if (which < 3 && mBlueprintIsLocked[which])
        GetLockedBlueprintName(out, room);
    else
        GetDefaultBlueprintName(out, room, static_cast<int>(which));
    return true;
}

// A byte copy of the blueprint, so vc also gets its car type and mode. The record's paint steps
// and owned kits are not part of it.
void FECustomizationRecord::WriteToGame(uint32_t bp, VehicleCustomizations *vc) const {
    if (vc && bp < 3)
        std::memcpy(static_cast<void *>(vc), &mBluePrint[bp], sizeof(VehicleCustomizations));
}

void FECustomizationRecord::WriteGameToRecord(uint32_t bp, const VehicleCustomizations *vc) {
    if (!vc || bp >= 3)
        return;
    std::memcpy(static_cast<void *>(&mBluePrint[bp]), vc, sizeof(VehicleCustomizations));
    // The byte copy fills only the blueprint. The installed kit, the owned kits and the paint
    // steps are kept outside it and have to be brought into line here.
    SetBodykitInstalled(bp, vc->kitType, vc->kitNum);
    AddBodykitToInventory(vc->kitType, vc->kitNum);
    for (int p = 0; p < kNumPaints; ++p)
        mPaint[bp][p] = PaintSteps(vc->customPaints[p].saturation, vc->customPaints[p].variance);
}

// Measures the tier from the vehicle's attributes as they stand, using the performance type that
// goes with the car's mode. A change of mode therefore calls for a new tier.
void FECustomizationRecord::UpdateBlueprintTier(uint32_t bp, const Attrib::Gen::pvehicle &vehicle) {
    if (bp >= 3)
        return;
    const BluePrintType mode = GetMode();
    mBlueprintTier[bp] = static_cast<uint8_t>(Physics::Info::GetTier(
        vehicle, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(mode), mode));
}

// Sets up the given ride from the blueprint, so a caller can pass the same RideInfo again and
// again. RideInfo is costly enough to reuse across blueprints.
void FECustomizationRecord::UpdateBlueprintTier(uint32_t bp, uint32_t vehicleKey, RideInfo &ride) {
    WriteRecordIntoRide(bp, &ride);
    Attrib::Gen::pvehicle vehicle(vehicleKey);
    if (!vehicle.GetConstCollection())
        return;
    // The blueprint's parts have to be in the attributes before the tier is read from them.
    ride.WriteTo(vehicle, true);
    UpdateBlueprintTier(bp, vehicle);
}

void FECustomizationRecord::UpdateBlueprintTier(uint32_t bp, uint32_t vehicleKey) {
    if (bp >= 3)
        return;
    RideInfo ride;
    UpdateBlueprintTier(bp, vehicleKey, ride);
}

// Measures the blueprints in turn with one shared ride. With firstTwoOnly, the third takes the
// second's tier without being measured.
void FECustomizationRecord::UpdateBlueprintTier(uint32_t vehicleKey, bool firstTwoOnly) {
    RideInfo ride;
    for (uint32_t bp = 0; bp < 3; ++bp) {
        if (firstTwoOnly && bp == 2) {
            mBlueprintTier[2] = mBlueprintTier[1];
            break;
        }
        UpdateBlueprintTier(bp, vehicleKey, ride);
    }
}

// ---- Car records

void FECarRecord::Default() {
    Customization = 255;
    CareerHandle = 255;
    FilterBits = 0;
    IsPresetSkin = 0;
    // A free slot has no frontend data to look up, so it is only cleared. For a taken one FEKey
    // must be set first, because the filter bits below come from it; callers set the keys and then
    // call Default.
    if (Handle == kFree)
        return;
    const Attrib::Gen::frontend fe(FEKey);
    const int region = fe.region();
    switch (region) {
    case 0:
        FilterBits |= FE_CAR_FILTER_REGION_AMERICA;
        break;
    case 1:
        FilterBits |= FE_CAR_FILTER_REGION_EUROPE;
        break;
    case 2:
        FilterBits |= FE_CAR_FILTER_REGION_JAPAN;
        break;
    case 3:
        FilterBits |= FE_CAR_FILTER_REGION_DEBUG;
        break;
    default:
        break;
    }
    // Region 3 cars go on the debug list. Elsewhere a customizable car is stock and any other goes
    // on the debug list too: region 1 and customizable gives the Europe and stock bits.
    if (region == 3)
        FilterBits |= FE_CAR_FILTER_LIST_DEBUG;
    else
        FilterBits |= fe.IsCustomizable() != 0 ? FE_CAR_FILTER_LIST_STOCK : FE_CAR_FILTER_LIST_DEBUG;
}

// Goes through GetFEKey, so a car that borrows its parent's frontend data also has the parent's
// price.
int FECarRecord::GetCost() const {
    return Attrib::Gen::frontend(GetFEKey()).Cost();
}

int FECarRecord::GetDriveTrain() const {
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    const float split = Attrib::Gen::vehicle(vehicle.vehicle(0)).TORQUE_SPLIT();
    // A split of exactly 1.0 gives 0 and exactly 0.0 gives 1; anything between, such as 0.4, gives
    // 2.
    return split == 1.0f ? 0 : split == 0.0f ? 1 : 2;
}

const char *FECarRecord::GetDebugName() const {
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    return vehicle.GetConstCollection() ? vehicle.CollectionName() : nullptr;
}

const char *FECarRecord::GetManufacturerName() const {
    return GetManufacturerName(GetFEKey());
}

// The maker is not stored as a value: it is the name of the collection that the car's frontend
// collection inherits from. Null when either is missing.
const char *FECarRecord::GetManufacturerName(uint32_t feKey) {
    const Attrib::Gen::frontend fe(feKey);
    if (!fe.GetConstCollection())
        return nullptr;
    const Attrib::Gen::frontend maker(fe.GetParent());
    return maker.GetConstCollection() ? maker.CollectionName() : nullptr;
}

// Finds the car model with the pvehicle's model name and returns its collector flag; the first
// match decides. It may walk the whole class, so it is slow for use in a loop.
bool FECarRecord::IsCECar() const {
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    const Attrib::Class *cars = ClassOf(Attrib::Gen::car::ClassKey());
    if (!vehicle.GetConstCollection() || !cars)
        return false;
    const char *model = ModelName(vehicle);
    for (Attrib::Key key = cars->GetFirstCollection(); key; key = cars->GetNextCollection(key)) {
        const Attrib::Gen::car car(cars->GetCollection(key));
        if (car.name() && std::strcmp(car.name(), model) == 0)
            return car.isCollectorEdition();
    }
    return false;
}

// Locked is also the answer when the career cannot be asked.
bool FECarRecord::IsUnlocked() const {
    int unlocked = 0;
    return gTheDALManager.GetInt(DAL_CAREER_IS_CAR_UNLOCKED, unlocked, static_cast<int>(FEKey), -1, -1) &&
           unlocked > 0;
}

namespace {

// The text key given back when a car has no name in the language data.
constexpr uint32_t kEmptyText = 0x881F8EFA;

// The upper-case hash of a formatted label.
uint32_t LabelHash(const char *format, const char *a, const char *b = "") {
    // A format with a single %s leaves the default b unused. The finished label is hashed in upper
    // case, so the case of collection names does not matter.
    char label[128];
    bSNPrintf(label, sizeof(label), format, a, b);
    return FEHashUpper(label);
}

bool TextureExists(uint32_t hash) {
    return GetTextureInfo(hash, 0, 0) != nullptr;
}

} // namespace

// Built from the model name, not from maker and car as in GetNameHash, and given back only if the
// language data has such a text.
uint32_t FECarRecord::GetShortNameHash() const {
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    if (!vehicle.GetConstCollection())
        return kEmptyText;
    char label[128];
    FE::String::LocSNPrintf(label, sizeof(label), "CARNAME_{0:s}_SHORT", ModelName(vehicle));
    const uint32_t hash = FEHashUpper(label);
    return Localize::DoesStringExist(hash) ? hash : kEmptyText;
}

uint32_t FECarRecord::GetNameHash() const {
    const char *name = GetDebugName();
    const struct {
        const char *mName;
        uint32_t mHash;
    } special[] = {{"player_cop_gto", 0xFC42B1FC},
                   {"player_cop", 0xFC42B1FB},
                   {"player_cop_suv", 0xFC42B1FA},
                   {"player_dumptruck", 0xECC90733},
                   {"player_firetruck", 0xCD916983}};
    // These vehicles have fixed text keys, tried before the usual lookup. A null name matches none
    // of them and falls through.
    for (const auto &s : special)
        if (name && std::strcmp(name, s.mName) == 0)
            return s.mHash;
    return GetNameHash(GetFEKey());
}

uint32_t FECarRecord::GetNameHash(uint32_t feKey) {
    const char *maker = GetManufacturerName(feKey);
    if (!maker || !*maker)
        return kEmptyText;
    const Attrib::Gen::frontend fe(feKey);
    const char *name = fe.CollectionName() ? fe.CollectionName() : "";
    // A European build first tries a label ending in _EUROPE and takes it only if the text exists,
    // so cars without a special name share the common label.
    if (BuildRegion::IsEurope()) {
        char label[128];
        bSNPrintf(label, sizeof(label), "CARNAME_%s_%s_EUROPE", maker, name);
        if (Localize::DoesStringExist(FEHashUpper(label)))
            return FEHashUpper(label);
    }
    const uint32_t hash = LabelHash("CARNAME_%s_%s", maker, name);
    return Localize::DoesStringExist(hash) ? hash : kEmptyText;
}

uint32_t FECarRecord::GetLogoHash(uint32_t feKey) {
    const Attrib::Gen::frontend fe(feKey);
    const char *name = fe.CollectionName() ? fe.CollectionName() : "";
    // The same order as for names: the European logo if its texture is loaded, then the common
    // one, then the generic logo, which is returned without a test.
    if (BuildRegion::IsEurope()) {
        const uint32_t europe = LabelHash("SECONDARY_LOGO_%s_europe", name);
        if (TextureExists(europe))
            return europe;
    }
    const uint32_t logo = LabelHash("SECONDARY_LOGO_%s", name);
    return TextureExists(logo) ? logo : FEHashUpper("GENERIC_LOGO_256");
}

uint32_t FECarRecord::GetManuLogoHash(const char *manufacturer) {
    if (manufacturer && *manufacturer) {
        const uint32_t logo = LabelHash("CARSELECT_MANUFACTURER_%s", manufacturer);
        if (TextureExists(logo))
            return logo;
    }
    return FEHashUpper("GENERIC_LOGO_128");
}

// 0 when the pvehicle is gone; otherwise the part database's type for the model name's hash.
int FECarRecord::GetType() const {
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    if (!vehicle.GetConstCollection())
        return 0;
    return static_cast<int>(CarPartDB.GetCarType(bStringHash(ModelName(vehicle))));
}

uint32_t FECarRecord::GetFEKey() const {
    // kParentFrontend is a marker, not a real key: the car then uses the frontend collection of
    // its pvehicle's parent. If that cannot be reached, the marker itself is returned.
    if (FEKey != kParentFrontend)
        return FEKey;
    const Attrib::Gen::pvehicle vehicle(VehicleKey);
    if (!vehicle.GetConstCollection())
        return FEKey;
    const Attrib::Gen::pvehicle parent(vehicle.GetParent());
    return parent.GetConstCollection() ? parent.frontend().GetCollectionKey() : FEKey;
}

// Looks in the first profile's stable, whatever table this car record itself sits in.
FECustomizationRecord *FECarRecord::GetCustomizationRec() {
    FEPlayerCarDB *stable = ProfileStable();
    return stable ? stable->GetCustomizationRecordByHandle(Customization) : nullptr;
}

const FECustomizationRecord *FECarRecord::GetCustomizationRec() const {
    return const_cast<FECarRecord *>(this)->GetCustomizationRec();
}

// BLUEPRINT_MAX means that the car has no customization record.
uint32_t FECarRecord::GetActiveBlueprint() const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec ? rec->GetActiveBlueprint() : BLUEPRINT_MAX;
}

bool FECarRecord::SetMode(BluePrintType mode) {
    FECustomizationRecord *rec = GetCustomizationRec();
    if (!rec)
        return false;
    rec->SetMode(mode);
    // The mode has to be set first because the tier depends on it. The true argument measures two
    // blueprints and lets the third copy the second.
    rec->UpdateBlueprintTier(VehicleKey, true);
    return true;
}

// Measures all three blueprints, unlike SetMode.
void FECarRecord::UpdateCarTier() {
    if (FECustomizationRecord *rec = GetCustomizationRec())
        rec->UpdateBlueprintTier(VehicleKey, false);
}

// FECarRecord::Default leaves Customization at 255, and a car gets a record only in CreateCar.
// Without one, this and the calls below give false, 0.0 or grip.
bool FECarRecord::GetBlueprintName(uint32_t bp, char *out, int size) const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->GetBlueprintName(bp, out, size);
}

bool FECarRecord::SetActiveBlueprint(uint32_t bp) {
    FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->SetActiveBlueprint(bp);
}

bool FECarRecord::IsBlueprintUsed(uint32_t bp) const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->IsBlueprintUsed(bp);
}

bool FECarRecord::GetBlueprintLocked(uint32_t bp) const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->GetBlueprintLocked(bp);
}

bool FECarRecord::ClearBlueprint(uint32_t bp) {
    FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->ClearBlueprint(bp);
}

bool FECarRecord::SetBlueprintToStock(uint32_t bp) {
    FECustomizationRecord *rec = GetCustomizationRec();
    return rec && rec->SetBlueprintToStock(bp);
}

float FECarRecord::GetTuning(uint32_t bp, const Attrib::RefSpec &ref) const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec ? rec->GetTuning(bp, ref) : 0.0f;
}

float FECarRecord::GetRideHeight(uint32_t bp) const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec ? rec->GetRideHeight(bp) : 0.0f;
}

BluePrintType FECarRecord::GetMode() const {
    const FECustomizationRecord *rec = GetCustomizationRec();
    return rec ? rec->GetMode() : BLUEPRINT_GRIP;
}

// ---- The stable

FEPlayerCarDB::FEPlayerCarDB() {
    CarParts.Default();
    SoldHistoryBounty = 0;
    SoldHistoryNumEvadedPursuits = 0;
    SoldHistoryNumBustedPursuits = 0;
    LastAwardedKingCarHistoryCarHandle = FECarRecord::kFree;
    LastAwardedKingCarHistoryCarMode = 0;
    mInitializingCarStable = 0;
    // Comes after the part pool has been made ready, because emptying the customization records
    // can hand their lists to a pool.
    Default();
}

// Asking for kFree finds the first empty slot, which is why callers also test IsFree. A preset or
// skinned car is found by its preset or skin key, not by its slot number.
FECarRecord *FEPlayerCarDB::GetCarRecordByHandle(uint32_t handle) {
    for (FECarRecord &c : CarTable)
        if (c.Handle == handle)
            return &c;
    return nullptr;
}

// A bought copy has the same VehicleKey, so the stock bit is what tells the list entry from the
// player's own car.
FECarRecord *FEPlayerCarDB::GetStockCarRecord(uint32_t vehicleKey) {
    for (FECarRecord &c : CarTable)
        if (!c.IsFree() && c.VehicleKey == vehicleKey && (c.FilterBits & FE_CAR_FILTER_LIST_STOCK))
            return &c;
    return nullptr;
}

// A won copy keeps the PresetKey, so the preset or bonus bit is needed to find the entry it was
// made from.
FECarRecord *FEPlayerCarDB::GetPresetCarRecord(uint32_t presetKey) {
    for (FECarRecord &c : CarTable)
        if (!c.IsFree() && c.PresetKey == presetKey &&
            (c.FilterBits & (FE_CAR_FILTER_LIST_PRESET | FE_CAR_FILTER_LIST_BONUS)))
            return &c;
    return nullptr;
}

int FEPlayerCarDB::GetNumCars(uint32_t filter) const {
    int n = 0;
    for (const FECarRecord &c : CarTable)
        if (!c.IsFree() && c.MatchesFilter(filter))
            ++n;
    return n;
}

// 0xF0002 is the filter CreateNewCustomCar gives the player's own cars. Awarded ones are left out
// here because they have a limit of their own.
int FEPlayerCarDB::GetNumPurchasedCars() const {
    int n = 0;
    for (const FECarRecord &c : CarTable)
        if (!c.IsFree() && c.MatchesFilter(0xF0002) && !(c.FilterBits & FE_CAR_FILTER_AWARDED))
            ++n;
    return n;
}

// Adds up the callback's result over the player's own cars. A car without a career record is
// passed over.
int FEPlayerCarDB::ForAllCustomizeRecordsSum(MyCallback &callback) {
    int total = 0;
    for (FECarRecord &c : CarTable)
        if (!c.IsFree() && c.MatchesFilter(0xF0002))
            if (FECareerRecord *r = GetCareerRecordByHandle(c.CareerHandle))
                total += callback.Callback(*r);
    return total;
}

namespace {

// Wraps a lambda as a callback, so each total below is a single expression. Sum keeps it on the
// stack for the length of one call.
template <class F> struct SumOf : FEPlayerCarDB::MyCallback {
    explicit SumOf(F f) : mF(f) {}
    int Callback(const FECareerRecord &r) override { return mF(r); }
    F mF;
};

template <class F> int Sum(FEPlayerCarDB &db, F f) {
    SumOf<F> callback(f);
    return db.ForAllCustomizeRecordsSum(callback);
}

} // namespace

uint32_t FEPlayerCarDB::GetTotalBounty() {
    // The bounty of cars sold with their history is kept in SoldHistoryBounty, so such a sale does
    // not lower the total.
    return SoldHistoryBounty + static_cast<uint32_t>(Sum(*this, [](const FECareerRecord &r) {
               return static_cast<int>(r.Bounty);
           }));
}

int FEPlayerCarDB::GetTotalEvadedPursuits() {
    return Sum(*this, [](const FECareerRecord &r) { return static_cast<int>(r.NumEvadedPursuits); });
}

int FEPlayerCarDB::GetTotalBustedPursuits() {
    return Sum(*this, [](const FECareerRecord &r) { return static_cast<int>(r.NumBustedPursuits); });
}

int FEPlayerCarDB::GetTotalFines(bool unserved) {
    // The flag picks one set: fines still open or fines already served. To get both, a caller has
    // to ask twice.
    return Sum(*this, [unserved](const FECareerRecord &r) {
        return (unserved ? r.UnservedInfractions : r.ServedInfractions).GetFineValue();
    });
}

int FEPlayerCarDB::GetTotalNumInfractions(bool unserved) {
    return Sum(*this, [unserved](const FECareerRecord &r) {
        return static_cast<int>((unserved ? r.UnservedInfractions : r.ServedInfractions).NumInfractions());
    });
}

int FEPlayerCarDB::GetNumInfraction(int type, bool unserved) {
    return Sum(*this,
               [type, unserved](const FECareerRecord &r) { return r.GetNumInfraction(type, unserved); });
}

int FEPlayerCarDB::GetNumCareerCarsWithARecord() {
    // Each record counts as 1, so the sum is the number of cars that have one.
    return Sum(*this, [](const FECareerRecord &) { return 1; });
}

uint32_t FEPlayerCarDB::GetDefaultCar() {
    // No collection is named, so the class's default one supplies the default car.
    const Attrib::Gen::frontend fe(Attrib::FindCollectionWithDefault(Attrib::Gen::frontend::ClassKey(), 0));
    return fe.default_preset_car().GetCollectionKey();
}

FECarRecord *FEPlayerCarDB::CreateNewCarRecord() {
    for (int i = 0; i < kNumCars; ++i)
        if (CarTable[i].IsFree()) {
            // Runs while the slot is still free, so it clears the fields without looking up
            // frontend data. The caller sets the keys and calls Default again if it wants the
            // filter bits.
            CarTable[i].Default();
            // The handle starts as the slot number, and setting it is what marks the slot as
            // taken.
            CarTable[i].Handle = static_cast<uint32_t>(i);
            return &CarTable[i];
        }
    return nullptr;
}

FECustomizationRecord *FEPlayerCarDB::CreateNewCustomizationRecord() {
    for (int i = 0; i < kNumCustomizations; ++i)
        if (Customizations[i].Handle == 255) {
            // Clears what the last owner left. Default keeps Handle, so the slot becomes taken
            // only on the next line, with its own number, as ValidateImage requires.
            Customizations[i].Default();
            Customizations[i].Handle = static_cast<uint8_t>(i);
            return &Customizations[i];
        }
    return nullptr;
}

FECareerRecord *FEPlayerCarDB::CreateNewCareerRecord() {
    for (int i = 0; i < kNumCareerRecords; ++i)
        if (CareerRecords[i].Handle == 255) {
            CareerRecords[i].Default();
            CareerRecords[i].Handle = static_cast<uint8_t>(i);
            return &CareerRecords[i];
        }
    return nullptr;
}

// Copies a car under a new list and gives the copy a customization record. Null when the source is
// missing or either table is full.
FECarRecord *FEPlayerCarDB::CreateCar(uint32_t sourceHandle, uint32_t listBits) {
    FECarRecord *source = GetCarRecordByHandle(sourceHandle);
    if (!source || source->IsFree())
        return nullptr;
    FECarRecord *car = CreateNewCarRecord();
    if (!car)
        return nullptr;
    *car = *source;
    FECustomizationRecord *rec = CreateNewCustomizationRecord();
    if (!rec) {
        // No half-made car stays behind.
        car->Handle = FECarRecord::kFree;
        return nullptr;
    }
    // The copy came with the source's handle; without its own record, changes to one car would
    // show on both.
    car->Customization = rec->Handle;
    // The region bits stay the source's and the list bits are the caller's. A player's own car
    // then gets every region, so that no region filter hides it.
    car->FilterBits = (car->FilterBits & FE_CAR_FILTER_REGION_MASK) | (listBits & FE_CAR_FILTER_LIST_MASK);
    if (listBits == 0xF0002)
        car->FilterBits |= FE_CAR_FILTER_REGION_ALL;
    // Has to come before the blueprint is set, which takes its car type from the record. With no
    // ride, the first blueprint is left empty but marked used.
    rec->SetCarType(source->GetType());
    rec->SetBlueprintToStockFast(BLUEPRINT1, nullptr);
    return car;
}

FECarRecord *FEPlayerCarDB::CreateNewCustomCar(uint32_t sourceHandle) {
    FECarRecord *source = GetCarRecordByHandle(sourceHandle);
    if (!source || source->IsFree())
        return nullptr;
    // Either of these bits on the source makes the new car an awarded one, with its own limit and
    // a locked first blueprint.
    const bool awarded = (source->FilterBits & 0x18) != 0;
    // The limits are tested before any slot is taken, so a refusal leaves nothing to undo.
    if (awarded ? GetNumAwardedCars() >= kMaxAwardedCars : GetNumPurchasedCars() >= kMaxPurchasedCars)
        return nullptr;
    const uint32_t presetKey = source->PresetKey;
    FECarRecord *car = CreateCar(sourceHandle, 0xF0002);
    if (!car)
        return nullptr;
    FECustomizationRecord *rec = GetCustomizationRecordByHandle(car->Customization);
    FECareerRecord *career = CreateNewCareerRecord();
    if (!career) {
        // The car and its customization were already taken, so both are freed again; otherwise
        // each failed try would use up a slot.
        rec->Handle = 255;
        car->Handle = FECarRecord::kFree;
        return nullptr;
    }
    car->CareerHandle = career->Handle;
    if (awarded) {
        const Attrib::Gen::presetride preset(presetKey);
        if (preset.GetConstCollection()) {
            rec->mBluePrint[BLUEPRINT1].ReadFrom(preset);
            // Put back after ReadFrom, so that the blueprint agrees with the record's car type.
            rec->mBluePrint[BLUEPRINT1].Type = rec->mType;
            car->FilterBits |= FE_CAR_FILTER_AWARDED;
        }
        // Done for every awarded car, even when its preset is gone. GetBlueprintName then shows
        // the locked name.
        rec->SetBlueprintLocked(BLUEPRINT1, true);
    }
    // The other blueprints, and a stock car's first, are the car's stock look.
    RideInfo stock;
    // One stock ride serves all the blueprints set below.
    stock.Init(rec->mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    stock.SetStockParts();
    if (!awarded)
        rec->SetBlueprintToStockFast(BLUEPRINT1, &stock);
    for (uint32_t bp = BLUEPRINT2; bp <= BLUEPRINT3; ++bp) {
        rec->SetBlueprintToStockFast(bp, &stock);
        // SetBlueprintToStockFast marks a blueprint as used, so the mark has to be taken off
        // afterwards.
        rec->SetBlueprintUsed(bp, false);
    }
    return car;
}

// The rival's car must already be in the table as a preset or bonus entry, so this works only
// after Default has filled it. Null also when CreateNewCustomCar refuses.
FECarRecord *FEPlayerCarDB::AwardRivalCar(uint32_t presetKey) {
    if (!Attrib::Gen::presetride(presetKey).GetConstCollection())
        return nullptr;
    FECarRecord *preset = GetPresetCarRecord(presetKey);
    return preset ? CreateNewCustomCar(preset->Handle) : nullptr;
}

FECarRecord *FEPlayerCarDB::CreateNewPresetCar(uint32_t presetKey) {
    Attrib::Gen::presetride preset(presetKey);
    // An unknown key falls back to one fixed preset; if that is missing too, no car is made.
    if (!preset.GetConstCollection())
        preset = Attrib::Gen::presetride(Attrib::StringHash32("COBALTFPBLUE"));
    if (!preset.GetConstCollection())
        return nullptr;
    const Attrib::Key vehicleKey = preset.CarType().GetCollectionKey();
    const Attrib::Gen::pvehicle vehicle(vehicleKey);
    if (!vehicle.GetConstCollection())
        return nullptr;
    FECarRecord *car = CreateNewCarRecord();
    if (!car)
        return nullptr;
    // The preset key replaces the slot number, and BuildRideForPlayer depends on it: it looks up
    // the preset by the car's handle.
    car->Handle = presetKey;
    car->FEKey = vehicle.frontend().GetCollectionKey();
    car->VehicleKey = vehicleKey;
    car->FilterBits = static_cast<uint32_t>(preset.PresetCarFilter());
    car->PresetKey = preset.GetCollection();
    car->FilterBits = 0xF0010;
    return car;
}

FECarRecord *FEPlayerCarDB::CreateNewPresetCar(const char *name) {
    if (FECarRecord *car = CreateNewPresetCar(Attrib::StringHash32(name ? name : "")))
        return car;
    return CreateNewPresetCar(FEHashUpper("COBALTFPBLUE"));
}

FECarRecord *FEPlayerCarDB::CreateNewSkinnedCar(uint32_t skinKey, uint32_t feKey, uint32_t vehicleKey) {
    // Tested before a slot is taken, because BuildRideForPlayer will look for the skin by this
    // key.
    if (!FindFEPresetSkin(skinKey))
        return nullptr;
    FECarRecord *car = CreateNewCarRecord();
    if (!car)
        return nullptr;
    car->FEKey = feKey;
    car->VehicleKey = vehicleKey;
    // The order matters: Default needs the keys for the filter bits, and it clears IsPresetSkin,
    // so that flag is set after it.
    car->Default();
    car->Handle = skinKey;
    car->IsPresetSkin = 1;
    return car;
}

bool FEPlayerCarDB::DeleteCar(uint32_t handle, uint32_t listMask, bool keepHistory) {
    FECarRecord *car = GetCarRecordByHandle(handle);
    // The mask guards the other lists: a car with none of its bits is left alone and the answer is
    // false.
    if (!car || car->IsFree() || (car->FilterBits & listMask) == 0)
        return false;
    // Has to happen while the career record is still in use; its handle is given up below.
    if (keepHistory)
        BackupSoldCarHistory(car->CareerHandle);
    // Only the handle changes, so the car's Customization and CareerHandle can still be read to
    // free its two records.
    car->Handle = FECarRecord::kFree;
    if (FECustomizationRecord *rec = GetCustomizationRecordByHandle(car->Customization))
        rec->Release();
    if (FECareerRecord *career = GetCareerRecordByHandle(car->CareerHandle))
        career->Handle = 255;
    return true;
}

void FEPlayerCarDB::DeleteAllCars() {
    // Marking the slot is enough: CreateNewCarRecord clears the other fields when it takes the
    // slot again.
    for (FECarRecord &c : CarTable)
        c.Handle = FECarRecord::kFree;
}

void FEPlayerCarDB::DeleteAllCustomizations() {
    for (FECustomizationRecord &c : Customizations) {
        c.Handle = 255;
        // Customizations are emptied at once, unlike cars and career records, because they may
        // hold part lists in the pool.
        c.Default();
    }
}

void FEPlayerCarDB::DeleteAllCareerRecords() {
    for (FECareerRecord &c : CareerRecords)
        c.Handle = 255;
}

void FEPlayerCarDB::BackupSoldCarHistory(uint8_t careerHandle) {
    const FECareerRecord *r = GetCareerRecordByHandle(careerHandle);
    if (!r)
        return;
    // Only bounty, pursuits and infractions outlive the car. The pursuit counts are 16 bits wide
    // and wrap past 65535.
    SoldHistoryBounty += r->Bounty;
    SoldHistoryNumEvadedPursuits = static_cast<uint16_t>(SoldHistoryNumEvadedPursuits + r->NumEvadedPursuits);
    SoldHistoryNumBustedPursuits = static_cast<uint16_t>(SoldHistoryNumBustedPursuits + r->NumBustedPursuits);
    SoldHistoryUnservedInfractions += r->UnservedInfractions;
    SoldHistoryServedInfractions += r->ServedInfractions;
}

// Tries the sources in order: the car's own customization record, its skin, its preset, then stock
// parts. An unknown handle leaves the ride as it was.
void FEPlayerCarDB::BuildRideForPlayer(uint32_t handle, int, RideInfo *ride, uint32_t bp) {
    FECarRecord *car = GetCarRecordByHandle(handle);
    if (!car || !ride)
        return;
    ride->Init(static_cast<int>(car->GetType()), CarRenderUsage_Player, 0, 0, 0, nullptr);
    if (const FECustomizationRecord *rec = GetCustomizationRecordByHandle(car->Customization)) {
        // A blueprint of 3 or more means the active one. The return skips the wind tunnel parts,
        // which are set below for cars without a record.
        rec->WriteRecordIntoRide(bp < 3 ? bp : rec->mActiveBlueprint, ride);
        return;
    }
    if (car->IsPresetSkin) {
        ride->SetStockParts();
        if (const PresetSkin *skin = FindFEPresetSkin(handle))
            ride->FillWithPreset(skin);
    } else if (car->FilterBits & (FE_CAR_FILTER_LIST_PRESET | FE_CAR_FILTER_LIST_BONUS)) {
        // A preset car takes its preset's set-up, else the stock look.
        const Attrib::Gen::presetride preset(handle);
        if (preset.GetConstCollection())
            ride->Init(preset, CarRenderUsage_Player, 0, 0, 0, nullptr);
        else
            ride->SetStockParts();
    } else {
        ride->SetStockParts();
    }
    ride->SetWindTunnelParts();
}

bool FEPlayerCarDB::GetVCRecord(uint32_t handle, VehicleCustomizations *vc, uint32_t bp) {
    if (!vc)
        return false;
    FECarRecord *car = GetCarRecordByHandle(handle);
    const FECustomizationRecord *rec = car ? GetCustomizationRecordByHandle(car->Customization) : nullptr;
    // The active blueprint is copied byte for byte. Any other request goes through a ride, which
    // also serves cars that have no record.
    if (bp == BLUEPRINT_MAX && rec) {
        rec->WriteToGame(rec->mActiveBlueprint, vc);
        return true;
    }
    RideInfo ride;
    BuildRideForPlayer(handle, 0, &ride, rec ? bp : BLUEPRINT1);
    vc->ReadFrom(&ride);
    return true;
}

bool FEPlayerCarDB::AddPartToInventory(uint16_t &listHead, uint16_t partValue, int carbon) {
    // A free pool element is told by this value, so a part stored with it would look like an empty
    // place.
    if (partValue == FECarPartRecord::kFree)
        return false;
    // A part already owned counts as success and uses no second element.
    if (IsPartInInventory(listHead, partValue, carbon))
        return true;
    const FECarPartRecord part(partValue, carbon);
    return CarParts.InsertElement(listHead, &part);
}

bool FEPlayerCarDB::IsPartInInventory(uint16_t listHead, uint16_t partValue, int carbon) const {
    uint16_t at = listHead;
    // A list normally stops at its end mark, which is not below kNumParts. The step count ends the
    // walk even if the links form a ring.
    for (int steps = 0; steps < kNumParts && at < kNumParts; ++steps) {
        const FECarPartRecord &e = CarParts.mPool[at];
        if (e.mValue == partValue && e.GetCarbon() == (carbon ? 1 : 0))
            return true;
        at = e.GetNextElement();
    }
    return false;
}

// Filter 0 means preset and 1 means bonus; any other value keeps the list bits the car already
// has. The region bits are added in every case.
void FEPlayerCarDB::SetListBits(FECarRecord &car, int presetFilter) {
    if (presetFilter == 0)
        car.FilterBits = (car.FilterBits & ~FE_CAR_FILTER_LIST_MASK) | FE_CAR_FILTER_LIST_PRESET;
    else if (presetFilter == 1)
        car.FilterBits = (car.FilterBits & ~FE_CAR_FILTER_LIST_MASK) | FE_CAR_FILTER_LIST_BONUS;
    car.FilterBits |= FE_CAR_FILTER_REGION_ALL;
}

// Rebuilds the stable from nothing: one debug car, the presets, the skinned cars, then the stock
// list, with every player-owned car gone. Cars that find no free slot are left out without notice.
void FEPlayerCarDB::Default() {
    DeleteAllCars();
    DeleteAllCustomizations();
    DeleteAllCareerRecords();
    // Follows the customization records, which may still hand their old lists to the pool while
    // they are emptied.
    CarParts.Default();
    mInitializingCarStable = 1;
    const ModelTable models;
    // The table is a local, so gModels has to be null again before this method returns.
    gModels = &models;

    if (FECarRecord *debug = CreateNewPresetCar("COBALTFPBLUE")) {
        debug->FilterBits = 0xF0020;
        // A handle of its own keeps this car apart from the same preset's car, which the walk
        // below may add.
        debug->Handle = kDebugCarHandle;
    }

    // Shared by the next two walks, so presets and skins together cannot take the slots that the
    // stock cars need.
    int attempts = 0;
    if (const Attrib::Class *presets = ClassOf(Attrib::Gen::presetride::ClassKey())) {
        for (Attrib::Key key = presets->GetFirstCollection(); key; key = presets->GetNextCollection(key)) {
            const Attrib::Gen::presetride preset(presets->GetCollection(key));
            const int filter = preset.PresetCarFilter();
            if (filter == 2 || filter == 3)
                continue;
            // Reading many collections takes a while, so pending file work is served between them.
            bServiceFileSystem();
            Attrib::Key feKey = 0;
            // Comes before the count, so an unusable vehicle does not use up an attempt.
            if (!UsableVehicle(preset.CarType().GetCollectionKey(), feKey))
                continue;
            if (attempts >= kMaxPresetAttempts)
                break;
            // Counted before the car is made, so a failed try counts here; the skin walk below
            // counts only cars it made.
            ++attempts;
            if (FECarRecord *car = CreateNewPresetCar(key))
                SetListBits(*car, filter);
        }
    }

    if (const Attrib::Class *fronts = ClassOf(Attrib::Gen::frontend::ClassKey())) {
        for (Attrib::Key key = fronts->GetFirstCollection(); key; key = fronts->GetNextCollection(key)) {
            const Attrib::Gen::frontend fe(fronts->GetCollection(key));
            // Only direct children of the skin parent are taken. Filter 3 is left out, but 2 is
            // let through, unlike in the preset walk.
            if (fe.GetParent() != kPresetSkinParent || fe.PresetCarFilter() == 3)
                continue;
            bServiceFileSystem();
            const Attrib::Key vehicleKey = fe.PresetCarPVehicle().GetCollectionKey();
            Attrib::Key feKey = 0;
            if (!UsableVehicle(vehicleKey, feKey))
                continue;
            FECarRecord *car = nullptr;
            // -1 means no skin is named, and the entry becomes a plain car with just its two keys.
            if (fe.PresetCar() != -1) {
                if (attempts >= kMaxPresetAttempts)
                    break;
                car = CreateNewSkinnedCar(static_cast<uint32_t>(fe.PresetCar()), feKey, vehicleKey);
            } else if (attempts < kMaxPresetAttempts) {
                car = CreateNewCarRecord();
                if (car) {
                    car->FEKey = feKey;
                    car->VehicleKey = vehicleKey;
                    car->Default();
                }
            }
            if (car) {
                ++attempts;
                SetListBits(*car, fe.PresetCarFilter());
            }
        }
    }

    const Attrib::Gen::car_list stock(kCarListKey);
    const unsigned int numStock = stock.Num_StockCars();
    for (unsigned int i = 0; i < numStock; ++i) {
        const Attrib::Key vehicleKey = stock._StockCars(i).GetCollectionKey();
        Attrib::Key feKey = 0;
        if (!UsableVehicle(vehicleKey, feKey))
            continue;
        // UsableVehicle covers the data; this covers whether a player may drive the car, unless
        // ShowAllCarsInFE lifts it.
        if (Attrib::Gen::pvehicle(vehicleKey).PlayerUsable() == 0 && !ShowAllCarsInFE)
            continue;
        if (FECarRecord *car = CreateNewCarRecord()) {
            car->FEKey = feKey;
            car->VehicleKey = vehicleKey;
            // The second Default, now with FEKey in place, is what puts the car on the stock or
            // debug list.
            car->Default();
        }
    }

    SoldHistoryBounty = 0;
    SoldHistoryNumEvadedPursuits = 0;
    SoldHistoryNumBustedPursuits = 0;
    SoldHistoryUnservedInfractions.Default();
    SoldHistoryServedInfractions.Default();
    LastAwardedKingCarHistoryCarMode = 0;
    LastAwardedKingCarHistoryCarHandle = FECarRecord::kFree;

    int version = 0;
    // The value is stored once, while the career still holds 0. It is taken after the tables are
    // full and with mInitializingCarStable still 1, so moving either step would change the number.
    if (gTheDALManager.GetInt(19009, version, -1, -1, -1) && version == 0)
        gTheDALManager.SetInt(19009, static_cast<int>(ComputeVersion()), -1, -1, -1);
    gModels = nullptr;
    mInitializingCarStable = 0;
}

// Zero bytes are skipped, so the result depends on the values and order of the others, not on
// their positions. A single byte of 5 gives 0xFFFFFFFF * 33 + 5, which wraps to 0xFFFFFFE4.
uint32_t FEPlayerCarDB::ComputeVersion() const {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(this);
    uint32_t h = 0xFFFFFFFF;
    for (size_t i = 0; i < sizeof(FEPlayerCarDB); ++i)
        if (p[i] != 0)
            h = h * 33 + p[i];
    return h;
}

// The same answer as ModelTable::IsValid, but with a walk over the class for each call; used
// outside a rebuild.
bool IsCarValidForThisPlatform(const char *model) {
    const Attrib::Class *cars = ClassOf(Attrib::Gen::car::ClassKey());
    if (!cars || !model)
        return false;
    for (Attrib::Key key = cars->GetFirstCollection(); key; key = cars->GetNextCollection(key)) {
        const Attrib::Gen::car car(cars->GetCollection(key));
        const char *name = car.name();
        if (name && std::strcmp(name, model) == 0)
            return car.isStandardDef();
    }
    return false;
}

// Checks every index and count that would later be followed, without making a stable from the
// bytes. It stops at the first bad one and names it in problem, which stays null on success.
bool FEPlayerCarDB::ValidateImage(const uint8_t *image, size_t size, const char *&problem) {
    problem = nullptr;
    if (!image || size != sizeof(FEPlayerCarDB)) {
        problem = "image size";
        return false;
    }
    // The offsets come from the live types, so the image must have exactly their layout; the size
    // test above is the first sign of that.
    constexpr size_t kCust = offsetof(FEPlayerCarDB, Customizations);
    constexpr size_t kCareer = offsetof(FEPlayerCarDB, CareerRecords);
    constexpr size_t kParts = offsetof(FEPlayerCarDB, CarParts);
    constexpr size_t kCustSize = sizeof(FECustomizationRecord);

    bool custUsed[kNumCustomizations];
    for (int i = 0; i < kNumCustomizations; ++i) {
        const uint8_t h =
            ImageAt<uint8_t>(image, kCust + i * kCustSize + offsetof(FECustomizationRecord, Handle));
        // A record is either free or carries its own slot number, as the Create methods set it.
        // Which slots are taken is noted for the car check below.
        if (h != 255 && h != i) {
            problem = "Customizations.Handle";
            return false;
        }
        custUsed[i] = h != 255;
    }
    bool careerUsed[kNumCareerRecords];
    for (int i = 0; i < kNumCareerRecords; ++i) {
        const uint8_t h = ImageAt<uint8_t>(image, kCareer + i * sizeof(FECareerRecord));
        if (h != 255 && h != i) {
            problem = "CareerRecords.Handle";
            return false;
        }
        careerUsed[i] = h != 255;
    }
    for (int i = 0; i < kNumCars; ++i) {
        const size_t at = i * sizeof(FECarRecord);
        if (ImageAt<uint32_t>(image, at) == FECarRecord::kFree)
            continue;
        const uint8_t cust = ImageAt<uint8_t>(image, at + offsetof(FECarRecord, Customization));
        const uint8_t career = ImageAt<uint8_t>(image, at + offsetof(FECarRecord, CareerHandle));
        // A car may have no record or point at one in use: handle 7 fails when slot 7 is marked
        // 255.
        if (cust != 255 && (cust >= kNumCustomizations || !custUsed[cust])) {
            problem = "CarTable.Customization";
            return false;
        }
        if (career != 255 && (career >= kNumCareerRecords || !careerUsed[career])) {
            problem = "CarTable.CareerHandle";
            return false;
        }
    }
    auto linkOk = [](uint16_t link) { return link < kNumParts || link == FECarPartRecord::kEnd; };
    for (int i = 0; i < kNumParts; ++i) {
        // The link is the upper 15 bits of an element's second 16-bit word, so a word of 7 means
        // element 3.
        const uint16_t word = ImageAt<uint16_t>(image, kParts + i * 4 + 2);
        if (!linkOk(static_cast<uint16_t>(word >> 1))) {
            problem = "CarParts.mNextElement";
            return false;
        }
    }
    // Each used record's part list ends within the pool and shares no element.
    uint8_t seen[kNumParts] = {};
    for (int i = 0; i < kNumCustomizations; ++i) {
        const size_t base = kCust + i * kCustSize;
        const uint16_t head = ImageAt<uint16_t>(image, base);
        const uint16_t vinyls = ImageAt<uint16_t>(image, base + 2);
        // Free records are checked too, because taking one runs its Default, which passes the old
        // head to the pool.
        if (!linkOk(head) || !linkOk(vinyls)) {
            problem = "Customizations.FirstCarPartRecordIndex";
            return false;
        }
        if (!custUsed[i])
            continue;
        uint16_t at = head;
        int steps = 0;
        while (at != FECarPartRecord::kEnd) {
            // seen is shared by all the records, so it catches a ring as well as two lists that
            // meet. In 3, 8, 3 the third step finds element 3 already marked.
            if (++steps > kNumParts || seen[at]) {
                problem = "CarParts list";
                return false;
            }
            seen[at] = 1;
            at = static_cast<uint16_t>(ImageAt<uint16_t>(image, kParts + at * 4 + 2) >> 1);
        }
        if (ImageAt<uint32_t>(image, base + offsetof(FECustomizationRecord, mActiveBlueprint)) >=
            BLUEPRINT_MAX) {
            problem = "Customizations.mActiveBlueprint";
            return false;
        }
        for (int bp = 0; bp < FECustomizationRecord::kNumBlueprints; ++bp) {
            const size_t b =
                base + offsetof(FECustomizationRecord, mBluePrint) + bp * sizeof(VehicleCustomizations);
            // Read as a plain integer, so that a value outside the enum can be compared before
            // anything treats it as a mode.
            const int32_t mode = ImageAt<int32_t>(image, b + offsetof(VehicleCustomizations, bluePrintType));
            if (mode < BLUEPRINT_FIRST || mode > BLUEPRINT_LAST) {
                problem = "Customizations.mBluePrint.bluePrintType";
                return false;
            }
            const int32_t vinyls =
                ImageAt<int32_t>(image, b + offsetof(VehicleCustomizations, NumVinylLayers));
            const int32_t decals =
                ImageAt<int32_t>(image, b + offsetof(VehicleCustomizations, NumDecalLayers));
            if (vinyls < 0 || vinyls > VehicleCustomizations::kNumLayers || decals < 0 ||
                decals > VehicleCustomizations::kNumLayers) {
                problem = "Customizations.mBluePrint layer count";
                return false;
            }
            const uint32_t type =
                ImageAt<uint32_t>(image, base + offsetof(FECustomizationRecord, installedType) + bp * 4);
            const uint32_t num =
                ImageAt<uint32_t>(image, base + offsetof(FECustomizationRecord, installedKitNum) + bp * 4);
            // 32 is the limit because owned kits are bits of a 32-bit word.
            if (type > KIT_TYPE_WIDEBODY || num >= 32) {
                problem = "Customizations.mBodykitInfo";
                return false;
            }
        }
    }
    return true;
}

// ---- Driving cameras

POVTypes GetPOVTypeFromPlayerCamera(ePlayerSettingsCameras cam) {
    // The close setting has no case of its own: it and any unknown value give the close view.
    switch (cam) {
    case PSC_BUMPER:
        return POV_BUMPER;
    case PSC_HOOD:
        return POV_HOOD;
    case PSC_FAR:
        return POV_OUTSIDE_FAR;
    case PSC_DRIFT:
        return POV_OUTSIDE_DRIFT;
    default:
        return POV_OUTSIDE_CLOSE;
    }
}

ePlayerSettingsCameras GetPlayerCameraFromPOVType(POVTypes pov) {
    // Views that are not a player setting, such as pause or staging, come back as the far camera.
    switch (pov) {
    case POV_BUMPER:
        return PSC_BUMPER;
    case POV_HOOD:
        return PSC_HOOD;
    case POV_OUTSIDE_CLOSE:
        return PSC_CLOSE;
    case POV_OUTSIDE_DRIFT:
        return PSC_DRIFT;
    default:
        return PSC_FAR;
    }
}

namespace {

// The ecar collection of the first local player's car: the lower-case key of
// its car type's name, cached by the model's name hash; without a player the
// key found last.
Attrib::Key PlayerEcarKey() {
    static uint32_t lastModel = 0;
    static Attrib::Key lastKey = 0;
    IPlayer *player = FirstLocalPlayer();
    ISimable *simable = player ? player->GetSimable() : nullptr;
    IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return lastKey;
    const char *model = ModelName(vehicle->GetVehicleAttributes());
    const uint32_t hash = bStringHash(model);
    if (hash != lastModel) {
        lastModel = hash;
        // Cleared first, so a model without a car type gives 0 and not the key of the car before
        // it.
        lastKey = 0;
        if (const CarTypeInfo *info = GetCarTypeInfo(CarPartDB.GetCarType(hash))) {
            char lower[64];
            int n = 0;
            // Only A to Z are changed, and names are cut at 63 letters to leave room for the
            // ending zero.
            for (const char *c = info->CarTypeName; c && *c && n < 63; ++c)
                lower[n++] = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
            lower[n] = '\0';
            lastKey = Attrib::StringToKey(lower);
        }
    }
    return lastKey;
}

} // namespace

bool IsPlayerCameraSelectable(POVTypes pov) {
    Attrib::Gen::ecar ecar(static_cast<const Attrib::Collection *>(nullptr));
    // A car without an ecar collection of its own uses the class's default one.
    ecar.ChangeWithDefault(PlayerEcarKey());
    // Stays 0, meaning no split screen, if the value cannot be read.
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    Attrib::RefSpec ref;
    switch (pov) {
    case POV_BUMPER:
        ref = ecar.Camera_Bumper();
        break;
    case POV_HOOD:
        ref = split ? ecar.Camera_Bumper() : ecar.Camera_Hood();
        break;
    case POV_OUTSIDE_CLOSE:
        ref = ecar.Camera_Close();
        break;
    case POV_OUTSIDE_FAR:
        ref = ecar.Camera_Far();
        break;
    case POV_OUTSIDE_DRIFT:
        ref = ecar.Camera_Drift();
        break;
    case POV_OUTSIDE_STAGING:
        ref = split ? ecar.Camera_StagingSplit() : ecar.Camera_Staging();
        break;
    case POV_OUTSIDE_PAUSE:
        ref = ecar.Camera_Pause();
        break;
    case POV_OUTSIDE_SLOTCAR:
        ref = ecar.Camera_Slotcar();
        break;
    case POV_OUTSIDE_TUNING:
        ref = ecar.Camera_Tuning();
        break;
    // A view without a case leaves ref empty and so gets the default camera below.
    default:
        break;
    }
    // A view whose reference names no camera takes the default camera.
    const Attrib::Collection *found = ref.GetCollectionKey() ? ref.GetCollection() : nullptr;
    const Attrib::Gen::camera camera(
        found ? found : Attrib::FindCollectionWithDefault(Attrib::Gen::camera::ClassKey(), 0));
    // If even the default camera is missing, the view counts as selectable.
    bool selectable = camera.GetConstCollection() ? camera.IsSelectable() : true;
    // The drift view is offered only in events of type 3, and not when the event type cannot be
    // read.
    if (pov == POV_OUTSIDE_DRIFT) {
        int type = 0;
        selectable = selectable && gTheDALManager.GetInt(INT_EVENT_TYPE, type, -1, -1, -1) && type == 3;
    }
    // In split screen the hood view is refused, whatever its camera says.
    if (pov == POV_HOOD && split != 0)
        selectable = false;
    return selectable;
}
