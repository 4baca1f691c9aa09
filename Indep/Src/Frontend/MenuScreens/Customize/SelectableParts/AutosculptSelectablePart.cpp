/*
 * Builds the lists of sculptable choices for a slot and moves their zone amounts between the
 * sliders, the cart, the installed car and a ride. The list builders create parts on the heap,
 * seed their sliders from a matching choice that is already in use, and append them to the
 * caller's list. Each part numbers its regions from 0, and two mapping methods turn that number
 * into a car region or a slot, with RegionNum and CARSLOTID_NUM meaning none. Both Install
 * overloads run the standard installation first and then write the sliders out through the same
 * mapping.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Generated/AttribSys/car_art.hpp"
#include "Generated/AttribSys/car_kit.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/CarInfo.hpp"
#include "World/RideInfo.hpp"

#include <cstring>

// Stops the build if the generated windtunnel key ever differs from this value; IsWindTunnelable
// looks the attribute up by that key.
static_assert(Attrib::Gen::car_part::windtunnel_Key() == 0x623426DFu);

namespace {

const struct {
    CAR_SLOT_ID Slot;
    int Region;
} kSlotRegions[] = {
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSlotRegions.inc"
};

constexpr int kRegions = FeCust::MAX_SELECTABLE_REGIONS;
constexpr int kZones = AutoSculptRegion::SculptZoneNum;
constexpr int kExhaustUniversal = 1; // PartType_Universal

bool ValidRegion(int r) {
    return r >= 0 && r < kRegions;
}

// RegionNum, the "no region" result of the mapping methods, fails this test, so callers can use it
// as the one check before indexing a region list.
bool ValidCarRegion(int r) {
    return r >= 0 && r < RegionNum;
}

AutoSculpt *GarageSculpt() {
    return FeGarageMain::spInstance ? FeGarageMain::spInstance->GetAutosculpt() : nullptr;
}

// Walks the car class key by key until a zero key ends it, comparing names exactly, case included.
// Yields null when there is no database, no car class, no name or no match, so callers need a
// single null test.
const Attrib::Collection *CarCollectionNamed(const char *name) {
    const Attrib::Class *cars =
        Attrib::Database::sThis ? Attrib::Database::Get().GetClass(Attrib::Gen::car::ClassKey()) : nullptr;
    if (!cars || !name)
        return nullptr;
    for (Attrib::Key key = cars->GetFirstCollection(); key; key = cars->GetNextCollection(key)) {
        const Attrib::Gen::car car(cars->GetCollection(key));
        if (car.name() && std::strcmp(car.name(), name) == 0)
            return car.GetConstCollection();
    }
    return nullptr;
}

} // namespace

AutosculptSelectablePart::AutosculptSelectablePart(const DBCarPart &part, CAR_SLOT_ID slot)
    : StandardSelectablePart(part, slot) {
    mRegionId = static_cast<AutoSculptRegionID>(ConvertSlotToRegion(slot));
}

// The base must be copied first, because GetNumRegionsForThisPart reads the slot and kit from it.
// Sliders beyond that count are not copied: a wide-body kit copies one region, another body kit
// three.
AutosculptSelectablePart::AutosculptSelectablePart(AutosculptSelectablePart *other)
    : StandardSelectablePart(other) {
    std::memcpy(mAlreadyInitialized, other->mAlreadyInitialized, sizeof mAlreadyInitialized);
    mRegionId = other->mRegionId;
    for (int r = 0; r < GetNumRegionsForThisPart(); ++r)
        for (int z = 0; z < kZones; ++z)
            mAutoSculptRegionSliders[r].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z),
                other->GetSculptZoneAmount(static_cast<SculptZoneID>(z),
                                           static_cast<FeCust::SELECTABLE_REGION>(r)));
}

// The first entry for a slot wins, and a slot without an entry gives RegionNum, which
// ValidCarRegion rejects.
int AutosculptSelectablePart::ConvertSlotToRegion(CAR_SLOT_ID slot) {
    for (const auto &e : kSlotRegions)
        if (e.Slot == slot)
            return e.Region;
    return RegionNum;
}

// Gives the slider index for a slot. GetWheelAutosculptValues depends on the front and rear wheels
// landing on different indices, in the order MapSelectableRegionToRegion uses for the rims. Slots
// not named here fall back to the front region.
FeCust::SELECTABLE_REGION AutosculptSelectablePart::MapSlotToSelectableRegion(CAR_SLOT_ID slot) {
    if (slot == CARSLOTID_SKIRT_LEFT || slot == CARSLOTID_SKIRT_RIGHT)
        return FeCust::REGION_SKIRT;
    if (slot == CARSLOTID_BUMPER_REAR || slot == CARSLOTID_WHEEL_REAR)
        return FeCust::REGION_REAR_BUMPER;
    return FeCust::REGION_FRONT_BUMPER;
}

FeCust::SELECTABLE_REGION AutosculptSelectablePart::GetDefaultSelectableRegion() {
    const CAR_SLOT_ID slot = GetSlotId();
    return slot == CARSLOTID_WHEEL_REAR || slot == CARSLOTID_TIRE_REAR ? FeCust::REGION_REAR_BUMPER
                                                                       : FeCust::REGION_FRONT_BUMPER;
}

// For a body kit materialFlags holds the KIT_TYPE, as written by HandleBodyKits, so it can be
// compared with the wide-body type directly.
bool AutosculptSelectablePart::IsWidebodyKit() {
    return mPart.isValid && IsBodyKit() && mPart.materialFlags == KIT_TYPE_WIDEBODY;
}

uint32_t AutosculptSelectablePart::GetKitType() {
    return IsBodyKit() ? mPart.materialFlags : 0;
}

uint32_t AutosculptSelectablePart::GetKitNum() {
    return IsBodyKit() ? mPart.kitNum : 0;
}

// Sets the bound for the loops over a part's own sliders, so it must agree with the two mapping
// methods below. Either wheel slot counts both axles, and so does the front tyre slot, while the
// rear tyre slot falls to the default of one.
int AutosculptSelectablePart::GetNumRegionsForThisPart() {
    switch (GetSlotId()) {
    case CARSLOTID_BODY:
        return IsWidebodyKit() ? 1 : 3;
    case CARSLOTID_WHEEL_FRONT:
    case CARSLOTID_WHEEL_REAR:
    case CARSLOTID_TIRE_FRONT:
        return 2;
    default:
        return 1;
    }
}

// A wide-body kit answers the front bumper whatever the region. For the other kits region 1 is the
// rear bumper, region 2 the left skirt, and anything higher is RegionNum.
AutoSculptRegionID AutosculptSelectablePart::MapSelectableRegionToRegion(int region) {
    switch (GetSlotId()) {
    case CARSLOTID_BODY:
        if (IsWidebodyKit())
            return RegionFrontBumper;
        return region == 0   ? RegionFrontBumper
               : region == 1 ? RegionRearBumper
               : region == 2 ? RegionSkirtLeft
                             : RegionNum;
    case CARSLOTID_WHEEL_FRONT:
    case CARSLOTID_WHEEL_REAR:
        return region == 0 ? RegionRimsFront : region == 1 ? RegionRimsRear : RegionNum;
    case CARSLOTID_TIRE_FRONT:
        return region == 0 || region == 1 ? mRegionId : RegionNum;
    default:
        return mRegionId;
    }
}

// The slot counterpart of the mapping above. The front tyre slot differs between the two: here
// regions 0 and 1 name the front and rear tyre slots, while above both give mRegionId.
CAR_SLOT_ID AutosculptSelectablePart::MapSelectableRegionToSlot(int region) {
    switch (GetSlotId()) {
    case CARSLOTID_BODY:
        if (IsWidebodyKit())
            return CARSLOTID_BUMPER_FRONT;
        return region == 0   ? CARSLOTID_BUMPER_FRONT
               : region == 1 ? CARSLOTID_BUMPER_REAR
               : region == 2 ? CARSLOTID_SKIRT_LEFT
                             : CARSLOTID_NUM;
    case CARSLOTID_WHEEL_FRONT:
    case CARSLOTID_WHEEL_REAR:
        return region == 0 ? CARSLOTID_WHEEL_FRONT : region == 1 ? CARSLOTID_WHEEL_REAR : CARSLOTID_NUM;
    case CARSLOTID_TIRE_FRONT:
        return region == 0 ? CARSLOTID_TIRE_FRONT : region == 1 ? CARSLOTID_TIRE_REAR : CARSLOTID_NUM;
    default:
        return GetSlotId();
    }
}

void AutosculptSelectablePart::SetSculptZoneAmount(SculptZoneID zone, float amount,
                                                   FeCust::SELECTABLE_REGION region) {
    if (ValidRegion(region) && zone >= 0 && zone < kZones)
        mAutoSculptRegionSliders[region].SetSculptZoneAmount(zone, amount);
}

float AutosculptSelectablePart::GetSculptZoneAmount(SculptZoneID zone, FeCust::SELECTABLE_REGION region) {
    if (!ValidRegion(region) || zone < 0 || zone >= kZones)
        return 0.0f;
    return mAutoSculptRegionSliders[region].GetSculptZoneAmount(zone);
}

// The count comes from the garage's live sculpt object, so it is 0 whenever no garage screen
// exists.
int AutosculptSelectablePart::GetValidZones(FeCust::SELECTABLE_REGION region) {
    AutoSculpt *sculpt = GarageSculpt();
    if (!ValidRegion(region) || !sculpt)
        return 0;
    return sculpt->GetActiveZoneNum(MapSelectableRegionToRegion(region));
}

void AutosculptSelectablePart::HighlightZone(SculptZoneID zone, FeCust::SELECTABLE_REGION region) {
    gCarCustomizeManager.EnableAutosculptHighlighting(true);
    if (ValidRegion(region))
        AutoSculpt::SetHighlightSelection(MapSelectableRegionToRegion(region), zone);
}

// Puts the default shape into regions that have not been given one. GetWheelAutosculptValues flags
// the regions it fills, and those keep their amounts here; zones of a region that maps to nothing
// become 0.
bool AutosculptSelectablePart::ResetAutosculptValues() {
    for (int r = 0; r < GetNumRegionsForThisPart(); ++r) {
        if (mAlreadyInitialized[r])
            continue;
        const AutoSculptRegionID carRegion = MapSelectableRegionToRegion(r);
        for (int z = 0; z < kZones; ++z)
            mAutoSculptRegionSliders[r].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z),
                ValidCarRegion(carRegion)
                    ? AutoSculpt::GetDefaultSculptAmount(carRegion, static_cast<SculptZoneID>(z))
                    : 0.0f);
    }
    return true;
}

bool AutosculptSelectablePart::IsReallyAutosculptable() {
    if (!mPart.isValid)
        return false;
    // Kits carry an explicit flag in their attributes, whereas other parts are judged below by
    // their number of morph targets.
    if (IsBodyKit()) {
        const Attrib::Gen::car_kit kit(mPart.partAttributes.get());
        return kit.GetConstCollection() && kit.isAutosculptable();
    }
    if (GetSlotId() == CARSLOTID_ROOFSCOOP && GetTier() == 0)
        return false;
    static const uint32_t kMorphTargets = bStringHash("MORPHTARGET_NUM");
    // The count is read as a signed byte, so 3 passes, 0 fails, and 255 becomes -1 and fails too.
    return static_cast<int8_t>(mPart.GetAppliedAttributeIParam(kMorphTargets, 0)) > 0;
}

bool AutosculptSelectablePart::IsWindTunnelable(FeCust::SELECTABLE_REGION region) {
    const Attrib::Collection *collection = nullptr;
    if (IsBodyKit()) {
        const Attrib::Gen::car_kit kit(mPart.partAttributes.get());
        // A kit has no wind tunnel data of its own here: the region is turned into a slot, and the
        // first kit entry whose slot name resolves to that slot supplies the part to examine. A
        // kit without such an entry is not tunnelable.
        const CAR_SLOT_ID wanted = MapSelectableRegionToSlot(region);
        for (unsigned i = 0; i < kit.Num_part(); ++i) {
            const CCarKitSlotEntry &e = kit.part(i);
            if (e.slotName.get() && GetCarSlotIDFromName(e.slotName.get()) == wanted) {
                collection = e.part.GetCollection();
                break;
            }
        }
        if (!collection)
            return false;
    } else {
        collection = mPart.partAttributes.get();
    }
    if (!collection)
        return false;
    const Attrib::Gen::car_part part(collection);
    return part.Get(Attrib::Gen::car_part::windtunnel_Key()).IsValid() && part.windtunnel().GetCollection();
}

// The sculpt camera lists are not on the disc; a list's entries are read
// only within its stated length.
uint32_t AutosculptSelectablePart::GetCameraKey(FeCust::SELECTABLE_REGION region, int index) {
    // ValidRegion is what keeps the index inside the two three-element arrays below, so they must
    // grow together with MAX_SELECTABLE_REGIONS.
    const FEPartData *d = GetFEPartData();
    if (!d || !ValidRegion(region) || index < 0)
        return 0;
    const bPtr32<const uint32_t> *lists[] = {&d->autosculptCamera1, &d->autosculptCamera2,
                                             &d->autosculptCamera3};
    const uint8_t lengths[] = {d->mCam1Length, d->mCam2Length, d->mCam3Length};
    const uint32_t *list = lists[region]->get();
    // With a length of 3, index 2 reads the last key and index 3 gives 0.
    return list && index < lengths[region] ? list[index] : 0;
}

bool AutosculptSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    // The base result is what gets returned in every case; the zone amounts below are stored
    // whether or not it was true.
    const bool ok = StandardSelectablePart::Install(record, blueprint);
    if (!record)
        return ok;
    for (int r = 0; r < GetNumRegionsForThisPart(); ++r) {
        const AutoSculptRegionID carRegion = MapSelectableRegionToRegion(r);
        // The front tyres' regions map to no region: nothing to store.
        if (!ValidCarRegion(carRegion))
            continue;
        for (int z = 0; z < kZones; ++z)
            record->SetSculptZoneAmount(
                blueprint, carRegion, z,
                mAutoSculptRegionSliders[r].GetSculptZoneAmount(static_cast<SculptZoneID>(z)));
    }
    return ok;
}

bool AutosculptSelectablePart::Install(RideInfo *ride) {
    const bool ok = StandardSelectablePart::Install(ride);
    if (!ride)
        return ok;
    const int n = GetNumRegionsForThisPart();
    for (int r = 0; r < n; ++r) {
        const AutoSculptRegionID carRegion = MapSelectableRegionToRegion(r);
        if (!ValidCarRegion(carRegion))
            continue;
        for (int z = 0; z < kZones; ++z)
            ride->mAutoSculpt.mRegionList[carRegion].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z),
                mAutoSculptRegionSliders[r].GetSculptZoneAmount(static_cast<SculptZoneID>(z)));
    }
    // A second pass, so that every region of this part already has its new amounts in the ride
    // before the first PropagatePose call, which is handed the whole ride.
    for (int r = 0; r < n; ++r) {
        const AutoSculptRegionID carRegion = MapSelectableRegionToRegion(r);
        if (ValidCarRegion(carRegion))
            ride->mAutoSculpt.PropagatePose(ride, carRegion);
    }
    return ok;
}

// Nothing is copied when skip is set, which the list builders do when the caller passed a nonzero
// car type. The part's slot, kit fields and carbon flag must be set before the call, since they
// decide what matches.
void AutosculptSelectablePart::GetAutosculptValues(AutosculptSelectablePart *part, bool skip) {
    if (skip || !part)
        return;
    // The cart takes precedence over the car: once it holds an item for this slot, the installed
    // amounts below are not consulted.
    if (ShoppingCartItem *item = ShoppingCart::sCarts[PLAYER_1].IsPartTypeInCart(part->GetSlotId())) {
        ISelectablePart *inCart = item->GetBuyingPart();
        if (inCart && inCart->GetHALIDHash() == part->GetHALIDHash() &&
            inCart->IsCarbon() == part->IsCarbon() && inCart->IsReallyAutosculptable())
            for (int r = 0; r < kRegions; ++r)
                for (int z = 0; z < kZones; ++z)
                    part->mAutoSculptRegionSliders[r].SetSculptZoneAmount(
                        static_cast<SculptZoneID>(z),
                        inCart->GetSculptZoneAmount(static_cast<SculptZoneID>(z),
                                                    static_cast<FeCust::SELECTABLE_REGION>(r)));
        // Another choice in the cart leaves the values alone.
        return;
    }
    FECustomizationRecord *record = gCarCustomizeManager.GetTuningCarRecord();
    for (int r = 0; r < part->GetNumRegionsForThisPart(); ++r) {
        // Stays RegionNum unless the installed part proves to be the same choice, in which case
        // the sliders receive the installed amounts. Otherwise the check below skips the region
        // and leaves its sliders as they were.
        AutoSculptRegionID carRegion = RegionNum;
        if (part->IsBodyKit()) {
            uint32_t type = 0, number = 0;
            // Type and number must both agree, because numbering restarts for each kind:
            // autosculpt kit 0 and wide-body kit 0 are different choices.
            if (record && record->GetInstalledBodykit(gCarCustomizeManager.mBluePrintNumber, type, number) &&
                type == part->GetKitType() && number == part->GetKitNum())
                carRegion = part->MapSelectableRegionToRegion(r);
        } else {
            // Each region is checked against its own slot, so a part fitted at only one end of the
            // car takes amounts for that end alone.
            const CAR_SLOT_ID slot = part->MapSelectableRegionToSlot(r);
            DBCarPart installed{};
            if (gCarCustomizeManager.GetInstalledPart(slot, installed) &&
                installed.GetPartNameHash() == part->GetPart()->GetPartNameHash())
                carRegion = static_cast<AutoSculptRegionID>(ConvertSlotToRegion(slot));
        }
        if (!ValidCarRegion(carRegion))
            continue;
        for (int z = 0; z < kZones; ++z)
            part->mAutoSculptRegionSliders[r].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z),
                gCarCustomizeManager.GetInstalledRegionSculptValue(carRegion, z));
    }
}

void AutosculptSelectablePart::GetWheelAutosculptValues(AutosculptSelectablePart *part, bool,
                                                        RideInfo *ride) {
    if (!part || !ride)
        return;
    const CAR_SLOT_ID slot = part->GetSlotId();
    if (slot != CARSLOTID_WHEEL_FRONT && slot != CARSLOTID_WHEEL_REAR)
        return;
    // Copies one axle's amounts from the ride and flags the region, which makes
    // ResetAutosculptValues leave it alone.
    auto take = [&](CAR_SLOT_ID from) {
        const int r = MapSlotToSelectableRegion(from);
        const int carRegion = ConvertSlotToRegion(from);
        if (!ValidCarRegion(carRegion))
            return;
        for (int z = 0; z < kZones; ++z)
            part->mAutoSculptRegionSliders[r].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z),
                ride->mAutoSculpt.mRegionList[carRegion].GetSculptZoneAmount(static_cast<SculptZoneID>(z)));
        part->mAlreadyInitialized[r] = true;
    };
    // The ride must carry this very part on its own axle; if not, neither axle's amounts are
    // taken.
    const DBCarPart *own = ride->GetPart(slot);
    if (!own || !own->isValid || !(*own == *part->GetPart()))
        return;
    take(slot);
    const CAR_SLOT_ID other = slot == CARSLOTID_WHEEL_FRONT ? CARSLOTID_WHEEL_REAR : CARSLOTID_WHEEL_FRONT;
    const DBCarPart *onOther = ride->GetPart(other);
    if (!onOther || !onOther->isValid)
        return;
    // Without a secondary slot the other axle's shape is taken as it stands. With one, the
    // secondary part must equal what the ride has on that axle, or the shape would come from a
    // different wheel.
    if (part->GetSecondarySlot() == CARSLOTID_NUM ||
        (part->GetSecondaryPart()->isValid && *part->GetSecondaryPart() == *onOther))
        take(other);
}

void AutosculptSelectablePart::HandleBodyKits(bTList<ISelectablePart> &list, unsigned int, int carType) {
    // Must be read before ResolveCarType replaces carType, as the test is on what the caller
    // passed.
    const bool skip = carType != 0;
    carType = ResolveCarType(carType);
    const Attrib::Collection *carCollection =
        CarCollectionNamed(GetCarTypeName(static_cast<CarType>(carType)));
    if (!carCollection)
        return;
    const Attrib::Gen::car car(carCollection);
    const Attrib::Gen::car_art art(car.art().GetCollection());
    if (!art.GetConstCollection())
        return;
    // One database part serves as the template for all the kits; add copies it and swaps in the
    // kit's attributes, number and type. Those are set before construction because
    // GetAutosculptValues compares them with the installed kit.
    DBCarPart templ{};
    CarPartDB.GetCarPart(templ, "HandleBodyKits", carType, static_cast<int>(CARSLOTID_BODY), 1, 0u);
    auto add = [&](uint32_t kitKey, KIT_TYPE type, uint32_t number) {
        DBCarPart handle = templ;
        handle.partAttributes.set(Attrib::FindCollection(Attrib::Gen::car_kit::ClassKey(), kitKey));
        handle.kitNum = static_cast<uint16_t>(number);
        handle.materialFlags = static_cast<uint16_t>(type);
        auto *part = new AutosculptSelectablePart(handle, CARSLOTID_BODY);
        GetAutosculptValues(part, skip);
        list.AddTail(part);
    };
    // The stock kit comes first, then the autosculpt kits, then the wide-body ones, so a car with
    // two autosculpt kits and one wide-body kit gets four entries.
    add(kStockKit, KIT_TYPE_STOCK, 0);
    for (uint32_t k = 0; k < art.Num_autosculpt_art_to_kit(); ++k)
        add(kAutosculptKit, KIT_TYPE_AUTOSCULPT, k);
    for (uint32_t k = 0; k < art.Num_widebody_art_to_kit(); ++k)
        add(kWidebodyKit, KIT_TYPE_WIDEBODY, k);
}

void AutosculptSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int unused,
                                            int carType, bool carbonVariants, int secondSlot) {
    if (slot == CARSLOTID_BODY) {
        HandleBodyKits(list, static_cast<unsigned>(unused), carType);
        return;
    }
    const bool skip = carType != 0;
    carType = ResolveCarType(carType);
    if (!KnownCarType(carType))
        return;
    const bool wheels = slot == CARSLOTID_WHEEL_FRONT || slot == CARSLOTID_WHEEL_REAR;
    // Only wheels need the preview ride. If it could not be allocated, GetWheelAutosculptValues
    // returns at once on the null ride and the wheels are still listed.
    bTempHeapObject<RideInfo> ride;
    if (wheels && ride.get())
        gCarCustomizeManager.CreatePreviewRideInfo(ride.get());
    // Every path out of the callback returns true, so an entry that is passed over ends the same
    // way as one that was listed.
    ForEachListedPart(carType, slot, [&](const Attrib::Collection *, uint32_t previous) {
        DBCarPart first{};
        int kitMin = 0, kitMax = 0;
        uint32_t slotsIndex = 0, partIndex = 0;
        bool streamed = false;
        if (!FirstOfListedPart(carType, slot, previous, first, kitMin, kitMax, slotsIndex, partIndex,
                               streamed))
            return true;
        if (slot == CARSLOTID_EXHAUST &&
            Attrib::Gen::car_part(first.partAttributes.get()).part_type() != kExhaustUniversal)
            return true;
        // The kit range includes both ends. With kits 0 to 2 and carbon variants asked for, a roof
        // scoop gives at most 1 + 2 + 2 = 5 parts, while an exhaust skips kit 0 and gives at most
        // 4.
        for (int k = kitMin; k <= kitMax; ++k) {
            if (slot == CARSLOTID_EXHAUST && k == 0)
                continue;
            const int variants = carbonVariants && !(slot == CARSLOTID_ROOFSCOOP && k == 0) ? 2 : 1;
            for (int v = 0; v < variants; ++v) {
                DBCarPart handle{};
                if (!CarPartDB.GetPartByIndex(handle, carType, slotsIndex, partIndex,
                                              static_cast<uint32_t>(k), slot) ||
                    !handle.isValid || handle.GetModelNameHash(0, 0, 0) == 0)
                    continue;
                // Kit 0 is exempt from the streaming test; any other kit is left out unless its
                // model is streamed.
                if (k != 0 && !IsModelStreamed(handle))
                    continue;
                auto *part = new AutosculptSelectablePart(handle, slot);
                part->mPart.kitNum = static_cast<uint16_t>(k);
                // The carbon flag and secondary slot have to be set before the amounts are
                // fetched: the cart match compares the first and the wheel match reads the second.
                part->SetCarbon(v == 1);
                part->SetSecondarySlot(static_cast<CAR_SLOT_ID>(secondSlot));
                if (wheels)
                    GetWheelAutosculptValues(part, skip, ride.get());
                else
                    GetAutosculptValues(part, skip);
                // The list now refers to a heap object that nothing in this method deletes.
                list.AddTail(part);
            }
        }
        return true;
    });
}
