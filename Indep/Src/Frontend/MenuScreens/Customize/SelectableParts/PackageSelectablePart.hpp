#pragma once
// The parts of a performance package offered by the customisation screens:
// what a package entry (a part collection and a level) is for a car.

#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"

namespace Attrib {
class Collection;
}
struct FECarRecord;

class PackageSelectablePart {
public:
    // The part of the car's slot whose list names carPart, at kit level;
    // false when no slot of the car lists it or the packs lack the part.
    static bool BuildCarPart(const Attrib::Collection *carPart, int level, DBCarPart &part, CAR_SLOT_ID &slot,
                             const FECarRecord *carRecord);
};
