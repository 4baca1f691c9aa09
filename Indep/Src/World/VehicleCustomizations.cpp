#include "World/VehicleCustomizations.hpp"

#include <cstring>

#include "Generated/AttribSys/presetride.hpp"
#include "World/RideInfo.hpp"

void VehicleCustomizations::EmptyTuningValues() {
    std::memset(tuningValues, 0, sizeof(tuningValues));
}

void VehicleCustomizations::Empty() {
    std::memset(this, 0, sizeof(*this));
    std::memset(partSlots, 0xFF, sizeof(partSlots));
    std::memset(vinylLayers, 0xFF, sizeof(vinylLayers));
    std::memset(decalLayers, 0xFF, sizeof(decalLayers));
    bluePrintType = BLUEPRINT_GRIP;
    kitType = 1; // stock
    kitNum = 0;
    RideHeight = 0.5f;
    LiveryID = -1;
    EmptyTuningValues();
}

bool VehicleCustomizations::Default() {
    Empty();
    return true;
}

void VehicleCustomizations::ReadFrom(const RideInfo &ride) {
    bluePrintType = ride.GetBluePrintType();
}

void VehicleCustomizations::ReadFromPreset(const Attrib::Collection *presetride) {
    if (!presetride)
        return;
    const Attrib::Gen::presetride preset(presetride);
    bluePrintType = static_cast<BluePrintType>(preset.BluePrint());
}

void VehicleCustomizations::WriteTo(RideInfo &ride) const {
    ride.SetBluePrintType(bluePrintType);
}
