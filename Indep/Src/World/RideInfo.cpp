#include "World/RideInfo.hpp"

#include <cstring>

#include "Generated/AttribSys/presetride.hpp"
#include "World/VehicleCustomizations.hpp"

RideInfo::RideInfo() : mPartsTable(), bluePrintType(BLUEPRINT_GRIP) {}

void RideInfo::Init(const Attrib::Gen::presetride &preset) {
    if (!preset.GetConstCollection())
        return;
    VehicleCustomizations customizations;
    customizations.Default();
    customizations.ReadFromPreset(preset.GetConstCollection());
    customizations.WriteTo(*this);
}

const DBCarPart *RideInfo::GetPart(int slot) const {
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return nullptr;
    const DBCarPart &part = mPartsTable[slot];
    return part.isValid ? &part : nullptr;
}

void RideInfo::SetCarPart(int slot, const DBCarPart *part) {
    if (slot < 0 || slot >= CARSLOTID_NUM)
        return;
    DBCarPart &to = mPartsTable[slot];
    if (!part || !part->isValid) {
        std::memset(&to, 0, sizeof(to));
        return;
    }
    to = *part;
    to.isValid = 1;
}

bool RideInfo::WriteTo(Attrib::Gen::pvehicle &, bool) const {
    return true;
}
