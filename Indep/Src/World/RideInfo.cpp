/*
 * Builds and edits the configuration of one car. Init puts a ride into a known state and picks its
 * detail levels, then parts are written into a table that holds them by value. SetPart is the
 * checked way in: it refuses parts of another car type, keeps the matching damage slots in step
 * and marks the skins for rebuilding, while SetCarPart is the bare write beneath it. The kit and
 * stock methods look parts up in the attribute and part databases and feed them to SetPart. Each
 * ride also registers its own address in a shared table, which its destructor clears.
 */
#include "World/RideInfo.hpp"

#include <cstdio>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Misc/GameFlow.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRender.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RidePresets.hpp"
#include "World/VehicleCustomizations.hpp"

// Takes effect only together with ForceCarLOD: this must be nonzero and ForceCarLOD must differ
// from -1, which stands for no forced level.
int CarGuysForceLODS = 0;
int ForceCarLOD = -1;
// Init looks at this only when no level is being forced, and only for the two player usages.
int CarGuysSeeAllLODS = 0;

// Holds plain pointers and owns nothing. NumRideInfos counts live rides rather than used entries,
// so it can pass 64 when the table is full.
RideInfo *RideInfoTable[64] = {};
int NumRideInfos = 0;
int RideInfoRefusedParts = 0;

namespace {

constexpr uint32_t kKitNumberKey = 0x796C0CB0;
constexpr uint32_t kMorphTargetKey = 0x2850A03B;
constexpr uint32_t kTypeNameKey = 0xEBB03E66;

// Answers -1 for a null part, a part without attributes and a part with no part_type, so callers
// can compare the result with a PartType value without checking first.
int32_t PartTypeOf(const DBCarPart *part) {
    const Attrib::Collection *c = part ? part->partAttributes.get() : nullptr;
    if (!c)
        return -1;
    const Attrib::Instance instance(c, 0);
    const void *v = instance.GetAttributePointer(Attrib::StringToKey("part_type"), 0);
    int32_t type = -1;
    if (v)
        std::memcpy(&type, v, sizeof(type));
    return type;
}

// The part group a universal or paint part belongs to; null when unset.
const char *PartIdOf(const DBCarPart *part) {
    const Attrib::Collection *c = part ? part->partAttributes.get() : nullptr;
    if (!c)
        return nullptr;
    const Attrib::Instance instance(c, 0);
    const void *v = instance.GetAttributePointer(Attrib::StringToKey("part_id"), 0);
    if (!v)
        return nullptr;
    bPtr32<const char> text;
    std::memcpy(&text, v, sizeof(text));
    const char *s = text.get();
    // An empty string counts as unset too, so callers need only test for null.
    return s && *s ? s : nullptr;
}

// A null part and a missing attribute both read as 0. SetPart takes a value above 0 to mean that
// the part brings its own damage parts.
int8_t Morphs(const DBCarPart *part) {
    return part ? static_cast<int8_t>(part->GetAppliedAttributeIParam(kMorphTargetKey, 0)) : 0;
}

// Null reads as kit 0, so an empty slot and a kit 0 part look alike to IsPartValidForSlot.
int KitNumber(const DBCarPart *part) {
    return part ? part->GetAppliedAttributeIParam(kKitNumberKey, 0) : 0;
}

// Never null, so the result can go straight into a %s format.
const char *CarTypeNameOf(CarType type) {
    const char *name = GetCarTypeName(type);
    return name ? name : "";
}

} // namespace

// The first Init finds Initialized at its member default of 0, which is what makes it register the
// ride.
RideInfo::RideInfo() {
    Init(-1, CarRenderUsage_Player, 0, 0, 0, nullptr);
}

// Delegating first means the ride is already registered when the second Init runs, so that call
// only resets it for the real car type and does not count it twice.
RideInfo::RideInfo(int carType, int, int has_dash, int can_be_vertex_damaged, IAttachmentSystem *attachments)
    : RideInfo() {
    Init(carType, CarRenderUsage_Player, has_dash, can_be_vertex_damaged, 0, attachments);
}

// Init is not run here. Members start from their in-class defaults, and Copy registers the ride
// because Initialized is still 0.
RideInfo::RideInfo(const RideInfo &other, bool copyAll) {
    Copy(other, copyAll);
}

// The entry must go, or the table would keep a pointer to a dead ride. A ride that found no free
// entry matches nothing here, but the count still drops because Register had raised it.
RideInfo::~RideInfo() {
    if (!Initialized)
        return;
    if (RideInfoTable[0] == this) {
        RideInfoTable[0] = nullptr;
    } else {
        for (int i = 1; i < 64; ++i)
            if (RideInfoTable[i] == this) {
                RideInfoTable[i] = nullptr;
                break;
            }
    }
    --NumRideInfos;
}

