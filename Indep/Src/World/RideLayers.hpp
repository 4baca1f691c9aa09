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

#include <string>

#include "VinylSystem/VinylTypes.hpp"

// One layer of the skin as the rasteriser draws it.
struct RasterizationLayer {
    uint32_t vinylNameHash = 0;
    bool mirror = false;
    VinylSystem::VinylTransform transform;
    VinylSystem::Quad location{};
    bool locationValid = false;
    VinylSystem::ColorPlat compareColors[4] = {};
    VinylSystem::ColorPlat replaceColors[4] = {};
    int numReplaceColors = 0;
    VinylSystem::ColorPlat fastColour = {};
    std::string debugName;
};

// A colour of a hue part ("RED", "GREEN", "BLUE") at a saturation and
// brightness (0-255).
VinylSystem::ColorPlat BuildColor(const DBCarPart *hue, uint8_t saturation, uint8_t brightness);
