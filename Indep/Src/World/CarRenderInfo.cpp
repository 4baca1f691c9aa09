/*
 * Builds and maintains the drawable side of one configured car: a grid of part models by slot and
 * level of detail, plus the box, wheel corrections and marker pointers derived from them. The
 * models come from one pool shared by the cars and created on first use; each grid cell owns its
 * model and hands it back when replaced or destroyed. Construction fixes the level range and kit
 * first, then loads parts, then derives what depends on loaded models. UpdateCarParts rebuilds
 * everything after a change of parts, while Refresh reloads models and moves the stored marker
 * pointers after data has shifted in memory.
 */
#include "World/CarRenderInfo.hpp"

#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/DefragFixer.hpp"
#include "Render/LightMaterial.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPart.hpp"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Null until InitCarRender runs. NewCarPartModel creates it on demand, so code that only frees or
// counts can meet it unset.
SlotPool *gCarPartModelPool = nullptr;

constexpr bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                                bVector4(0, 0, 0, 1)};

// Read afresh on each call. The constructor picks the level range with it, and RefreshParts asks
// again for the special ranges but does not recompute mMinLodLevel or mMaxLodLevel.
bool InFrontEnd() {
    return TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND;
}

// The slots whose most detailed model makes up the body's box.
constexpr CAR_SLOT_ID kBoxSlots[] = {
    CARSLOTID_BASE,
    CARSLOTID_BODY,
    CARSLOTID_DAMAGE_BODY,
    CARSLOTID_DAMAGE_BUMPER_FRONT,
    CARSLOTID_DAMAGE_BUMPER_REAR,
    CARSLOTID_DAMAGE_FENDER_FRONT_LEFT,
    CARSLOTID_DAMAGE_FENDER_FRONT_RIGHT,
    CARSLOTID_DAMAGE_HOOD,
    CARSLOTID_DAMAGE_TRUNK,
    CARSLOTID_HOOD,
    CARSLOTID_ROOF,
    CARSLOTID_ROOFSCOOP,
    CARSLOTID_SIDE_MIRROR_LEFT,
    CARSLOTID_SIDE_MIRROR_RIGHT,
    CARSLOTID_SPOILER,
    CARSLOTID_TRUNK,
};

bool IsBoxSlot(int slot) {
    for (CAR_SLOT_ID s : kBoxSlots)
        if (s == slot)
            return true;
    return false;
}

// The index may lie past the end of an attribute array, so callers test the result for null and
// use a default.
const void *Attr(const Attrib::Gen::ecar &a, uint32_t key, unsigned int index) {
    return a.GetAttributePointer(key, index);
}

} // namespace

// These matrices are identity until InitCarRender fills them, so a wheel or exhaust drawn before
// then is not turned or mirrored.
bMatrix4 LeftTireRotateZMatrix = kIdentity;
bMatrix4 LeftTireMirrorMatrix = kIdentity;
bMatrix4 ExhaustMirrorMatrix = kIdentity;
eModel *StandardCubeModel = nullptr;
eModel *StandardDebugModel = nullptr;
// Zero means no override: UpdateWheelYRenderOffset then reads the kit's own offset. A non-zero
// value replaces it for both wheels of the axle, in thousandths of a unit.
int TweakKitWheelOffsetFront = 0;
int TweakKitWheelOffsetRear = 0;
float TweakBrakeMarkerY[2] = {0.0f, 0.0f};

const char *GetCarRenderUsageString(CarRenderUsage usage) {
    static const char *const kNames[] = {"Player", "RemotePlayer", "AIRacer", "AICop",  "AITraffic",
                                         "AIHeli", "NISCar",       "Ghost",   "Invalid"};
    const int i = static_cast<int>(usage);
    // The bound is the last index of the table, so 8 gives "Invalid", while 9 or -1 gives "Error!"
    // without touching the array.
    return i >= 0 && i <= 8 ? kNames[i] : "Error!";
}

