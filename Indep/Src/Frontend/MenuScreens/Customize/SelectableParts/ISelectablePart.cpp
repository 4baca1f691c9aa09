#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"

#include "World/CarPart.hpp"

bool ISelectablePart::IsEqualTo(ISelectablePart *other) {
    DBCarPart *mine = GetPart();
    if (!mine || !other)
        return false;
    DBCarPart *theirs = other->GetPart();
    if (!theirs)
        return false;
    return GetSlotId() == other->GetSlotId() && GetHALIDHash() == other->GetHALIDHash() &&
           mine->kitNum == theirs->kitNum && GetTier() == other->GetTier();
}
