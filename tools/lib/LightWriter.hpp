#pragma once
// Writes the light chunks of a section: the light pack (0x80135000: the
// pack header, a light tree of one root leaf per up to 10 lights, and the
// light array, each sub-chunk's payload on a 16-byte boundary) and light
// materials (0x135200).

#include "Render/Flares.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <string>
#include <vector>

struct LightSource {
    std::string Name;
    uint8_t Type = ELIGHT_OMNI;
    uint8_t Attenuation = ELIGHT_ATTENUATION_NONE;
    uint32_t Colour = 0xFFFFFF;
    float Position[3] = {0, 0, 0};
    float Size = 10.0f;
    float Direction[3] = {0, 0, -1};
    float Intensity = 1.0f;
    float FarStart = 0.0f;
    float FarEnd = 0.0f;
};

struct LightPackSource {
    int Section = 0;
    int Version = kLightPackVersion;
    std::vector<LightSource> Lights;
    // The tree's boxes: one leaf per group of at most 10 lights, in order,
    // under a root spanning them all; each leaf covers its lights' spheres.
    bool WithTree = true;
};

// A section's lights as the bundle descriptions give them, one per line:
//   section <number>
//   omni|spot|ambient <name> <x> <y> <z> <size> <far start> <colour 0xBBGGRR>
//        [dir <x> <y> <z> cone <radians>]
//   material <name> <diffuse power> <specular power> <envmap power> [floor <0-1>]
//   flare <type 0-31> <x> <y> <z> [two-sided]
// A section's light-flare pack (0x80135100): header and flare records.
struct FlareSource {
    int Type;
    float X, Y, Z;
    uint8_t Flags = 0;
    float Direction[3] = {0, 0, -1};
};
struct LightsDescription {
    LightPackSource Pack;
    std::vector<FlareSource> Flares;
    std::vector<std::pair<std::string, eLightMaterialData>> Materials;
};
bool ReadLightsDescription(const std::vector<std::string> &lines, int first_line, LightsDescription &out,
                           std::string &error);

void WriteLightFlarePack(ChunkWriter &w, int section, const std::vector<FlareSource> &flares);

eLight MakeLight(const LightSource &light, int section);
void WriteLightPack(ChunkWriter &w, const LightPackSource &pack);
void WriteLightMaterial(ChunkWriter &w, const std::string &name, const eLightMaterialData &data,
                        int version = 3);