// Repeated calls are harmless to live models: the pool is made only when absent, and the matrices
// are just written again with the same values.
void InitCarRender() {
    if (!gCarPartModelPool)
        // Slots of 16 bytes' multiple keep the cells' two flag bits clear.
        gCarPartModelPool =
            bNewSlotPool(static_cast<int>((sizeof(eModel) + 15) & ~size_t{15}), 1024, "CarPartModelPool", 0);
    // The right wheel model turned half a turn about Z stands in for a left one.
    LeftTireRotateZMatrix = {bVector4(-1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(0, 0, 0, 1)};
    // Negating Y alone is a reflection, which reverses the winding of triangles; the half turn
    // above negates X and Y and leaves winding as it was.
    LeftTireMirrorMatrix = {bVector4(1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};
    ExhaustMirrorMatrix = LeftTireMirrorMatrix;
}

// A second call keeps the two model objects and binds them again by name, so pointers taken
// earlier stay valid.
void InitStandardModels() {
    if (!StandardCubeModel)
        StandardCubeModel = new eModel();
    if (!StandardDebugModel)
        StandardDebugModel = new eModel();
    if (StandardCubeModel)
        StandardCubeModel->Init(0x0C7395A8u);
    if (StandardDebugModel)
        StandardDebugModel->Init(bStringHash("DEBUG_LOD_CUBE"));
}

// A non-null result only means that a pool slot was found. The name may still have no solid behind
// it, which the caller has to test with GetSolid.
eModel *NewCarPartModel(unsigned int name_hash) {
    if (!gCarPartModelPool)
        InitCarRender();
    void *slot = bMalloc(gCarPartModelPool);
    if (!slot)
        return nullptr;
    // Constructed in place in pool memory, so it must never be deleted; FreeCarPartModel runs the
    // destructor by hand and returns the slot.
    eModel *model = ::new (slot) eModel();
    model->Init(name_hash);
    return model;
}

// Null is accepted, so cells can be released without a test. The cell that held the model still
// carries its offset afterwards and must be overwritten by the caller.
void FreeCarPartModel(eModel *model) {
    if (!model)
        return;
    model->~eModel();
    bFree(gCarPartModelPool, model);
}

int CountFreeCarPartModels() {
    // Zero means either a full pool or one not created yet.
    return gCarPartModelPool ? bCountFreeSlots(gCarPartModelPool) : 0;
}

CarRenderInfo::CarRenderInfo() = default;

// The order matters: attributes, level range and kit number come first because loading parts uses
// them, and the pivot, culling places and wheel scales come after it because they read the result.
// A null ride is allowed and leaves the part grid empty.
CarRenderInfo::CarRenderInfo(RideInfo *ride) : pRideInfo(ride) {
    // The default collection goes in first so that the attribute reads below have values even
    // without a ride or a known car type.
    mAttributes.ChangeWithDefault(Attrib::StringToKey("default"));
    pCarTypeInfo = ride ? GetCarTypeInfo(static_cast<CarType>(ride->Type)) : nullptr;
    if (pCarTypeInfo)
        mAttributes.ChangeWithDefault(Attrib::StringToLowerCaseKey(pCarTypeInfo->BaseModelName));
    // The sign of the spoke count carries the mirror flag. A low byte of 0xFB reads as -5 and sets
    // it; 5 leaves it clear.
    mMirrorLeftWheels = static_cast<int8_t>(mAttributes.WheelSpokeCount()) < 0;
    for (int i = 0; i < 4; ++i) {
        const auto *t =
            static_cast<const UMath::Vector4 *>(Attr(mAttributes, mAttributes.TireOffsets_Key(), i));
        // The w component is the tyre radius, later compared with the measured wheel. A missing
        // entry puts the tyre at the origin with radius 0.3.
        TireOffsets[i] = t ? bVector4(t->x, t->y, t->z, t->w) : bVector4(0.0f, 0.0f, 0.0f, 0.3f);
    }
    if (ride) {
        const bool fe = InFrontEnd();
        mMinLodLevel = fe ? ride->GetMinFELodLevel() : ride->GetMinLodLevel();
        mMaxLodLevel = fe ? ride->mMaxFELodLevel : ride->GetMaxLodLevel();
        // The two levels bound every loop over mCarPartModels, so they are held to the first and
        // last index of its level dimension.
        if (mMinLodLevel < CARPART_LOD_A)
            mMinLodLevel = CARPART_LOD_A;
        if (mMaxLodLevel >= CARPART_LOD_NUM)
            mMaxLodLevel = static_cast<CARPART_LOD>(CARPART_LOD_NUM - 1);
        mMinReflectionLodLevel = ride->GetMinReflectionLodLevel();
        // A kit the car's art does not list (-1) uses the base art's entries.
        const int kit = ride->GetKitTypeInstalled() == 3
                            ? ride->GetArtIndexForKit(ride->GetKitTypeInstalled(), ride->GetKitNumInstalled())
                            : 0;
        // This number is an index into the per-kit attribute arrays read by
        // UpdateWheelYRenderOffset, hence never negative. Only kit type 3 looks up an art index;
        // other types use entry 0.
        mKitNumber = kit < 0 ? 0 : kit;
        // Each painted slot's material, then the ones the passes use.
        for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot) {
            const auto id = static_cast<CAR_SLOT_ID>(slot);
            for (uint32_t e = 0, n = RideInfo::GetNumPaintEntriesForPartSlot(id); e < n; ++e)
                ride->ProcessLightMaterialForSlot(id, e);
        }
        LightMaterial_CarSkin = ride->GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_BODY);
        LightMaterial_WindowTint = ride->GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_WINDOW_TINT);
        LightMaterial_WheelRim = ride->GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_RIMS_FRONT);
        LightMaterial_RollCage = ride->GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_ROLLCAGE);
    }
    CarTimebaseStart = bRandom(1.0f);
    HeadlightColour = 0x80605050u;
    CreateCarLightFlares();
    InitCarDynamicLights();
    if (ride)
        UpdateReplacementTextures();
    // From here on models can be looked up. This call also measures the wheels, which
    // UpdateWheelYRenderOffset divides by further down.
    UpdateCarParts();
    if (eModel *base = GetModel(CARSLOTID_BASE, 0, mMinLodLevel)) {
        const bVector3 *pivot = base->GetPivotPosition();
        PivotPosition = pivot ? *pivot : bVector3(0.0f, 0.0f, 0.0f);
        // The call before UpdateCarParts ran with an empty grid and a zero pivot; this one has
        // both the models and PivotPosition.
        CreateCarLightFlares();
    }
    // The same wheel order as TireOffsets: front left, front right, rear right, rear left. Index 3
    // is therefore the left partner of 0, and i < 2 means front.
    static constexpr eCullableCarParts kTires[4] = {CULLABLE_CAR_PART_TIRE_FL, CULLABLE_CAR_PART_TIRE_FR,
                                                    CULLABLE_CAR_PART_TIRE_RR, CULLABLE_CAR_PART_TIRE_RL};
    static constexpr eCullableCarParts kBrakes[4] = {CULLABLE_CAR_PART_BRAKE_FL, CULLABLE_CAR_PART_BRAKE_FR,
                                                     CULLABLE_CAR_PART_BRAKE_RR, CULLABLE_CAR_PART_BRAKE_RL};
    bVector3 p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = bVector3(TireOffsets[i].x, TireOffsets[i].y, TireOffsets[i].z);
        TheCarPartCuller.InitPart(kTires[i], &p[i]);
        TheCarPartCuller.InitPart(kBrakes[i], &p[i]);
    }
    TheCarPartCuller.InitPart(CULLABLE_CAR_PART_SIDE_FRONT, &p[0]);
    TheCarPartCuller.InitPart(CULLABLE_CAR_PART_SIDE_REAR, &p[2]);
    // Each side's axle midpoint is taken first, then the middle of the two, which equals the mean
    // of the four wheels. With x of 1.3, 1.3, -1.3 and -1.5 the left side gives -0.1, the right 0,
    // and the centre -0.05.
    const bVector3 centre(((p[0].x + p[3].x) / 2.0f + (p[1].x + p[2].x) / 2.0f) / 2.0f,
                          ((p[0].y + p[3].y) / 2.0f + (p[1].y + p[2].y) / 2.0f) / 2.0f,
                          ((p[0].z + p[3].z) / 2.0f + (p[1].z + p[2].z) / 2.0f) / 2.0f);
    TheCarPartCuller.InitPart(CULLABLE_CAR_PART_UNDERNEATH, &centre);
    // Must precede the marker heights stored below, because it writes the tweak values into the
    // same WheelBrakeMarkerY entries.
    UpdateWheelYRenderOffset();
    // The brake markers of the wheel models.
    const uint32_t front = bStringHash("BRAKE_FRONT"), rear = bStringHash("BRAKE_REAR");
    // Returns the marker itself, not its height, so that a missing marker can be told from one at
    // height zero.
    auto markerY = [&](int slot, uint32_t hash) -> const ePositionMarker * {
        eModel *m = GetModel(static_cast<CAR_SLOT_ID>(slot), 0, mMinLodLevel);
        return m ? m->GetPostionMarker(hash) : nullptr;
    };
    const ePositionMarker *f = markerY(CARSLOTID_WHEEL_FRONT, front);
    const ePositionMarker *r = markerY(CARSLOTID_WHEEL_REAR, rear);
    WheelBrakeMarkerY[0] = f ? f->Matrix.v3.y : 0.0f;
    // A rear wheel without a marker takes the front's height: with the front at 0.11 both become
    // 0.11, and with neither both are 0.
    WheelBrakeMarkerY[1] = r ? r->Matrix.v3.y : WheelBrakeMarkerY[0];
    InitEmitterPositions(nullptr);
    // The glass starts whole.
    mDamageInfoCache.Value = 0xFFFFFFFFu;
    // The cache was just set to all ones, which differs from the zero damage passed here, so a
    // comparison of the two finds a change.
    SetPlayerDamage(DamageZone::Info{0});
}

