#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"

namespace {

const struct {
    CAR_SLOT_ID Slot;
    int Region;
} kSlotRegions[] = {
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSlotRegions.inc"
};

} // namespace

int AutosculptSelectablePart::ConvertSlotToRegion(CAR_SLOT_ID slot) {
    for (const auto &e : kSlotRegions)
        if (e.Slot == slot)
            return e.Region;
    return 41;
}

void AutosculptSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int, int carType,
                                            bool, int) {
    ListParts<AutosculptSelectablePart>(slot, list, carType);
}
