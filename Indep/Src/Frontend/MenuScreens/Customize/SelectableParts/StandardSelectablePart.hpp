#pragma once
// A part of the part database offered for one slot of a car type.

#include "Frontend/MenuScreens/Customize/SelectableParts/FEPartData.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "World/CarPart.hpp"
#include "World/CarPartDatabase.hpp"

class StandardSelectablePart : public ISelectablePart {
public:
    StandardSelectablePart(const DBCarPart &part, CAR_SLOT_ID slot) : mPart(part), mSlotId(slot) {}
    explicit StandardSelectablePart(StandardSelectablePart *other);

    // Appends a new choice for each part the database has for the slot and
    // car type; the list's owner deletes them.
    static void GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int unused, int carType);

    uint32_t CartComparisonValue() override { return static_cast<uint32_t>(mSlotId); }
    ISelectablePart *CopyPart() override { return new StandardSelectablePart(this); }
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    uint32_t GetHALIDHash() override;
    uint32_t GetCategoryHash() override;
    // Nothing for a part the car already owns.
    int GetPrice() override;
    uint32_t GetUniquePartID() override { return mPart.GetPartNameHash(); }
    int GetTier() override;
    uint32_t GetBrandNameHash() override;
    uint32_t GetLogoHash() override;
    uint32_t GetDetailHash() override;
    const void *GetPartDetails() override;
    bool GetIsUnlocked() override;
    bool IsValidForMode(BluePrintType mode) override;
    // Whether front-end data lets a car of the mode take its part (any mode
    // without data).
    static bool IsDataValidForMode(const FEPartData *data, BluePrintType mode);
    bool IsCarbon() override { return (mPart.materialFlags & 1) != 0; }
    bool SetCarbon(bool carbon);
    // The part's front-end data for its kit: null without a part, or when
    // its collection names none.
    virtual const FEPartData *GetFEPartData() const;
    // The same for a part collection and kit (an entry the collection lacks
    // reads as zeros).
    static const FEPartData *FEPartDataOf(const Attrib::Collection *partCollection, uint32_t kit);
    bool IsBodyKit() { return GetSlotId() == CARSLOTID_BODY; }
    // Only the wheels take a matching part for the other axle.
    bool SetSecondarySlot(CAR_SLOT_ID slot);
    CAR_SLOT_ID GetSecondarySlot() const { return mSecondSlot; }
    void ClearSecondarySlot() { mSecondSlot = CARSLOTID_NUM; }
    void SetSlotId(CAR_SLOT_ID slot) { mSlotId = slot; }
    DBCarPart *GetSecondaryPart() { return &mSecondPart; }
    bool GetIsStock() override { return GetTier() == 0; }
    bool GetIsInInventory(FECustomizationRecord *record) override;
    bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    DBCarPart *GetPart() override { return &mPart; }
    CAR_SLOT_ID GetSlotId() override { return mSlotId; }

protected:
    // A new choice of kind Part for each kit from kit_min to kit_max of each
    // part the car's slot list names, in database order; a part whose art
    // streams is offered only for kits whose model the solid pack holds.
    template <class Part>
    static void ListParts(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int carType) {
        carType = ResolveCarType(carType);
        if (!KnownCarType(carType))
            return;
        ForEachListedPart(carType, slot, [&](const Attrib::Collection *, uint32_t previous) {
            ForEachKit(carType, slot, previous, [&](DBCarPart &part) { list.AddTail(new Part(part, slot)); });
            return true;
        });
    }
    // f(part) for each offered kit of the listed part after previous.
    template <class F> static void ForEachKit(int carType, int slot, uint32_t previous, F f) {
        DBCarPart first{};
        int kitMin = 0, kitMax = 0;
        uint32_t slotsIndex = 0, partIndex = 0;
        bool streamed = false;
        if (!FirstOfListedPart(carType, slot, previous, first, kitMin, kitMax, slotsIndex, partIndex,
                               streamed))
            return;
        for (int k = kitMin; k <= kitMax; ++k) {
            DBCarPart part{};
            if (!CarPartDB.GetPartByIndex(part, carType, slotsIndex, partIndex, static_cast<uint32_t>(k),
                                          slot) ||
                !part.isValid)
                continue;
            if (streamed && !IsModelStreamed(part))
                continue;
            f(part);
        }
    }
    // The car type a list is for: the given one, else the customised car's.
    static int ResolveCarType(int carType);
    static bool KnownCarType(int carType);
    // The listed part after previous at its lowest kit, its kit range (kit
    // numbers are 16-bit; a range the other way round is empty) and where
    // the database keeps it; false when it is not to be listed.
    static bool FirstOfListedPart(int carType, int slot, uint32_t previous, DBCarPart &first, int &kitMin,
                                  int &kitMax, uint32_t &slotsIndex, uint32_t &partIndex, bool &streamed);
    static bool IsModelStreamed(const DBCarPart &part);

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
    CAR_SLOT_ID mSlotId;
    CAR_SLOT_ID mSecondSlot = CARSLOTID_NUM;
    DBCarPart mSecondPart{};
};