// The ride is not deleted here; it belongs to the caller and is only pointed to.
CarRenderInfo::~CarRenderInfo() {
    ReleaseParts();
    ClearEmitterPositions();
    CloseCarDynamicLights();
}

// Covers all levels, not just the loaded range, and clears each cell after freeing, so a second
// call finds nothing to free.
void CarRenderInfo::ReleaseParts() {
    for (auto &slot : mCarPartModels)
        for (CarPartModel &cell : slot[0]) {
            FreeCarPartModel(cell.GetModel());
            cell.SetModel(nullptr);
        }
}

// Does less than UpdateCarParts: the box is not reset, so reloading can only widen it, and wheels
// are not measured again. Hidden parts stay hidden because SetModel keeps the flag bit.
void CarRenderInfo::Refresh() {
    if (pRideInfo)
        UpdateReplacementTextures();
    RefreshParts();
    // Takes the pointer by reference so the member itself is replaced. The markers lie inside
    // loaded solids, so a pointer kept from before the move would be stale.
    auto fix = [](ePositionMarker *&m) { m = gDefragFixer.Fix(m); };
    fix(SpoilerPositionMarker);
    fix(SpoilerPositionMarker2);
    fix(RoofScoopPositionMarker);
    fix(DriverPositionMarker);
    fix(DriverHandPositionMarker);
    for (ePositionMarker *&m : ExhaustPositionMarkers)
        fix(m);
    for (ePositionMarker *&m : PlatePositionMarkers)
        fix(m);
    for (ePositionMarker *&m : SeatPositionMarkers)
        fix(m);
    for (auto &list : EmitterPositionList)
        for (CarEmitterPosition &e : list)
            e.PositionMarker = gDefragFixer.Fix(const_cast<ePositionMarker *>(e.PositionMarker));
}