// Takes the lowest free entry, reusing gaps left by destroyed rides: with 0 and 2 in use, the next
// ride goes to 1. When all 64 are taken the ride is counted but not listed.
void RideInfo::Register() {
    ++NumRideInfos;
    if (!RideInfoTable[0]) {
        RideInfoTable[0] = this;
        return;
    }
    for (int i = 1; i < 64; ++i)
        if (!RideInfoTable[i]) {
            RideInfoTable[i] = this;
            return;
        }
}

// All-zero bytes are the same empty state SetCarPart writes, since GetPart tests isValid.
void RideInfo::ClearParts() {
    std::memset(static_cast<void *>(mPartsTable), 0, sizeof(mPartsTable));
}

// Can be called again on a live ride. The detail levels are settled by a chain of overrides in
// which the later step wins: usage, traffic type, two-player mode, cop type, then the NISCar
// usage.
void RideInfo::Init(int carType, CarRenderUsage usage, int, int, int force_low_rez,
                    IAttachmentSystem *attachments) {
    EmptyTuning();
    // Runs once per ride. Later calls skip it, so the ride is not registered twice and these flags
    // are not cleared again.
    if (!Initialized) {
        Initialized = 1;
        Register();
        for (int32_t &v : mCustomPaintValid)
            v = 0;
        loadedFE = 0;
    }
    mAttachmentSystem = attachments;
    mNeedCreateSkins = 1;
    Type = static_cast<CarType>(carType);
    InstanceIndex = 0;
    mCompositeSkinHash = 0;
    mCompositeWheelHash[0] = mCompositeWheelHash[1] = 0;
    ForceLowRez = static_cast<int8_t>(force_low_rez);
    mMyCarLoaderHandle = 0;
    mMyCarRenderUsage = usage;
    mSpecialLODBehavior = 0;
    const CarTypeInfo *info = GetCarTypeInfo(Type);
    bluePrintType = BLUEPRINT_GRIP;

    if (usage == CarRenderUsage_Player || usage == CarRenderUsage_RemotePlayer) {
        // Level A is the lowest number, 0, and E the highest, 4. Here each minimum and maximum
        // collapses to the one forced level, though the overrides further down still apply.
        if (CarGuysForceLODS && ForceCarLOD != -1) {
            const CARPART_LOD l = static_cast<CARPART_LOD>(ForceCarLOD);
            mMinLodLevel = mMaxLodLevel = mMinFELodLevel = mMaxFELodLevel = mMinInteriorLodLevel =
                mMaxInteriorLodLevel = l;
        } else if (CarGuysSeeAllLODS) {
            // Behaviour 1 makes GetSpecialLODRangeForCarSlot answer A to B for the base, driver,
            // seat and interior slots.
            mSpecialLODBehavior = 1;
            mMinLodLevel = mMinFELodLevel = CARPART_LOD_A;
            mMaxLodLevel = mMaxFELodLevel = CARPART_LOD_D;
            mMinInteriorLodLevel = CARPART_LOD_D;
            mMaxInteriorLodLevel = CARPART_LOD_A;
        } else {
            mMinLodLevel = mMaxLodLevel = mMinFELodLevel = mMaxFELodLevel = mMinInteriorLodLevel =
                mMaxInteriorLodLevel = CARPART_LOD_A;
        }
    } else {
        // The interior levels are not set on this path: after a first Init they hold their default
        // of A, after a later one whatever they held before.
        mMinLodLevel = mMinFELodLevel = CARPART_LOD_B;
        mMaxLodLevel = mMaxFELodLevel = CARPART_LOD_D;
    }
    // Replaces whatever the usage chose: a non-player traffic car goes from B-D to C-E.
    if (Type != 0 && info && info->UsageType == CAR_USAGE_TYPE_TRAFFIC) {
        mMinLodLevel = mMinFELodLevel = CARPART_LOD_C;
        mMaxLodLevel = mMaxFELodLevel = CARPART_LOD_E;
    }
    // Only the in-game pair is pinned to B; the front-end pair keeps its range.
    if (TheCarLoader.IsTwoPlayer())
        mMinLodLevel = mMaxLodLevel = CARPART_LOD_B;
    mMaxSeatLodLevel = CARPART_LOD_C;
    mMaxLicenseLodLevel = CARPART_LOD_D;
    mMinTrafficDiffuseLodLevel = CARPART_LOD_D;
    mMinShadowLodLevel = CARPART_LOD_C;
    mMaxShadowLodLevel = CARPART_LOD_D;
    mMaxExhaustLodLevel = mMaxTireLodLevel = mMaxBrakeLodLevel = mMaxSpoilerLodLevel = mMaxRoofScoopLodLevel =
        CARPART_LOD_D;
    mMinReflectionLodLevel = CARPART_LOD_D;
    // Raises the maximums alone. A cop car in two-player mode therefore ends with B as its minimum
    // and D as its maximum.
    if (info && info->UsageType == CAR_USAGE_TYPE_COP)
        mMaxInteriorLodLevel = mMaxLodLevel = mMaxFELodLevel = CARPART_LOD_D;
    // Coming last, this beats the type and two-player choices above.
    if (usage == carRenderUsage_NISCar)
        mMinLodLevel = mMaxLodLevel = mMaxTireLodLevel = CARPART_LOD_A;

    ClearParts();
    for (int8_t &e : mPartsEnabled)
        e = 1;
    // Must be cleared before SetPart is called below, because that call reaches
    // UpdatePartsEnabled, which reads through this pointer.
    PreviewPart = nullptr;
    mRideHeight = 0.5f;
    if (info)
        if (const PresetSkin *skin = FindFEPresetSkin(info->CarTypeNameHash))
            FillWithPreset(skin);

    std::memset(static_cast<void *>(mVinylLayers), 0, sizeof(mVinylLayers));
    std::memset(static_cast<void *>(mDecalLayers), 0, sizeof(mDecalLayers));
    mVinylMirrorBits = 0;
    mDecalMirrorBits = 0;
    mNumVinylLayers = mNumDecalLayers = 0;
    mVinylEditLayer = mDecalEditLayer = 0;
    mEditingVinyl = mEditingDecal = 0;
    mFastVinyl = 0;

    // If the lookup gives null, SetPart leaves the paint slot empty.
    DBCarPart *paint = CarPartDB.GetCarPart("paint hack", static_cast<int>(Type), CARSLOTID_BODY_PAINT,
                                            bStringHash("GLOSS_L1_COLOR01"), nullptr, -1);
    SetPart(CARSLOTID_BODY_PAINT, paint, true);
    EmptyTuning();
}

