#pragma once
// The vinyl and decal layers a ride carries: a part, its colours and its
// placement on the skin.

#include <cstdint>

#include "VinylSystem/VinylTransform.hpp"
#include "World/CarPart.hpp"

struct VinylColorPartInfo {
    DBCarPart hue{};
    uint8_t saturation = 0;
    uint8_t brightness = 0;
    uint8_t pad[2] = {};
};
static_assert(sizeof(VinylColorPartInfo) == 20);

struct VinylLayerPartInfo {
    DBCarPart vinyl{};
    VinylColorPartInfo colors[4];
    VinylSystem::VinylTransformPacked transform;
};
static_assert(sizeof(VinylLayerPartInfo) == 104);

struct DecalLayerPartInfo {
    DBCarPart decal{};
    VinylSystem::VinylTransformPacked transform;
    VinylColorPartInfo color;
};
static_assert(sizeof(DecalLayerPartInfo) == 44);
