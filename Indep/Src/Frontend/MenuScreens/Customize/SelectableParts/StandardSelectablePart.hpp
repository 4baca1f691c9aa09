#pragma once
// A part of the part database offered for one slot of a car type.

#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "World/CarPart.hpp"
#include "World/CarPartDatabase.hpp"

class StandardSelectablePart : public ISelectablePart {
public:
    StandardSelectablePart(const DBCarPart &part, CAR_SLOT_ID slot) : mPart(part), mSlot(slot) {}
    explicit StandardSelectablePart(StandardSelectablePart *other);

    // Appends a new choice for each part the database has for the slot and
    // car type; the list's owner deletes them.
    static void GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int unused, int carType);

    uint32_t CartComparisonValue() override { return static_cast<uint32_t>(mSlot); }
    ISelectablePart *CopyPart() override { return new StandardSelectablePart(this); }
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    uint32_t GetHALIDHash() override;
    uint32_t GetCategoryHash() override;
    // Nothing for a part the car already owns.
    int GetPrice() override;
    uint32_t GetUniquePartID() override { return mPart.GetPartNameHash(); }
    // Without the parts' front-end data every mode may take the part.
    bool IsValidForMode(BluePrintType) override { return true; }
    bool IsCarbon() override { return (mPart.materialFlags & 1) != 0; }
    bool SetCarbon(bool carbon);
    bool IsBodyKit() { return GetSlotId() == CARSLOTID_BODY; }
    // Only the wheels take a matching part for the other axle.
    bool SetSecondarySlot(CAR_SLOT_ID slot);
    CAR_SLOT_ID GetSecondarySlot() const { return mSecondSlot; }
    void ClearSecondarySlot() { mSecondSlot = CARSLOTID_NUM; }
    void SetSlotId(CAR_SLOT_ID slot) { mSlot = slot; }
    DBCarPart *GetSecondaryPart() { return &mSecondPart; }
    int GetTier() override { return mPart.GetUpgradeLevel(); }
    bool GetIsStock() override { return mPart.GetUpgradeLevel() == 0; }
    bool GetIsInInventory(FECustomizationRecord *record) override;
    bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    DBCarPart *GetPart() override { return &mPart; }
    CAR_SLOT_ID GetSlotId() override { return mSlot; }

protected:
    // A new choice of kind Part for each part the car's slot list names
    // that the part packs hold, at its first kit.
    template <class Part>
    static void ListParts(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int carType) {
        ForEachListedPart(carType, slot, [&](const Attrib::Collection *, uint32_t previous) {
            DBCarPart part{};
            if (CarPartDB.GetCarPart(part, "GetPartsList", carType, slot, -1, previous) && part.isValid)
                list.AddTail(new Part(part, slot));
            return true;
        });
    }

public:
    // f(collection, key of the one before it) for each part collection the
    // car's list of a slot names, while f answers true.
    template <class F> static void ForEachListedPart(int carType, int slot, F f) {
        uint32_t slotsKey = 0, previous = 0;
        while (const Attrib::Collection *c =
                   CarPartDB.FindPartAttributes(slotsKey, carType, slot, previous)) {
            if (!f(c, previous))
                return;
            const uint32_t next = CollectionKeyOf(c);
            if (next == previous)
                return;
            previous = next;
        }
    }

protected:
    static uint32_t CollectionKeyOf(const Attrib::Collection *c);

    DBCarPart mPart;
    CAR_SLOT_ID mSlot;
    CAR_SLOT_ID mSecondSlot = CARSLOTID_NUM;
    DBCarPart mSecondPart{};
};