// The tuning is emptied before the checks, so it is cleared even when the preset or its vehicle
// has no collection and the rest of the ride is left alone.
void RideInfo::Init(const Attrib::Gen::presetride &preset, CarRenderUsage usage, int a, int b,
                    int force_low_rez, IAttachmentSystem *attachments) {
    EmptyTuning();
    if (!preset.GetConstCollection())
        return;
    const Attrib::Gen::pvehicle vehicle(preset.CarType());
    if (!vehicle.GetConstCollection())
        return;
    // The car type is the model name's hash as the vehicle code makes it
    // (the sample disc's model names are in lower case).
    const char *model = vehicle.MODEL().GetString();
    Init(static_cast<int>(bStringHash(model ? model : "")), usage, a, b, force_low_rez, attachments);
    // Has to follow the Init call, which resets the blueprint to BLUEPRINT_GRIP.
    bluePrintType = static_cast<BluePrintType>(preset.BluePrint());
    // The preset is read over the defaults and written to the ride only after Init, which would
    // otherwise wipe the parts and layers again.
    VehicleCustomizations customizations;
    customizations.Default();
    customizations.ReadFrom(preset);
    customizations.WriteTo(this);
    debugAutosculpt.Reset();
    // Reads the finished ride, so it must come after WriteTo.
    debugAutosculpt.ReadFrom(this);
}

