/*
 * Answers the menus' questions about one database part and puts that part on a stored record or a
 * live ride. Names, tier, brand, price and mode checks start from GetFEPartData and have a
 * fallback for a part without that data. When the slot is CARSLOTID_BODY, ownership and install
 * work on a whole kit, and mPart.materialFlags then holds the kit type instead of paint and carbon
 * bits. For listing, the car type is resolved first, then FirstOfListedPart gives each
 * collection's kit range and database position to the loops in the header.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Misc/Startup.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/part_art.hpp"
#include "Generated/AttribSys/part_fedata.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "World/CarInfo.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "World/RideInfo.hpp"

static_assert(Attrib::Gen::part_art::ClassKey() == 0x5726A0B8u);

namespace {

// IsCarbon tests this same bit with a literal 1, so the two must change together.
constexpr uint16_t kCarbonFlag = 1;
// The car's paint sub-part index flags, counted from bit 12 of a part's
// material flags; an install keeps the first.
constexpr uint16_t PaintSubPartIndexMask[4] = {1, 2, 4, 8};
constexpr uint16_t PaintSubPartIndexShift[4] = {0, 1, 2, 3};
// Works out to (1 << 0) << 12, which is 0x1000.
constexpr uint16_t kPaintSubPart0 =
    static_cast<uint16_t>((PaintSubPartIndexMask[0] << PaintSubPartIndexShift[0]) << 12);

} // namespace

// The second slot and part go along, so a copy made by CopyPart installs the same pair.
StandardSelectablePart::StandardSelectablePart(StandardSelectablePart *other)
    : mPart(*other->GetPart()), mSlotId(other->GetSlotId()), mSecondSlot(other->mSecondSlot),
      mSecondPart(other->mSecondPart) {
    SetOverrideNameHash(other->GetOverrideNameHash());
}

void StandardSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int, int carType) {
    ListParts<StandardSelectablePart>(slot, list, carType);
}

const FEPartData *StandardSelectablePart::FEPartDataOf(const Attrib::Collection *partCollection,
                                                       uint32_t kit) {
    if (!partCollection)
        return nullptr;
    // Parts and kits alike begin their layout with the reference.
    const Attrib::Gen::car_part part(partCollection);
    const Attrib::Collection *data = part.fe_data().GetCollection();
    if (!data)
        return nullptr;
    const Attrib::Gen::part_fedata fe(data);
    Attrib::Attribute entries;
    fe.partData(entries);
    // The type is looked up by name on the first call and kept for later ones.
    static const Attrib::Type kType = Attrib::TypeDesc::NameToType("FEPartData");
    // A list of another record type is not this one's.
    if (!entries.IsValid() || entries.GetType() != kType)
        return nullptr;
    // The kit number itself is the index into the list.
    return &fe.partData(kit);
}

const FEPartData *StandardSelectablePart::GetFEPartData() const {
    return mPart.isValid ? FEPartDataOf(mPart.partAttributes.get(), mPart.kitNum) : nullptr;
}

// Without front-end data, or with data that names nothing (0, as the
// disc's shared price lists), a part goes by its own name, which the data
// layer's marker awards look parts up by.
uint32_t StandardSelectablePart::GetHALIDHash() {
    const FEPartData *d = GetFEPartData();
    // The carbon bit selects another name, so SetCarbon can change what this returns.
    uint32_t h = d ? (IsCarbon() ? d->CF_HAL_ID : d->HAL_ID) : 0;
    if (h == 0)
        h = mPart.GetPartNameHash();
    // Callers never see 0 or all ones as a name. An id of 0xFFFFFFFF in the data skips the
    // fallback above and becomes kNamelessPart directly.
    return h == 0 || h == 0xFFFFFFFFu ? kNamelessPart : h;
}

// GetIsStock and GetIsUnlocked both rest on this value, so for a part without front-end data the
// upgrade level decides them.
int StandardSelectablePart::GetTier() {
    const FEPartData *d = GetFEPartData();
    return d ? d->tier : mPart.GetUpgradeLevel();
}

uint32_t StandardSelectablePart::GetBrandNameHash() {
    const FEPartData *d = GetFEPartData();
    return d ? d->BrandHALId : 0;
}

uint32_t StandardSelectablePart::GetLogoHash() {
    const FEPartData *d = GetFEPartData();
    return d ? d->LogoTextureId : 0;
}

uint32_t StandardSelectablePart::GetDetailHash() {
    const FEPartData *d = GetFEPartData();
    return d ? d->DetailHash : 0;
}

const void *StandardSelectablePart::GetPartDetails() {
    const FEPartData *d = GetFEPartData();
    return d ? d->PartDetails.get() : nullptr;
}

// Without front-end data every mode may take the part.
bool StandardSelectablePart::IsValidForMode(BluePrintType mode) {
    return IsDataValidForMode(GetFEPartData(), mode);
}

bool StandardSelectablePart::IsDataValidForMode(const FEPartData *d, BluePrintType mode) {
    if (!d)
        return true;
    // Once data exists, a mode outside 0 to 3 is refused, while a part without data has already
    // been accepted above.
    switch (static_cast<int>(mode)) {
    case 0:
        return d->grip != 0;
    case 1:
        return d->drift != 0;
    case 2:
        return d->drag != 0;
    case 3:
        return d->speed != 0;
    default:
        return false;
    }
}

// Tiers 0 to 3 are always there; tier 4 once owned, or with everything unlocked.
bool StandardSelectablePart::GetIsUnlocked() {
    if (AllContentUnlocked)
        return true;
    if (GetTier() < 4)
        return true;
    return gCarCustomizeManager.IsPartInInventory(this);
}

uint32_t StandardSelectablePart::GetCategoryHash() {
    const char *name = GetCarSlotNameFromID(mSlotId);
    // A slot without a name hashes the bare prefix, so the format is not handed a null string.
    return FE::String::HashString("CART_ITEM_DESC_%s", name ? name : "");
}

int StandardSelectablePart::GetPrice() {
    // Ownership is checked before the data. A result of 0 can also mean missing front-end data, so
    // it does not prove that the part is owned.
    if (gCarCustomizeManager.IsPartInInventory(this))
        return 0;
    const FEPartData *d = GetFEPartData();
    return d ? d->price : 0;
}

bool StandardSelectablePart::SetCarbon(bool carbon) {
    if (!mPart.isValid)
        return false;
    // Only bit 0 changes: 0x1000 becomes 0x1001 with carbon and goes back to 0x1000 without. The
    // cast is needed because the bit operations yield an int.
    mPart.materialFlags = static_cast<uint16_t>(carbon ? mPart.materialFlags | kCarbonFlag
                                                       : mPart.materialFlags & ~kCarbonFlag);
    return true;
}

bool StandardSelectablePart::GetIsInInventory(FECustomizationRecord *record) {
    if (!record)
        return false;
    // A kit is looked up by its type and number, as it stands for more than the single part in
    // mPart.
    if (IsBodyKit())
        return record->IsBodykitInInventory(mPart.materialFlags, mPart.kitNum);
    return record->IsPartInInventory(&mPart);
}

bool StandardSelectablePart::GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    if (IsBodyKit())
        return record->IsBodykitInstalled(blueprint, mPart.materialFlags, mPart.kitNum);
    DBCarPart installed{};
    // Only the main slot is compared; a second wheel part does not affect the answer.
    return record->GetInstalledPart(mSlotId, blueprint, installed) && installed == mPart;
}

bool StandardSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    if (IsBodyKit()) {
        // Both results are stored before they are combined, so a failed install does not skip the
        // inventory step through short-circuiting. The part branch below does the same.
        const bool installed = record->SetBodykitInstalled(blueprint, mPart.materialFlags, mPart.kitNum);
        const bool owned = record->AddBodykitToInventory(mPart.materialFlags, mPart.kitNum);
        return installed && owned;
    }
    const bool set = record->SetInstalledPart(mSlotId, &mPart, blueprint);
    const bool added = record->AddPartToInventory(mSlotId, &mPart);
    bool ok = set && added;
    // Both tests matter: ClearSecondarySlot resets only the slot and leaves the old mSecondPart in
    // place.
    if (mSecondSlot != CARSLOTID_NUM && mSecondPart.isValid) {
        const bool set2 = record->SetInstalledPart(mSecondSlot, &mSecondPart, blueprint);
        const bool added2 = record->AddPartToInventory(mSecondSlot, &mSecondPart);
        ok = ok && set2 && added2;
    }
    return ok;
}

bool StandardSelectablePart::Install(RideInfo *ride) {
    if (!ride)
        return false;
    if (IsBodyKit()) {
        // The paint of the car survives a kit change.
        uint16_t flags[19] = {};
        // The flags must be read before CreateRideForKit changes the parts. They are kept by
        // paintable index, so both loops have to walk the same 19 indices. A slot that is empty
        // now keeps 0.
        for (uint32_t i = 0; i < 19; ++i) {
            const CAR_SLOT_ID slot = RideInfo::GetPaintableSlotID(i);
            // An index may map to no real slot, and such a value must not reach GetPart.
            if (static_cast<int>(slot) < 0 || slot >= CARSLOTID_NUM)
                continue;
            if (const DBCarPart *p = ride->GetPart(slot))
                flags[i] = p->materialFlags;
        }
        const KIT_TYPE type = static_cast<KIT_TYPE>(mPart.materialFlags);
        // An autosculpt kit is applied on top of stock kit 0. Only the result of the second call
        // is returned.
        if (type == KIT_TYPE_AUTOSCULPT)
            ride->CreateRideForKit(KIT_TYPE_STOCK, 0, true);
        const bool ok = ride->CreateRideForKit(type, mPart.kitNum, true);
        for (uint32_t i = 0; i < 19; ++i) {
            const CAR_SLOT_ID slot = RideInfo::GetPaintableSlotID(i);
            if (static_cast<int>(slot) < 0 || slot >= CARSLOTID_NUM)
                continue;
            if (DBCarPart *p = ride->GetPart(slot)) {
                DBCarPart copy = *p;
                // The whole flag word is replaced, not just the paint bits, so flags the new kit
                // gave this part are lost. A slot that was empty before the change gets 0.
                copy.materialFlags = flags[i];
                ride->SetPart(slot, &copy, true);
            }
        }
        return ok;
    }
    // Carries the first paint sub-part bit from the part on the car to the new one, which has to
    // happen before SetPart replaces the old part. With 0x3000 on the car and 0x0001 on the new
    // part, the result is 0x1001. The part is taken by reference, so mPart or mSecondPart keeps
    // the bit after the install.
    auto put = [ride](int slot, DBCarPart &part) {
        if (const DBCarPart *on = ride->GetPart(slot))
            if (on->materialFlags & kPaintSubPart0)
                part.materialFlags = static_cast<uint16_t>(part.materialFlags | kPaintSubPart0);
        ride->SetPart(slot, &part, true);
    };
    put(mSlotId, mPart);
    if (mSecondSlot != CARSLOTID_NUM && mSecondPart.isValid)
        put(mSecondSlot, mSecondPart);
    return true;
}

bool StandardSelectablePart::SetSecondarySlot(CAR_SLOT_ID slot) {
    if (slot != CARSLOTID_WHEEL_FRONT && slot != CARSLOTID_WHEEL_REAR)
        return false;
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    if (!car || !mPart.partAttributes.get())
        return false;
    const int type = car->GetType();
    const int index = CarPartDB.GetSlotIndex(type, slot);
    // The match is made by part name, because the position in this slot's list belongs to the
    // other axle and has to be found anew.
    const int partIndex = CarPartDB.FindPartIndexInSlot(type, slot, mPart.GetPartNameHash());
    if (index < 0 || partIndex < 0)
        return false;
    DBCarPart found{};
    if (!CarPartDB.GetPartByIndex(found, type, static_cast<uint32_t>(index), static_cast<uint32_t>(partIndex),
                                  mPart.kitNum, slot) ||
        !found.isValid)
        return false;
    // The members are set only after every lookup has succeeded, so a false return leaves an
    // earlier second part as it was.
    mSecondPart = found;
    mSecondSlot = slot;
    return true;
}

// A carType of 0 stands for "not given". The result is still 0 when no car is being customised,
// and KnownCarType then decides whether anything is listed.
int StandardSelectablePart::ResolveCarType(int carType) {
    if (carType != 0)
        return carType;
    return gCarCustomizeManager.TuningCar ? static_cast<int>(gCarCustomizeManager.TuningCar->GetType()) : 0;
}

bool StandardSelectablePart::KnownCarType(int carType) {
    // A type counts as known when it has a name; ListParts adds nothing for others.
    return GetCarTypeName(static_cast<CarType>(carType)) != nullptr;
}

bool StandardSelectablePart::FirstOfListedPart(int carType, int slot, uint32_t previous, DBCarPart &first,
                                               int &kitMin, int &kitMax, uint32_t &slotsIndex,
                                               uint32_t &partIndex, bool &streamed) {
    if (!CarPartDB.GetCarPart(first, "GetPartsList", carType, slot, -1, previous) || !first.isValid ||
        !first.partAttributes.get())
        return false;
    const Attrib::Gen::car_part attrs(first.partAttributes.get());
    // The ends are clamped separately, so a range of -1 to 3 is listed as kits 0 to 3.
    kitMin = attrs.kit_min() < 0 ? 0 : attrs.kit_min();
    kitMax = attrs.kit_max() > 0xFFFF ? 0xFFFF : attrs.kit_max();
    // This compares the unclamped values, so a range such as 3 to 1 is rejected here.
    if (attrs.kit_max() < attrs.kit_min())
        return false;
    uint32_t kit = 0;
    // The two indices let ForEachKit fetch each further kit by position without repeating the name
    // search. The kit found here is not passed on.
    if (!CarPartDB.FindPartIndex(first, carType, slotsIndex, partIndex, kit))
        return false;
    const Attrib::RefSpec &art = attrs.art();
    // Only art that refers to an existing part_art collection makes the part subject to the model
    // check; other parts are offered for each kit the database returns.
    streamed = art.GetClassKey() == Attrib::Gen::part_art::ClassKey() && art.GetCollection();
    return true;
}

// Before any geometry pack's headers are in, nothing can be found missing
// from them: the part is offered.
bool StandardSelectablePart::IsModelStreamed(const DBCarPart &part) {
    if (StreamingSolidPackLoader.NumLoadedStreamingPacks == 0)
        return true;
    // A model hash of 0 counts as a missing model.
    const uint32_t model = part.GetModelNameHash(0, 0, 0);
    return model != 0 && StreamingSolidPackLoader.GetStreamingEntry(model) != nullptr;
}

uint32_t StandardSelectablePart::CollectionKeyOf(const Attrib::Collection *c) {
    // Null gives 0, the value ForEachListedPart starts from, and that walk stops when a key equals
    // the one before it.
    return c ? c->GetKey() : 0;
}