void CarRenderInfo::UpdateCarParts() {
    // The box starts inside out, so the first model's corners win each comparison: a minimum x of
    // -2.1 replaces 1e9 and a maximum of 2.3 replaces -1e9.
    AABBMin = bVector3(1e9f, 1e9f, 1e9f);
    AABBMax = bVector3(-1e9f, -1e9f, -1e9f);
    for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot)
        for (int l = mMinLodLevel; l <= mMaxLodLevel; ++l) {
            // Cells are emptied before loading because RefreshParts passes over slots without a
            // valid part, whose old model would otherwise stay. It also copies front wheels to the
            // rear only into empty cells, so an outdated copy has to go first.
            CarPartModel &cell = mCarPartModels[slot][0][l];
            eModel *m = cell.GetModel();
            if (m && m->GetNameHash()) {
                FreeCarPartModel(m);
                cell.SetModel(nullptr);
            }
        }
    RefreshParts();
    // Testing x alone is enough, since RefreshParts widens the three axes together.
    if (AABBMin.x > AABBMax.x) // no body part: an empty box at the origin
        AABBMin = AABBMax = bVector3(0.0f, 0.0f, 0.0f);
    for (int axle = 0; axle < 2; ++axle) {
        eModel *wheel = GetModel(axle ? CARSLOTID_WHEEL_REAR : CARSLOTID_WHEEL_FRONT, 0, mMinLodLevel);
        bVector3 mn, mx;
        // The axle runs along y, so width is the y extent and radius half the x extent: x from
        // -0.33 to 0.33 gives 0.33. Without a wheel or a box the earlier values stay, which on a
        // new record are the standard ones.
        if (wheel && wheel->GetBoundingBox(&mn, &mx)) {
            WheelWidths[axle] = std::fabs(mx.y - mn.y);
            WheelRadius[axle] = std::fabs(mx.x - mn.x) / 2.0f;
        }
    }
    ModelOffset = bVector4((AABBMin.x + AABBMax.x) / 2.0f, (AABBMin.y + AABBMax.y) / 2.0f,
                           (AABBMin.z + AABBMax.z) / 2.0f, 0.0f);
    FindMarkers();
    if (pRideInfo && pRideInfo->GetPart(CARSLOTID_UNIVERSAL_SPOILER_BASE)) {
        const DBCarPart *spoiler = pRideInfo->GetPart(CARSLOTID_SPOILER);
        // The universal base shows only under a fitted spoiler with a non-zero kit number; no
        // spoiler, or one of kit 0, hides it.
        HideCarPart(CARSLOTID_UNIVERSAL_SPOILER_BASE, !(spoiler && spoiler->kitNum != 0));
    }
    // Has to follow the loading, as cells without a model are passed over. Passing false hides the
    // damage slots in the range.
    SetCarDamageState(false, CARSLOTID_DAMAGE0_FRONT, CARSLOTID_DAMAGE0_REARRIGHT);
}