// Copies field by field and leaves the table entry alone, since that entry is this ride's own
// address. mNeedCreateSkins and partLightMaterials are not assigned here.
void RideInfo::Copy(const RideInfo &src, bool copyAll) {
    if (!Initialized)
        Register();
    Type = src.Type;
    InstanceIndex = src.InstanceIndex;
    Initialized = src.Initialized;
    ForceLowRez = src.ForceLowRez;
    loadedFE = src.loadedFE;
    mMinLodLevel = src.mMinLodLevel;
    mMaxLodLevel = src.mMaxLodLevel;
    mMinFELodLevel = src.mMinFELodLevel;
    mMaxFELodLevel = src.mMaxFELodLevel;
    mMaxLicenseLodLevel = src.mMaxLicenseLodLevel;
    mMinTrafficDiffuseLodLevel = src.mMinTrafficDiffuseLodLevel;
    mMinShadowLodLevel = src.mMinShadowLodLevel;
    mMaxShadowLodLevel = src.mMaxShadowLodLevel;
    mMaxExhaustLodLevel = src.mMaxExhaustLodLevel;
    mMaxTireLodLevel = src.mMaxTireLodLevel;
    mMaxBrakeLodLevel = src.mMaxBrakeLodLevel;
    mMaxSpoilerLodLevel = src.mMaxSpoilerLodLevel;
    mMaxRoofScoopLodLevel = src.mMaxRoofScoopLodLevel;
    mMaxSeatLodLevel = src.mMaxSeatLodLevel;
    mMinReflectionLodLevel = src.mMinReflectionLodLevel;
    mMaxInteriorLodLevel = src.mMaxInteriorLodLevel;
    mMinInteriorLodLevel = src.mMinInteriorLodLevel;
    mCompositeSkinHash = src.mCompositeSkinHash;
    mCompositeWheelHash[0] = src.mCompositeWheelHash[0];
    mCompositeWheelHash[1] = src.mCompositeWheelHash[1];
    // Uses the bare write, not SetPart: the source's damage slots are copied like any other, so
    // nothing needs to be checked or looked up again. An empty source slot comes back as null and
    // empties the slot here.
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
        SetCarPart(slot, src.GetPart(slot));
    std::memcpy(mPartsEnabled, src.mPartsEnabled, sizeof(mPartsEnabled));
    // Only the pointer is copied, so both rides then refer to the same preview part. The
    // attachment system below is shared in the same way.
    PreviewPart = src.PreviewPart;
    autosculptLoad = src.autosculptLoad;
    mMyCarLoaderHandle = src.mMyCarLoaderHandle;
    mMyCarRenderUsage = src.mMyCarRenderUsage;
    mSpecialLODBehavior = src.mSpecialLODBehavior;
    mRideHeight = src.mRideHeight;
    std::memcpy(static_cast<void *>(mVinylLayers), src.mVinylLayers, sizeof(mVinylLayers));
    std::memcpy(static_cast<void *>(mDecalLayers), src.mDecalLayers, sizeof(mDecalLayers));
    mVinylMirrorBits = src.mVinylMirrorBits;
    mDecalMirrorBits = src.mDecalMirrorBits;
    mNumVinylLayers = src.mNumVinylLayers;
    mNumDecalLayers = src.mNumDecalLayers;
    mVinylEditLayer = src.mVinylEditLayer;
    mDecalEditLayer = src.mDecalEditLayer;
    mEditingVinyl = src.mEditingVinyl;
    mEditingDecal = src.mEditingDecal;
    mFastVinyl = src.mFastVinyl;
    mAutoSculpt.mIsInitialized = src.mAutoSculpt.mIsInitialized;
    for (int r = 0; r < AutoSculpt::kNumRegions; ++r)
        mAutoSculpt.mRegionList[r] = src.mAutoSculpt.mRegionList[r];
    mAttachmentSystem = src.mAttachmentSystem;
    kitTypeInstalled = src.kitTypeInstalled;
    kitNumInstalled = src.kitNumInstalled;
    std::memcpy(static_cast<void *>(PhysicsTuning), src.PhysicsTuning, sizeof(PhysicsTuning));
    // Without copyAll this ride keeps the custom paints it already had.
    if (copyAll)
        for (int n = 0; n < MAX_CUSTOM_PAINT_SLOTS; ++n) {
            // Starts as null so that a slot for which nothing is handed back is passed on as
            // having no paint.
            const CarPaintPart *paint = nullptr;
            src.GetCustomPaintInfo(static_cast<uint8_t>(n), &paint);
            SetCustomPaintInfo(static_cast<uint8_t>(n), paint);
        }
    bluePrintType = src.bluePrintType;
}

DBCarPart *RideInfo::GetPart(int slot) const {
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return nullptr;
    // The result points into this ride's own table: rewriting the slot changes what the caller
    // sees, and the pointer dies with the ride.
    const DBCarPart &part = mPartsTable[slot];
    return part.isValid ? const_cast<DBCarPart *>(&part) : nullptr;
}

void RideInfo::SetCarPart(int slot, const DBCarPart *part) {
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return;
    DBCarPart &to = mPartsTable[slot];
    if (!part || !part->isValid) {
        std::memset(&to, 0, sizeof(to));
        return;
    }
    to = *part;
    // Turns any nonzero flag from the source into exactly 1.
    to.isValid = 1;
}

bool RideInfo::IsPartUniversal(const DBCarPart *part) {
    return part && part->isValid && PartTypeOf(part) == PartType_Universal;
}

