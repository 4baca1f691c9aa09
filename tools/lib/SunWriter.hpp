#pragma once
// Writes the sun chunk (0x34202) of a track bundle: its sun descriptions
// from the payload's first 16-byte boundary on.

#include "World/Sun/Sun.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <string>
#include <vector>

struct SunSource {
    std::string Name; // "MIDDAY", "SUNSET"; at most 23 characters
    int Version = kSunInfoVersion;
    float Position[3] = {0, 0, 0};
    float CarShadowPosition[3] = {0, 0, 0};
    std::vector<SunLayer> Layers; // at most 6
};

void WriteSunChunk(ChunkWriter &w, const std::vector<SunSource> &suns);
SunChunkInfo MakeSunChunkInfo(const SunSource &sun);