// Goes from the ride's part to its model name, then to the solid and its marker, and gives null as
// soon as one is missing. It does not use the grid, so markers are found even when the pool had no
// room for the part.
ePositionMarker *CarRenderInfo::FindMarker(int slot, int lod, uint32_t name_hash) const {
    const DBCarPart *part = pRideInfo ? pRideInfo->GetPart(slot) : nullptr;
    if (!part)
        return nullptr;
    eSolid *solid = eFindSolid(part->GetModelNameHash(0, lod, 0));
    return solid ? solid->GetPostionMarker(name_hash) : nullptr;
}

void CarRenderInfo::FindMarkers() {
    PlatePositionMarkers[0] = FindMarker(CARSLOTID_BUMPER_FRONT, mMinLodLevel, 0xAA35C17Fu);
    CARPART_LOD lo = mMinLodLevel, hi = mMaxLodLevel;
    // The base may be limited to its own levels, so its markers are sought at the low end of that
    // range, while the bumper markers use mMinLodLevel.
    if (pRideInfo)
        pRideInfo->GetSpecialLODRangeForCarSlot(CARSLOTID_BASE, &lo, &hi, InFrontEnd(), 0, true);
    DriverPositionMarker = FindMarker(CARSLOTID_BASE, lo, 0x357E917Fu);
    DriverHandPositionMarker = FindMarker(CARSLOTID_BASE, lo, 0xD1409DEEu);
    RoofScoopPositionMarker = FindMarker(CARSLOTID_BASE, lo, bStringHash("ROOF_SCOOP"));
    SeatPositionMarkers[0] = FindMarker(CARSLOTID_BASE, lo, bStringHash("SEAT_LEFT"));
    SeatPositionMarkers[1] = FindMarker(CARSLOTID_BASE, lo, bStringHash("SEAT_RIGHT"));
    SpoilerPositionMarker = FindMarker(CARSLOTID_BASE, lo, bStringHash("SPOILER"));
    SpoilerPositionMarker2 = FindMarker(CARSLOTID_BASE, lo, 0xF0A9F3CFu);
    PlatePositionMarkers[1] =
        FindMarker(CARSLOTID_BUMPER_REAR, mMinLodLevel, bStringHash("LICENSE_PLATE_REAR"));
    ExhaustPositionMarkers[0] = FindMarker(CARSLOTID_BUMPER_REAR, mMinLodLevel, 0x12575181u);
    ExhaustPositionMarkers[1] = FindMarker(CARSLOTID_BUMPER_REAR, mMinLodLevel, 0xF21BE91Eu);
    ExhaustPositionMarkers[2] = FindMarker(CARSLOTID_BUMPER_REAR, mMinLodLevel, 0xA2799C2Bu);
}