// Works in order: check the car type, reject slots that may not be set here, update the damage
// slots that depend on this one, then store the part. A null part empties the slot.
void RideInfo::SetPart(int slot, DBCarPart *part, bool update_enabled) {
    if (part && part->partAttributes.get() && part->isValid) {
        const int32_t type = PartTypeOf(part);
        // A universal or paint part with a part_id belongs to a group and not to a car, so it is
        // treated as matching. Without a part_id it is checked by car type like the rest.
        const bool ownGroup = (type == PartType_Universal || type == PartType_Paint) && PartIdOf(part);
        const CarTypeInfo *mine = GetCarTypeInfo(Type);
        const CarTypeInfo *its = ownGroup ? mine : GetCarTypeInfoFromHash(part->GetCarTypeNameHash());
        // Refuses only when both types are known and differ. The part becomes null and the method
        // goes on, so a refused part empties the slot instead of leaving the old one in place.
        if (mine && its && mine != its) {
            ++RideInfoRefusedParts;
            part = nullptr;
        }
    }
    // Slots in this range cannot be changed through SetPart, not even to empty them; SetCarPart
    // still can.
    if (slot >= CARSLOTID_DAMAGE_WIDEBODY_DOOR_REAR_LEFT && slot <= CARSLOTID_DAMAGE_WINDOW_FRONT)
        return;
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return;
    const char *typeName = CarTypeNameOf(Type);
    // The damage part of a name for a damage slot, under a kit prefix.
    auto damage = [&](int damageSlot, const char *name, uint32_t prefixHash) {
        // The name's hash is seeded with the prefix hash. The result is stored with SetCarPart, so
        // no second round of SetPart begins, and a failed lookup empties the damage slot.
        DBCarPart *found = CarPartDB.GetCarPart("DAMAGE0", static_cast<int>(Type), damageSlot,
                                                bStringHash(name, prefixHash), nullptr, -1);
        SetCarPart(damageSlot, found);
    };
    // For kit 3 the format "%s_KIT%02d_" gives the car type name followed by "_KIT03_". A null
    // part counts as kit 0.
    auto prefix = [&](const DBCarPart *p, const char *format) {
        char text[64];
        std::snprintf(text, sizeof(text), format, typeName, KitNumber(p));
        return bStringHash(text);
    };
    static const int kCorners[4] = {CARSLOTID_DAMAGE0_FRONTLEFT, CARSLOTID_DAMAGE0_FRONTRIGHT,
                                    CARSLOTID_DAMAGE0_REARLEFT, CARSLOTID_DAMAGE0_REARRIGHT};
    static const char *const kCornerNames[4] = {"DAMAGE0_FRONTLEFT", "DAMAGE0_FRONTRIGHT", "DAMAGE0_REARLEFT",
                                                "DAMAGE0_REARRIGHT"};
    switch (slot) {
    case CARSLOTID_BUMPER_FRONT:
        // A bumper with a morph target supplies its own damage part. Otherwise the damage slot is
        // left as it stands, and the body case is the one that fills it.
        if (Morphs(part) > 0)
            damage(CARSLOTID_DAMAGE0_FRONT, "DAMAGE0_FRONT", prefix(part, "%s_KIT%02d_"));
        break;
    case CARSLOTID_BUMPER_REAR:
        if (Morphs(part) > 0)
            damage(CARSLOTID_DAMAGE0_REAR, "DAMAGE0_REAR", prefix(part, "%s_KIT%02d_"));
        break;
    case CARSLOTID_SKIRT_LEFT:
    case CARSLOTID_SKIRT_RIGHT:
        // Either skirt alone sets all four corners, as the corner parts are named by kit and not
        // by side.
        if (Morphs(part) > 0) {
            const uint32_t p = prefix(part, "%s_KIT%02d_");
            for (int i = 0; i < 4; ++i)
                damage(kCorners[i], kCornerNames[i], p);
        }
        break;
    case CARSLOTID_BODY: {
        // These are read from the table, so the body fills only the damage slots that no installed
        // morphing bumper or skirt claims. The left skirt stands for both sides.
        const DBCarPart *front = GetPart(CARSLOTID_BUMPER_FRONT);
        const DBCarPart *rear = GetPart(CARSLOTID_BUMPER_REAR);
        const DBCarPart *skirt = GetPart(CARSLOTID_SKIRT_LEFT);
        if (part) {
            // The body's kit picks the name form: kit 0 gives "_KIT00_", kit 2 gives "_KITW02_".
            const uint32_t p = prefix(part, KitNumber(part) > 0 ? "%s_KITW%02d_" : "%s_KIT%02d_");
            if (Morphs(front) <= 0)
                damage(CARSLOTID_DAMAGE0_FRONT, "DAMAGE0_FRONT", p);
            if (Morphs(rear) <= 0)
                damage(CARSLOTID_DAMAGE0_REAR, "DAMAGE0_REAR", p);
            if (Morphs(skirt) <= 0)
                for (int i = 0; i < 4; ++i)
                    damage(kCorners[i], kCornerNames[i], p);
        } else {
            // Taking the body away clears just the damage parts it was responsible for; those of a
            // morphing bumper or skirt stay.
            if (Morphs(front) <= 0)
                SetCarPart(CARSLOTID_DAMAGE0_FRONT, nullptr);
            if (Morphs(rear) <= 0)
                SetCarPart(CARSLOTID_DAMAGE0_REAR, nullptr);
            if (Morphs(skirt) <= 0)
                for (int corner : kCorners)
                    SetCarPart(corner, nullptr);
        }
        break;
    }
    default:
        break;
    }
    SetCarPart(slot, part);
    if (update_enabled)
        UpdatePartsEnabled();
    mNeedCreateSkins = 1;
}

