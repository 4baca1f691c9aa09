#pragma once
// One blueprint of a car as the garage saves it: the part in each slot,
// paints, vinyl and decal layers, sculpting and tuning. The record is part
// of the career file, so its layout is fixed byte for byte (little-endian).

#include <cstddef>
#include <cstdint>

#include "Physics/PerformanceTypes.hpp"
#include "VinylSystem/VinylTransform.hpp"

class RideInfo;
struct DBCarPart;
struct PresetRidePaint;
enum CAR_SLOT_ID : int;
namespace Attrib {
class Collection;
class RefSpec;
namespace Gen {
class presetride;
}
} // namespace Attrib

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

    // Conversions (the record should be defaulted first).
    void ReadFrom(const Attrib::Gen::presetride &preset);
    void ReadFrom(const RideInfo *ride);
    void WriteTo(RideInfo *ride) const;
    bool SetCustomPaintFromPresetRide(int carTypeKey, const PresetRidePaint &paint);

    // Parts, by their packed place in the part database (-1 none).
    bool SetInstalledPart(int carType, CAR_SLOT_ID slot, DBCarPart *part);
    bool SetInstalledPart(int carType, uint32_t slots_index, uint32_t parts_array_index, uint32_t kit_num,
                          CAR_SLOT_ID slot);
    bool SetInstalledPart(CAR_SLOT_ID slot, short packed);
    bool GetInstalledPart(CAR_SLOT_ID slot, int carType, DBCarPart &part) const;
    short GetInstalledPart(CAR_SLOT_ID slot) const;

    // Vinyl and decal layers.
    int GetNumVinyls() const;
    bool InsertVinylLayer(int index, DBCarPart *part);
    bool DeleteVinylLayer(int index);
    bool MoveVinylLayer(bool up, int index);
    void SetVinylMirror(int i, bool on);
    bool GetVinylMirror(int i) const;
    bool SetVinylPart(int i, DBCarPart *part);
    bool GetVinylPart(int i, DBCarPart &part) const;
    bool SetVinylTransform(int i, const VinylSystem::VinylTransformPacked *t);
    bool GetVinylTransform(int i, VinylSystem::VinylTransformPacked &t) const;
    bool SetVinylColor(int layer, int colour, DBCarPart *hue, uint8_t saturation, uint8_t brightness);
    bool GetVinylColor(int layer, int colour, DBCarPart &hue, uint8_t &saturation, uint8_t &brightness) const;
    int GetNumDecals() const;
    bool InsertDecalLayer(int index, DBCarPart *part);
    bool DeleteDecalLayer(int index);
    bool MoveDecalLayer(bool up, int index);
    void SetDecalMirror(int i, bool on);
    bool GetDecalMirror(int i) const;
    bool SetDecalPart(int i, DBCarPart *part);
    bool GetDecalPart(int i, DBCarPart &part) const;
    bool SetDecalTransform(int i, const VinylSystem::VinylTransformPacked *t);
    bool GetDecalTransform(int i, VinylSystem::VinylTransformPacked &t) const;
    bool SetDecalColor(int layer, int colour, DBCarPart *hue, uint8_t saturation, uint8_t brightness);
    bool GetDecalColor(int layer, int colour, DBCarPart &hue, uint8_t &saturation, uint8_t &brightness) const;

    void SetPaintSV(int paintSlot, float saturation, float variance);
    void SetSculptZoneAmount(int region, int zone, float amount);
    float GetSculptZoneAmount(int region, int zone) const;
    void SetTuningValue(uint32_t index, float value);
    float GetTuningValue(uint32_t index) const;
    void SetTuningValue(const Attrib::RefSpec &slider, float value);
    float GetTuningValue(const Attrib::RefSpec &slider) const;

    // Saved counts and kinds as the conversions use them: counts 0 to 20,
    // kinds and the livery in range, else their defaults (with a message
    // naming the field; the stored bytes stay as they are).
    int SafeNumVinylLayers() const;
    int SafeNumDecalLayers() const;
    int SafeType() const;
    KIT_TYPE SafeKitType() const;
    int SafeLiveryID() const;
};

#include "World/VehicleCustomizationsLayout.inc"
