/*
 * Fixes the byte layout of preset skins and cars, with size asserts that stop the build if a field
 * change would shift the data. Skins link into PresetSkinList through their node base, which is
 * the list that a lookup by name hash serves.
 */
#pragma once
// Front-end preset skins and preset cars, used in place in their chunks.

#include <cstdint>

#include "Nokra/bList32.hpp"
#include "VinylSystem/VinylTransform.hpp"
#include "World/VehicleCustomizations.hpp"

struct bChunk;

struct PresetVinylColor {
    uint32_t huePartNameHash;
    uint8_t saturation;
    uint8_t brightness;
    uint8_t pad[2];
};

struct PresetVinylLayer {
    uint32_t vinylPartNameHash;
    VinylSystem::VinylTransformPacked transform;
    PresetVinylColor colors[4];
};
static_assert(sizeof(PresetVinylLayer) == 44);

struct PresetSkin : bTNode32<PresetSkin> {
    char PresetName[32];
    CarPaintPartRecordPacked BodyPaint;
    PresetVinylLayer VectorVinyl;
};
static_assert(sizeof(PresetSkin) == 96);

struct PresetCar {
    bNode32 Node;
    char CarTypeName[32];
    char PresetName[32];
    uint64_t FEKey;
    uint64_t VehicleKey;
    uint32_t FilterBits;
    int32_t PhysicsLevel;
    int32_t PartNameHashes[165];
    int8_t customPaintsValid[12];
    CarPaintPartRecordPacked customPaints[12];
    // 17 rows of 11 bytes make 187; pad0 makes it 188, which keeps the vinyl layers on a 4-byte
    // boundary.
    uint8_t AutosculptPoseValues[17][11];
    uint8_t pad0;
    PresetVinylLayer VinylLayers[20];
    // Brings 1980 bytes to 1984, a multiple of the 64-bit keys' alignment.
    uint8_t pad1[4];
};
static_assert(sizeof(PresetCar) == 1984);

constexpr uint32_t kPresetSkinChunk = 0x30250;
constexpr uint32_t kPresetCarChunk = 0x30220;

extern bTList32<PresetSkin> PresetSkinList;

int LoaderFEPresetSkins(bChunk *chunk);
int UnloaderFEPresetSkins(bChunk *chunk);
int LoaderFEPresetCars(bChunk *chunk);
int UnloaderFEPresetCars(bChunk *chunk);
// The first loaded preset skin whose FEHashUpper name is the hash.
PresetSkin *FindFEPresetSkin(uint32_t hash);