// The result depends on PreviewPart alone, not on the installed parts. SetPreviewPart does not
// call this, so a changed preview shows only after the next call.
void RideInfo::UpdatePartsEnabled() {
    for (int8_t &e : mPartsEnabled)
        e = 1;
    const DBCarPart *p = PreviewPart;
    if (!p)
        return;
    const int id = p->GetPartID();
    // Previewing a brake, or a paint whose type name is CALIPER, switches off the front wheel
    // slot; everything else stays enabled.
    if (id == CARPARTID_BRAKE ||
        (id == CARPARTID_PAINT && p->GetAppliedAttributeUParam(kTypeNameKey, 0) == bStringHash("CALIPER")))
        mPartsEnabled[CARSLOTID_WHEEL_FRONT] = 0;
}

int8_t RideInfo::IsPartEnabled(int slot) const {
    return slot >= 0 && slot < CARSLOTID_NUM ? mPartsEnabled[slot] : 0;
}

// Judges only the slots from DAMAGE0_FRONT to DAMAGE0_REARRIGHT and accepts any part elsewhere.
// Front and rear are compared with their bumper, the corners with the body.
uint8_t RideInfo::IsPartValidForSlot(int slot, DBCarPart *part) {
    if (slot < CARSLOTID_DAMAGE0_FRONT || slot > CARSLOTID_DAMAGE0_REARRIGHT)
        return 1;
    const DBCarPart *installed;
    if (slot == CARSLOTID_DAMAGE0_FRONT || slot == CARSLOTID_DAMAGE0_REAR) {
        // This shortcut covers the front and rear slots only; the corners are compared even when
        // loadedFE is set.
        if (loadedFE)
            return 1;
        installed = GetPart(slot == CARSLOTID_DAMAGE0_FRONT ? CARSLOTID_BUMPER_FRONT : CARSLOTID_BUMPER_REAR);
    } else {
        installed = GetPart(CARSLOTID_BODY);
    }
    // Both values must agree: a kit 3 part against a kit 2 body gives 0. Null reads as 0 for both,
    // so no part against an empty slot gives 1.
    return KitNumber(part) == KitNumber(installed) && Morphs(part) == Morphs(installed) ? 1 : 0;
}

// Returns 1 when it has written a range. On 0 the two outputs are untouched and the caller must
// have its own values ready.
int RideInfo::GetSpecialLODRangeForCarSlot(int slot, CARPART_LOD *special_minimum,
                                           CARPART_LOD *special_maximum, bool in_front_end, int, bool) {
    // Answers with the levels stored by Init, not with ForceCarLOD itself, so a ride set up before
    // the switch was turned on still gives its earlier range.
    if (CarGuysForceLODS && ForceCarLOD != -1) {
        *special_minimum = mMinLodLevel;
        *special_maximum = mMaxLodLevel;
        return 1;
    }
    if ((slot >= CARSLOTID_DAMAGE0_FRONT && slot <= CARSLOTID_DAMAGE0_REARRIGHT) ||
        slot == CARSLOTID_SPOILER) {
        *special_minimum = *special_maximum = CARPART_LOD_A;
        return 1;
    }
    if (slot == CARSLOTID_BASE || slot == CARSLOTID_DRIVER || slot == CARSLOTID_SEAT_LEFT ||
        slot == CARSLOTID_SEAT_RIGHT || slot == CARSLOTID_INTERIOR) {
        if (mSpecialLODBehavior == 2) {
            *special_minimum = *special_maximum = CARPART_LOD_A;
        } else if (mSpecialLODBehavior == 1 || in_front_end) {
            *special_minimum = CARPART_LOD_A;
            *special_maximum = CARPART_LOD_B;
        } else {
            *special_minimum = *special_maximum = CARPART_LOD_B;
        }
        return 1;
    }
    return 0;
}

// An unknown type, or one that is not skinnable, stores 0, which stands for the car's own skin.
void RideInfo::SetCompositeSkinNameHash(uint32_t hash) {
    const CarTypeInfo *info = GetCarTypeInfo(Type);
    mCompositeSkinHash = info && info->Skinnable ? hash : 0;
}

// Index 0 is the front wheel and 1 the rear: n = 2 hashes "DUMMY_WHEEL_FRONT2" and
// "DUMMY_WHEEL_REAR2".
void RideInfo::SetCompositeNameHash(int n, bool) {
    char name[64];
    std::snprintf(name, sizeof(name), "DUMMY_WHEEL_FRONT%d", n);
    mCompositeWheelHash[0] = bStringHash(name);
    std::snprintf(name, sizeof(name), "DUMMY_WHEEL_REAR%d", n);
    mCompositeWheelHash[1] = bStringHash(name);
}

