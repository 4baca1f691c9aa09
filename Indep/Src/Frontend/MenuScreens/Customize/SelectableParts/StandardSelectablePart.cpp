#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "World/RideInfo.hpp"

namespace {

constexpr uint16_t kCarbonFlag = 1;
constexpr uint16_t kPaintSubPart0 = 1u << 12;

} // namespace

StandardSelectablePart::StandardSelectablePart(StandardSelectablePart *other)
    : mPart(*other->GetPart()), mSlot(other->GetSlotId()), mSecondSlot(other->mSecondSlot),
      mSecondPart(other->mSecondPart) {
    SetOverrideNameHash(other->GetOverrideNameHash());
}

void StandardSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int, int carType) {
    ListParts<StandardSelectablePart>(slot, list, carType);
}

uint32_t StandardSelectablePart::GetHALIDHash() {
    const uint32_t h = mPart.GetPartNameHash();
    return h == 0 || h == 0xFFFFFFFFu ? kNamelessPart : h;
}

uint32_t StandardSelectablePart::GetCategoryHash() {
    const char *name = GetCarSlotNameFromID(mSlot);
    return FE::String::HashString("CART_ITEM_DESC_%s", name ? name : "");
}

// The parts' front-end data (price, names, tier) is not on the disc, so a
// part that is not owned has no price either.
int StandardSelectablePart::GetPrice() {
    return 0;
}

bool StandardSelectablePart::SetCarbon(bool carbon) {
    if (!mPart.isValid)
        return false;
    mPart.materialFlags = static_cast<uint16_t>(carbon ? mPart.materialFlags | kCarbonFlag
                                                       : mPart.materialFlags & ~kCarbonFlag);
    return true;
}

bool StandardSelectablePart::GetIsInInventory(FECustomizationRecord *record) {
    if (!record)
        return false;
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
    return record->GetInstalledPart(mSlot, blueprint, installed) && installed == mPart;
}

bool StandardSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    if (IsBodyKit()) {
        const bool installed = record->SetBodykitInstalled(blueprint, mPart.materialFlags, mPart.kitNum);
        const bool owned = record->AddBodykitToInventory(mPart.materialFlags, mPart.kitNum);
        return installed && owned;
    }
    const bool set = record->SetInstalledPart(mSlot, &mPart, blueprint);
    const bool added = record->AddPartToInventory(mSlot, &mPart);
    bool ok = set && added;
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
        for (uint32_t i = 0; i < 19; ++i) {
            const CAR_SLOT_ID slot = RideInfo::GetPaintableSlotID(i);
            if (static_cast<int>(slot) < 0 || slot >= CARSLOTID_NUM)
                continue;
            if (const DBCarPart *p = ride->GetPart(slot))
                flags[i] = p->materialFlags;
        }
        const KIT_TYPE type = static_cast<KIT_TYPE>(mPart.materialFlags);
        if (type == KIT_TYPE_AUTOSCULPT)
            ride->CreateRideForKit(KIT_TYPE_STOCK, 0, true);
        const bool ok = ride->CreateRideForKit(type, mPart.kitNum, true);
        for (uint32_t i = 0; i < 19; ++i) {
            const CAR_SLOT_ID slot = RideInfo::GetPaintableSlotID(i);
            if (static_cast<int>(slot) < 0 || slot >= CARSLOTID_NUM)
                continue;
            if (DBCarPart *p = ride->GetPart(slot)) {
                DBCarPart copy = *p;
                copy.materialFlags = flags[i];
                ride->SetPart(slot, &copy, true);
            }
        }
        return ok;
    }
    auto put = [ride](int slot, DBCarPart &part) {
        if (const DBCarPart *on = ride->GetPart(slot))
            if (on->materialFlags & kPaintSubPart0)
                part.materialFlags = static_cast<uint16_t>(part.materialFlags | kPaintSubPart0);
        ride->SetPart(slot, &part, true);
    };
    put(mSlot, mPart);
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
    const int partIndex = CarPartDB.FindPartIndexInSlot(type, slot, mPart.GetPartNameHash());
    if (index < 0 || partIndex < 0)
        return false;
    DBCarPart found{};
    if (!CarPartDB.GetPartByIndex(found, type, static_cast<uint32_t>(index), static_cast<uint32_t>(partIndex),
                                  mPart.kitNum, slot) ||
        !found.isValid)
        return false;
    mSecondPart = found;
    mSecondSlot = slot;
    return true;
}

uint32_t StandardSelectablePart::CollectionKeyOf(const Attrib::Collection *c) {
    return c ? c->GetKey() : 0;
}