// Replaces models slot by slot but leaves slots without a valid part alone. The box is only
// widened here; UpdateCarParts resets it beforehand.
void CarRenderInfo::RefreshParts() {
    if (!pRideInfo)
        return;
    const bool fe = InFrontEnd();
    // A full pool leaves the cell empty; the car says so once.
    auto take = [&](unsigned int hash) -> eModel * {
        eModel *m = NewCarPartModel(hash);
        if (!m) {
            ++mPoolShortfall;
            if (!mPoolMessageShown) {
                mPoolMessageShown = true;
                bPrintf("CarRenderInfo: CarPartModelPool is full; car type %d is drawn without some parts\n",
                        static_cast<int>(pRideInfo->Type));
            }
            return nullptr;
        }
        // A name with no solid is not counted as a shortfall: the pool slot goes straight back and
        // the cell stays empty.
        if (!m->GetSolid()) {
            FreeCarPartModel(m);
            return nullptr;
        }
        return m;
    };
    for (int slot = 0; slot < CARSLOTID_MODEL_NUM; ++slot) {
        const DBCarPart *part = pRideInfo->GetPart(slot);
        if (!part || !part->isValid)
            continue;
        for (int l = mMinLodLevel; l <= mMaxLodLevel; ++l) {
            CARPART_LOD lo = CARPART_LOD_A, hi = CARPART_LOD_E;
            int level = l;
            // The cell index stays l while the name comes from the limited level. With a range of
            // 1 to 2, levels 0 and 1 both load the model of level 1, each as its own pool entry.
            if (pRideInfo->GetSpecialLODRangeForCarSlot(slot, &lo, &hi, fe, 0, true))
                level = l < lo ? lo : (l > hi ? hi : l);
            const uint32_t hash = part->GetModelNameHash(0, level, 0);
            CarPartModel &cell = mCarPartModels[slot][0][l];
            // Freed before the new model is taken, so even a full pool has this slot to offer. The
            // cell's offset is stale until the next line overwrites it.
            FreeCarPartModel(cell.GetModel());
            cell.SetModel(hash ? take(hash) : nullptr);
            // The extra render flags are dropped at load time. Both calls below are handed null
            // when the cell ended up empty.
            unsigned int scratch = 0;
            SwapSDMaterials(cell.GetModel(), static_cast<CAR_SLOT_ID>(slot), scratch);
            AttachTables(slot, cell.GetModel());
        }
        if (IsBoxSlot(slot))
            if (eModel *m = mCarPartModels[slot][0][mMinLodLevel].GetModel()) {
                bVector3 mn, mx;
                if (m->GetBoundingBox(&mn, &mx)) {
                    AABBMin = bVector3(std::fmin(AABBMin.x, mn.x), std::fmin(AABBMin.y, mn.y),
                                       std::fmin(AABBMin.z, mn.z));
                    AABBMax = bVector3(std::fmax(AABBMax.x, mx.x), std::fmax(AABBMax.y, mx.y),
                                       std::fmax(AABBMax.z, mx.z));
                }
            }
    }
    // A ride with front wheels and calipers only shows them at the rear too.
    for (int l = mMinLodLevel; l <= mMaxLodLevel; ++l) {
        const int pairs[2][2] = {{CARSLOTID_WHEEL_FRONT, CARSLOTID_WHEEL_REAR},
                                 {CARSLOTID_BRAKE_CALIPER_FRONT, CARSLOTID_BRAKE_CALIPER_REAR}};
        for (const auto &p : pairs) {
            eModel *front = mCarPartModels[p[0]][0][l].GetModel();
            CarPartModel &rear = mCarPartModels[p[1]][0][l];
            if (front && !rear.GetModel()) {
                // The rear gets its own pool model of the same name rather than the front's
                // pointer. Each cell frees what it holds, so a shared pointer would be freed
                // twice.
                rear.SetModel(take(front->GetNameHash()));
                if (eModel *copy = rear.GetModel())
                    copy->AttachReplacementTextureTable(&GeneralReplacementTextureTable);
            }
        }
    }
}

