#pragma once
// The configuration of one car: the part installed in each of its 165 part
// slots and the race family it is set up for.

#include "Physics/PerformanceTypes.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"

namespace Attrib::Gen {
class presetride;
class pvehicle;
} // namespace Attrib::Gen

class RideInfo {
public:
    // Every slot empty, set up for grip.
    RideInfo();

    // The slot's part, null when the slot is empty or not one of 0 to 164.
    const DBCarPart *GetPart(int slot) const;
    // A null or invalid part empties the slot; a valid one is copied in.
    void SetCarPart(int slot, const DBCarPart *part);

    // The configuration a preset ride describes; a preset without a
    // collection changes nothing.
    void Init(const Attrib::Gen::presetride &preset);

    // Makes the car's attributes carry this configuration (a dynamic
    // collection); false when it cannot. Parts change no attributes yet.
    bool WriteTo(Attrib::Gen::pvehicle &attributes, bool dynamic) const;

    BluePrintType GetBluePrintType() const { return bluePrintType; }
    void SetBluePrintType(BluePrintType type) { bluePrintType = type; }

    DBCarPart mPartsTable[CARSLOTID_NUM];
    BluePrintType bluePrintType;
};
