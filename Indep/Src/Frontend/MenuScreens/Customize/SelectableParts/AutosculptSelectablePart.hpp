#pragma once
// The body-sculpt parts of the customisation screens: the region of a car
// slot, and the slot's parts as choices.

#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "World/CarSlotID.hpp"

class AutosculptSelectablePart : public StandardSelectablePart {
public:
    using StandardSelectablePart::StandardSelectablePart;
    explicit AutosculptSelectablePart(AutosculptSelectablePart *other) : StandardSelectablePart(other) {}
    ISelectablePart *CopyPart() override { return new AutosculptSelectablePart(this); }
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    // The slot's parts as sculptable choices, each with the car's part
    // slots (numSlots) to reshape.
    static void GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int unused, int carType,
                             bool sculpted, int numSlots);

    // The body-sculpt region a slot's part reshapes; 41 (none) for others.
    static int ConvertSlotToRegion(CAR_SLOT_ID slot);
};