// Each colour is multiplied by the shared scale, alpha is not, and fractions are cut off. Scaled
// colours 0.5, 0.25 and 1 with alpha 1 give 127, 63, 255 and 255, packed as 0xFFFF3F7F. Only the
// low eight bits are kept, so 306 would come out as 50.
uint32_t CarRenderInfo::GetBodyPaint() const {
    eLightMaterial *m = pRideInfo ? pRideInfo->GetCustomPaintLightMat(CUSTOM_PAINT_SLOT_BODY) : nullptr;
    if (!m)
        return 0;
    const eLightMaterialData &d = m->feData;
    auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(v)) & 0xFFu; };
    return byte(d.DiffuseMaxR * d.DiffuseMaxScale * 255.0f) |
           byte(d.DiffuseMaxG * d.DiffuseMaxScale * 255.0f) << 8 |
           byte(d.DiffuseMaxB * d.DiffuseMaxScale * 255.0f) << 16 | byte(d.DiffuseMaxA * 255.0f) << 24;
}

void CarRenderInfo::DoSmoothNormals() {
    static const int kPanels[] = {CARSLOTID_BADGING_BUMPER_SET_FRONT,
                                  CARSLOTID_BADGING_BUMPER_SET_REAR,
                                  CARSLOTID_BASE,
                                  CARSLOTID_BODY,
                                  CARSLOTID_BRAKELIGHT_LEFT,
                                  CARSLOTID_BRAKELIGHT_RIGHT,
                                  CARSLOTID_BUMPER_FRONT,
                                  CARSLOTID_BUMPER_REAR,
                                  CARSLOTID_DOOR_LEFT,
                                  CARSLOTID_DOOR_RIGHT,
                                  CARSLOTID_FENDER_FRONT_LEFT,
                                  CARSLOTID_FENDER_FRONT_RIGHT,
                                  CARSLOTID_HEADLIGHT_LEFT,
                                  CARSLOTID_HEADLIGHT_RIGHT,
                                  CARSLOTID_HOOD,
                                  CARSLOTID_ROOF,
                                  CARSLOTID_ROOFSCOOP,
                                  CARSLOTID_SIDE_MIRROR_LEFT,
                                  CARSLOTID_SIDE_MIRROR_RIGHT,
                                  CARSLOTID_SKIRT_LEFT,
                                  CARSLOTID_SKIRT_RIGHT,
                                  CARSLOTID_SPOILER,
                                  CARSLOTID_TRUNK};
    for (int l = mMinLodLevel; l <= mMaxLodLevel && l < CARPART_LOD_NUM; ++l) {
        // The panels are distinct slots, so there can never be more models than slots.
        eModel *models[CARSLOTID_MODEL_NUM];
        int n = 0;
        for (int slot : kPanels) {
            eModel *m = mCarPartModels[slot][0][l].GetModel();
            if (!m)
                continue;
            // A model shared with the level before is smoothed already.
            const eModel *before = l > mMinLodLevel ? mCarPartModels[slot][0][l - 1].GetModel() : nullptr;
            // Compared by name because each cell has its own pool model, even where two levels use
            // the same solid. The limiting in RefreshParts gives equal names to neighbouring
            // levels, so looking one level back is enough.
            if (before && before->GetNameHash() == m->GetNameHash())
                continue;
            models[n++] = m;
        }
        eSmoothNormals(models, n);
    }
}

uint32_t CarRenderInfo::FindCarPart(int slot) const {
    eModel *m = GetModel(static_cast<CAR_SLOT_ID>(slot), 0, mMinLodLevel);
    return m ? m->GetNameHash() : 0;
}

