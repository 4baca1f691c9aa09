#pragma once
// One blueprint of a car as the garage saves it: the part in each slot,
// paints, vinyl and decal layers, sculpting and tuning. The record is part
// of the career file, so its layout is fixed byte for byte.

#include <cstddef>
#include <cstdint>

#include "Physics/PerformanceTypes.hpp"

class RideInfo;
namespace Attrib {
class Collection;
}

struct VehicleCustomizations {
    static constexpr int kNumParts = 165;
    static constexpr int kNumPaints = 12;
    static constexpr int kNumTuningValues = 32;

    uint16_t partSlots[kNumParts];         // 0xFFFF: none
    uint8_t customPaintValid[kNumPaints];  // 330
    uint8_t paints[146];                   // 342: the custom paints
    uint8_t partBaseMaterials[kNumPaints]; // 488
    BluePrintType bluePrintType;           // 500
    int32_t LiveryID;                      // 504
    float RideHeight;                      // 508
    uint8_t NumVinylLayers;                // 512
    uint8_t NumDecalLayers;
    uint8_t kitType;
    uint8_t kitNum;
    uint8_t vinylLayers[520]; // 516: 20 layers
    uint8_t pad1036[8];
    uint8_t decalLayers[280]; // 1044: 20 layers
    int32_t carType;          // 1324
    uint8_t pad1328[8];
    uint8_t sculptData[451]; // 1336
    uint8_t pad1787;
    float tuningValues[kNumTuningValues]; // 1788
    uint32_t reserved;

    // The stock car: no parts, paints, layers or tuning.
    bool Default();
    // Every slot, layer and tuning value empty, the 12 paints invalid.
    void Empty();
    void EmptyTuningValues();
    // The configuration of a ride, or of a preset ride collection (only its
    // blueprint so far; null reads nothing).
    void ReadFrom(const RideInfo &ride);
    void ReadFromPreset(const Attrib::Collection *presetride);
    void WriteTo(RideInfo &ride) const;
};

static_assert(sizeof(VehicleCustomizations) == 1920);
static_assert(offsetof(VehicleCustomizations, partSlots) == 0);
static_assert(offsetof(VehicleCustomizations, customPaintValid) == 330);
static_assert(offsetof(VehicleCustomizations, partBaseMaterials) == 488);
static_assert(offsetof(VehicleCustomizations, vinylLayers) == 516);
static_assert(offsetof(VehicleCustomizations, decalLayers) == 1044);
static_assert(offsetof(VehicleCustomizations, sculptData) == 1336);
static_assert(offsetof(VehicleCustomizations, tuningValues) == 1788);
