#include "World/VehicleCustomizations.hpp"

#include <cstring>

#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "World/RideInfo.hpp"

void VehicleCustomizations::EmptyTuningValues() {
    std::memset(PhysicsTuning, 0, sizeof(PhysicsTuning));
}

bool VehicleCustomizations::Default() {
    std::memset(InstalledParts, 0xFF, sizeof(InstalledParts));
    std::memset(static_cast<void *>(VinylLayers), 0xFF, sizeof(VinylLayers));
    std::memset(static_cast<void *>(DecalLayers), 0xFF, sizeof(DecalLayers));
    NumVinylLayers = 0;
    NumDecalLayers = 0;
    bluePrintType = BLUEPRINT_GRIP;
    kitNum = 0;
    kitType = KIT_TYPE_STOCK;
    RideHeight = 0.5f;
    LiveryID = -1;
    std::memset(MorphValues, 0, sizeof(MorphValues));
    EmptyTuningValues();
    std::memset(customPaintsValid, 0, sizeof(customPaintsValid));
    std::memset(partBaseMaterials, 0, sizeof(partBaseMaterials));
    return true;
}

void VehicleCustomizations::Empty() {
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    Default();
}

int VehicleCustomizations::GetBluePrintIndex() const {
    const int index = static_cast<int>(bluePrintType);
    return index >= BLUEPRINT_FIRST && index <= BLUEPRINT_LAST ? index : BLUEPRINT_GRIP;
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
    ride.SetBluePrintType(static_cast<BluePrintType>(GetBluePrintIndex()));
}