// The flag is set on empty cells too and survives later loads, so a part can be hidden before it
// exists. The result is the slot's model name, or 0 for a bad or empty slot, and says nothing
// about the earlier state.
uint32_t CarRenderInfo::HideCarPart(int slot, bool hide) {
    if (slot < 0 || slot >= CARSLOTID_MODEL_NUM)
        return 0;
    for (int l = mMinLodLevel; l <= mMaxLodLevel; ++l)
        mCarPartModels[slot][0][l].Hide(hide);
    return FindCarPart(slot);
}

// Both ends of the slot range are included. Unlike HideCarPart it leaves empty cells untouched, so
// it must be called after the models are loaded.
void CarRenderInfo::SetCarDamageState(bool damaged, unsigned int startID, unsigned int endID) {
    for (int l = mMinLodLevel; l <= mMaxLodLevel; ++l)
        for (unsigned int s = startID; s <= endID && s < CARSLOTID_MODEL_NUM; ++s) {
            CarPartModel &cell = mCarPartModels[s][0][l];
            if (cell.GetModel())
                cell.Hide(!damaged);
        }
}

// Only variation 0 exists in the grid. A hidden model is still returned; visibility has to be
// asked of the cell.
eModel *CarRenderInfo::GetModel(CAR_SLOT_ID slot, unsigned int variation, CARPART_LOD lod) const {
    if (slot < 0 || slot >= CARSLOTID_MODEL_NUM || variation != 0 || lod < 0 || lod >= CARPART_LOD_NUM)
        return nullptr;
    return mCarPartModels[slot][0][lod].GetModel();
}

// Needs TireOffsets, mKitNumber and the wheel sizes measured by UpdateCarParts. Without a car type
// only the offsets are zeroed; scales and brake marker heights keep their values.
void CarRenderInfo::UpdateWheelYRenderOffset() {
    if (!pCarTypeInfo) {
        for (float &y : WheelYRenderOffset)
            y = 0.0f;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        const int axle = front ? 0 : 1;
        const float y = -TireOffsets[i].y;
        int kit = front ? TweakKitWheelOffsetFront : TweakKitWheelOffsetRear;
        if (kit == 0) {
            const auto *k = static_cast<const uint8_t *>(
                Attr(mAttributes, Attrib::StringToKey(front ? "KitWheelOffsetFront" : "KitWheelOffsetRear"),
                     static_cast<unsigned int>(mKitNumber)));
            kit = k ? *k : 0; // past the array: the zero default
        }
        // The kit offset pushes the wheel outward on either side. A tyre at y 0.75 gives -0.75
        // here, and with a kit value of 20 becomes -0.77; its opposite at -0.75 becomes 0.77. A y
        // of exactly 0 goes to the negative side.
        WheelYRenderOffset[i] =
            y <= 0.0f ? y - static_cast<float>(kit) * 0.001f : y + static_cast<float>(kit) * 0.001f;
        const auto *skid = static_cast<const float *>(Attr(mAttributes, mAttributes.TireSkidWidth_Key(), i));
        const auto *scale = static_cast<const UMath::Vector4 *>(
            Attr(mAttributes, Attrib::StringToKey("TireSkidWidthKitScale"),
                 static_cast<unsigned int>(mKitNumber)));
        // The kit's scale holds the front factor in x and the rear factor in y. If either
        // attribute is missing the width is 0, and the wheel is then drawn unscaled.
        const float desired = (skid ? *skid : 0.0f) * (scale ? (front ? scale->x : scale->y) : 0.0f);
        // The ratio of wanted to measured width: 0.27 over 0.225 gives 1.2. The tests on both
        // values prevent a division by zero and a wheel scaled to nothing.
        WheelWidthScales[i] = desired > 0.0f && WheelWidths[axle] > 0.0f ? desired / WheelWidths[axle] : 1.0f;
        const float r = TireOffsets[i].w;
        WheelRadiusScales[i] = r > 0.0f && WheelRadius[axle] > 0.0f ? r / WheelRadius[axle] : 1.0f;
    }
    WheelBrakeMarkerY[0] = TweakBrakeMarkerY[0];
    WheelBrakeMarkerY[1] = TweakBrakeMarkerY[1];
}
