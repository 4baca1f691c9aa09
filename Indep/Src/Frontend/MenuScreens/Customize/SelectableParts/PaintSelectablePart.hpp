#pragma once
// A paint choice for one paintable area: the swatch (the colour, the part of
// the area's swatch slot), the paint group (the finish, the part of its
// group slot) and the palette's saturation and brightness steps. It can
// paint a second area alike with the parts of the same names there. Paint
// is free and never enters the inventory.

#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"

class PaintSelectablePart : public StandardSelectablePart {
public:
    PaintSelectablePart(const DBCarPart &swatch, CAR_SLOT_ID slot) : StandardSelectablePart(swatch, slot) {}
    explicit PaintSelectablePart(PaintSelectablePart *other);

    ISelectablePart *CopyPart() override { return new PaintSelectablePart(this); }
    // False for an area without a paint slot.
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    int GetPrice() override { return 0; }
    // The swatch's name.
    uint32_t GetCategoryHash() override { return GetHALIDHash(); }
    // Group, swatch and both steps; 0 without both collections.
    uint32_t GetUniquePartID() override;
    bool GetColourPartData(FeCust::ColourPartData *data) override;
    // The paint group's front-end data; null without a group.
    using StandardSelectablePart::GetFEPartData;
    virtual const FEPartData *GetFEPartData();

    void SetGroup(CAR_SLOT_ID slot, const DBCarPart &group) {
        mGroupSlot = slot;
        mGroup = group;
    }
    void SetSaturation(uint8_t s) { mSaturation = s; }
    void SetBrightness(uint8_t b) { mBrightness = b; }
    uint8_t GetSaturation() const { return mSaturation; }
    uint8_t GetBrightness() const { return mBrightness; }
    const DBCarPart &GetGroup() const { return mGroup; }
    CAR_SLOT_ID GetGroupSlot() const { return mGroupSlot; }
    // The area painted alike (CARSLOTID_NUM for none).
    void SetSecondPaintSlots(CAR_SLOT_ID swatch, CAR_SLOT_ID group) {
        mSecondSlot = swatch;
        mSecondGroupSlot = group;
    }
    CAR_SLOT_ID GetSecondGroupSlot() const { return mSecondGroupSlot; }

    // The swatch's hue as a fraction of a turn; 0 without a swatch.
    float GetHue();
    // The second area's parts with this paint's steps.
    bool GetSecondaryColourPartData(FeCust::ColourPartData *data);
    // The part of the same name in another slot of the customised car.
    static bool GetEquivalentPart(CAR_SLOT_ID slot, const DBCarPart &part, DBCarPart &out);
    // A new paint of the equivalents in the two slots (invalid handles where
    // there are none), same steps; the caller owns it.
    PaintSelectablePart *GetEquivalentPart(CAR_SLOT_ID slot, CAR_SLOT_ID groupSlot);

    // Appends a paint for every kit of every part of the slot, in database
    // order; the list's owner deletes them.
    static void GetPartsList(CAR_SLOT_ID slot, bTList<PaintSelectablePart> &list);
    // The first part of the slot whose LANGUAGEHASH is the hash.
    static bool GetGroupPart(DBCarPart &out, uint32_t nameHash, CAR_SLOT_ID slot);
    // The swatch slot's paint slot (stored steps, the ride's custom paint);
    // -1 for other slots.
    static int MapCarSlotToPaintSlot(CAR_SLOT_ID slot);
    // The ride's paint factors of the steps: 13 saturation and 8 brightness
    // steps from 1 down to 0.
    static float SaturationFactor(uint8_t step);
    static float BrightnessFactor(uint8_t step);

private:
    uint8_t mSaturation = 0;
    uint8_t mBrightness = 0;
    DBCarPart mGroup{};
    CAR_SLOT_ID mGroupSlot = CARSLOTID_NUM;
    CAR_SLOT_ID mSecondGroupSlot = CARSLOTID_NUM;
};