void RideInfo::EmptyTuning() {
    for (Refactor::Physics::Upgrades::Tuning &t : PhysicsTuning)
        t = Refactor::Physics::Upgrades::Tuning{};
}

// An index outside 0 to 31 is ignored; the position is stored as given, without clamping.
void RideInfo::SetTuning(int i, float position) {
    if (i >= 0 && i < kNumTuning)
        PhysicsTuning[i].position = position;
}

namespace {

// Type 0 counts as no car. The collection key is made from the lower-case form of the type name.
const Attrib::Collection *CarCollectionOf(int type) {
    const char *name = type ? GetCarTypeName(static_cast<CarType>(type)) : nullptr;
    return name && *name
               ? Attrib::FindCollection(Attrib::StringToKey("car"), Attrib::StringToLowerCaseKey(name))
               : nullptr;
}

// Null in gives null out, so lookups can be nested and the result tested once at the end.
const Attrib::Collection *Reference(const Attrib::Collection *c, const char *field, uint32_t index = 0) {
    if (!c)
        return nullptr;
    const Attrib::Instance instance(c, 0);
    const void *v = instance.GetAttributePointer(Attrib::StringToKey(field), index);
    return v ? static_cast<const Attrib::RefSpec *>(v)->GetCollection() : nullptr;
}

// Elements of an attribute: its array length, 1 for a single value, 0 when absent.
uint32_t Elements(const Attrib::Collection *c, Attrib::Key key) {
    return c ? Attrib::Instance(c, 0).Get(key).GetLength() : 0u;
}

bool HasName(int type) {
    const char *name = GetCarTypeName(static_cast<CarType>(type));
    return name && *name;
}

} // namespace

// Maps a kit number to the number used in its art. -1 means there is no mapping: type 0, no art
// collection, or a number past the array, such as 4 in an array of four.
int RideInfo::GetArtIndexForKit(KIT_TYPE kitType, unsigned int kitNum) const {
    if (Type == 0)
        return -1;
    if (!HasName(Type))
        return 0;
    const Attrib::Collection *art = Reference(CarCollectionOf(Type), "art");
    if (!art)
        return -1;
    const char *field = kitType == KIT_TYPE_AUTOSCULPT ? "autosculpt_art_to_kit"
                        : kitType == KIT_TYPE_WIDEBODY ? "widebody_art_to_kit"
                                                       : nullptr;
    // Base and stock kits have no mapping array and use art index 0.
    if (!field)
        return 0;
    const Attrib::Key key = Attrib::StringToKey(field);
    if (kitNum >= Elements(art, key))
        return -1;
    const void *v = art->GetData(key, kitNum);
    // Entries are signed bytes, so the array itself can also hold -1.
    return v ? *static_cast<const int8_t *>(v) : -1;
}

const Attrib::Collection *RideInfo::GetKitCollection(int type, KIT_TYPE kitType, unsigned int kitNum) {
    static const char *const kKits[] = {"base_kit", "stock_kit", "autosculpt_kit", "widebody_kit"};
    // The cast to unsigned also turns away negative values. The name list is indexed by KIT_TYPE,
    // so its order must follow that enum.
    if (static_cast<uint32_t>(kitType) >= 4)
        return nullptr;
    return Reference(Reference(CarCollectionOf(type), "kits"), kKits[kitType], kitNum);
}

// Returns false when the type has no name or the kit has no entries, and leaves the recorded kit
// unchanged then. Single entries that cannot be resolved are skipped and do not make it fail.
bool RideInfo::CreateRideForKit(KIT_TYPE kitType, unsigned int kitNum, bool retainUniversalParts) {
    static const char *const kKits[] = {"base_kit", "stock_kit", "autosculpt_kit", "widebody_kit"};
    if (Type == 0 || !HasName(Type) || static_cast<uint32_t>(kitType) >= 4)
        return false;
    const Attrib::Collection *kits = Reference(CarCollectionOf(Type), "kits");
    if (!kits)
        return false;
    // A base kit starts from emptied slots, except the damage range SetPart turns away. This
    // happens before the kit is looked up, so a base kit without entries returns false with the
    // parts already gone.
    if (kitType == KIT_TYPE_BASE)
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot)
            SetPart(slot, nullptr, true);
    const Attrib::Collection *kit = Reference(kits, kKits[kitType], kitNum);
    const Attrib::Key partKey = Attrib::StringToLowerCaseKey("part");
    const uint32_t entries = Elements(kit, partKey);
    if (!kit || entries == 0)
        return false;
    const int artIndex = GetArtIndexForKit(kitType, kitNum);
    for (uint32_t i = 0; i < entries; ++i) {
        const auto *e = static_cast<const CCarKitSlotEntry *>(kit->GetData(partKey, i));
        const Attrib::Collection *coll = e ? e->part.GetCollection() : nullptr;
        if (!coll)
            continue;
        const int slot = GetCarSlotIDFromName(e->slotName.get() ? e->slotName.get() : "");
        // A local is enough here because SetPart copies the part into the table.
        DBCarPart out{};
        if (!CarPartDB.GetCarPart(out, "Kit Installed Part", Type, coll->GetKey(), artIndex, slot))
            continue;
        if (slot < 0 || slot >= CARSLOTID_NUM)
            continue;
        // Stores the art index, not the kitNum argument; SetWindTunnelParts later prints this
        // number into part names.
        out.kitNum = static_cast<uint16_t>(artIndex);
        // With retainUniversalParts, a universal part already in the slot wins over the kit's
        // part. The exhaust under a stock kit is the exception and is always replaced.
        const bool keep = retainUniversalParts && IsPartUniversal(GetPart(slot)) &&
                          !(slot == CARSLOTID_EXHAUST && kitType == KIT_TYPE_STOCK);
        if (!keep)
            SetPart(slot, &out, true);
    }
    kitTypeInstalled = kitType;
    kitNumInstalled = kitNum;
    return true;
}

