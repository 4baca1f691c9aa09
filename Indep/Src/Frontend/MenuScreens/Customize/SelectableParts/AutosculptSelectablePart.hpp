#pragma once
// The body-sculpt parts of the customisation screens. Until those screens
// exist this is what the car code asks of them: the region of a car slot.

#include "World/CarSlotID.hpp"

class AutosculptSelectablePart {
public:
    // The body-sculpt region a slot's part reshapes; 41 (none) for others.
    static int ConvertSlotToRegion(CAR_SLOT_ID slot);
};
