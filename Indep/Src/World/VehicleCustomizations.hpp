#pragma once
// One blueprint of a car as the garage saves it: the part in each slot,
// paints, vinyl and decal layers, sculpting and tuning. The record is part
// of the career file, so its layout is fixed byte for byte (little-endian).

#include <cstddef>
#include <cstdint>

#include "Physics/PerformanceTypes.hpp"
#include "VinylSystem/VinylTransform.hpp"

class RideInfo;
namespace Attrib {
class Collection;
}

// The kinds of body kit (Database/VehicleDB.hpp lists them).
enum KIT_TYPE : uint32_t;

// A custom paint: the packed index of its group part, the hue swatch, and
// the two amounts.
struct CarPaintPartRecordPacked {
    uint16_t group;
    uint16_t hue;
    float saturation;
    float variance;
};

struct PackedVinylColor {
    int16_t huePart; // packed index of a body-paint swatch; -1 none
    uint8_t saturation;
    uint8_t brightness;
};

// Layers name parts of the car type's vector-vinyl slot (-1 none).
struct PackedVinylLayer {
    int16_t vinylPart;
    VinylSystem::VinylTransformPacked transform;
    PackedVinylColor colors[4];
};

struct PackedDecalLayer {
    int16_t decalPart;
    VinylSystem::VinylTransformPacked transform;
    PackedVinylColor color;
};

struct VehicleCustomizations {
    static constexpr int kNumParts = 165;
    static constexpr int kNumPaints = 12;
    static constexpr int kNumLayers = 20;
    static constexpr int kNumMorphRegions = 41;
    static constexpr int kNumMorphZones = 11;
    static constexpr int kNumTuningValues = 32;

    int16_t InstalledParts[kNumParts]; // packed part index per car slot; -1 none
    uint8_t customPaintsValid[kNumPaints];
    uint8_t pad342[2];
    CarPaintPartRecordPacked customPaints[kNumPaints];
    uint8_t partBaseMaterials[kNumPaints]; // 0..7
    BluePrintType bluePrintType;
    KIT_TYPE kitType;
    uint32_t kitNum;
    float RideHeight;
    PackedVinylLayer VinylLayers[kNumLayers];
    int32_t VinylMirrorBits; // bit i: layer i mirrored
    int32_t NumVinylLayers;  // 0..20
    PackedDecalLayer DecalLayers[kNumLayers];
    int32_t DecalMirrorBits;
    int32_t NumDecalLayers;
    int32_t LiveryID;                                      // -1 none
    uint8_t MorphValues[kNumMorphRegions][kNumMorphZones]; // percent
    uint8_t pad1787;
    float PhysicsTuning[kNumTuningValues];
    int32_t Type; // car type

    // The stock car: no parts, layers, paints or tuning. The custom paints,
    // the mirror bits and the car type are left as they are.
    bool Default();
    // Every byte cleared, then Default().
    void Empty();
    void EmptyTuningValues();
    // The saved blueprint as a blueprint kind: one outside the four reads
    // as the first.
    int GetBluePrintIndex() const;
    // The configuration of a ride, or of a preset ride collection (only its
    // blueprint so far; null reads nothing).
    void ReadFrom(const RideInfo &ride);
    void ReadFromPreset(const Attrib::Collection *presetride);
    void WriteTo(RideInfo &ride) const;
};

#include "World/VehicleCustomizationsLayout.inc"