void RideInfo::SetWindTunnelParts() {
    if (TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING)
        return;
    const int region = AutoSculpt::mHighlightRegion;
    // The region indexes mRegionSlotList next, so it has to be in range first.
    if (region < 0 || region >= AutoSculpt::kNumRegions)
        return;
    const DBCarPart *part = GetPart(AutoSculpt::mRegionSlotList[region]);
    const Attrib::Collection *coll = part ? part->partAttributes.get() : nullptr;
    if (!coll)
        return;
    const char *prefix = GetCarTypeName(static_cast<CarType>(Type));
    int searchType = static_cast<int>(Type);
    // A universal part is named and searched for under its part_id instead of the car type.
    // Without a part_id the prefix is null and the method stops below.
    if (IsPartUniversal(part)) {
        prefix = PartIdOf(part);
        searchType = prefix ? static_cast<int>(bStringHash(prefix)) : 0;
    }
    const Attrib::Collection *art = Reference(coll, "art");
    const Attrib::Instance parts(coll, 0);
    const void *nameValue = parts.GetAttributePointer(Attrib::StringToKey("name"), 0);
    if (!prefix || !art || !nameValue)
        return;
    bPtr32<const char> name;
    std::memcpy(&name, nameValue, sizeof(name));
    if (!name.get())
        return;
    const void *zones =
        Attrib::Instance(art, 0).GetAttributePointer(Attrib::StringToKey("num_morph_zones"), 0);
    if (!zones || *static_cast<const uint8_t *>(zones) == 0)
        return;
    // Types count from 1 and slots from 0, so TYPE1 goes to index 0. With kitNum 2 the name reads
    // prefix, "_KIT02_", part name, "_WINDTUNNEL_TYPE1". A type that is not found leaves its slot
    // as it was.
    for (int t = 1; t <= 10; ++t) {
        char text[128];
        std::snprintf(text, sizeof(text), "%s_KIT%02d_%s_WINDTUNNEL_TYPE%d", prefix, part->kitNum, name.get(),
                      t);
        const CAR_SLOT_ID slot = GetRenderWindTunnelSlotID(t - 1);
        if (DBCarPart *wind =
                CarPartDB.GetCarPart("windPartType", searchType, slot, bStringHash(text), nullptr, -1))
            SetPart(slot, wind, true);
    }
}

// The order matters: the base kit empties the slots, so the stock kit and the body paint must come
// after it or they would be lost.
void RideInfo::SetStockParts() {
    CreateRideForKit(KIT_TYPE_BASE, 0, false);
    CreateRideForKit(KIT_TYPE_STOCK, 0, false);
    if (const CarTypeInfo *info = GetCarTypeInfo(Type))
        if (DBCarPart *paint = CarPartDB.GetCarPart("BODY_PAINT", Type, CARSLOTID_BODY_PAINT,
                                                    info->DefaultBasePaint, nullptr, -1))
            SetPart(CARSLOTID_BODY_PAINT, paint, true);
    SetStockPaint();
    // Dropping the old layers first makes the stock vinyl the only layer, at index 0.
    DeleteAllVinylLayers();
    DeleteAllDecalLayers();
    if (HasName(Type)) {
        const uint32_t hash = bStringHash(GetCarTypeName(static_cast<CarType>(Type)), bStringHash("ST_"));
        if (DBCarPart *vinyl =
                CarPartDB.GetCarPart("STOCK_VINYL", Type, CARSLOTID_VECTORVINYL, hash, nullptr, -1)) {
            // The layer must exist before its part is set, since setters ignore an index past the
            // layer count.
            InsertVinylLayer(0);
            SetVinylPart(0, vinyl);
        }
    }
}
