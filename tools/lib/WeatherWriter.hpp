#pragma once
// Writes the weather-region chunk (0x34250) of a track bundle: its header
// and regions from the payload's first 16-byte boundary on.

#include "World/WeatherMan.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <string>
#include <vector>

struct WeatherRegionSource {
    std::string Name; // at most 31 characters
    RegionType Type = REGION_FOG;
    uint32_t FogColour = 0; // red in bits 0-7
    float Position[3] = {0, 0, 0};
    float Radius = 0.0f;
    float Intensity = 1.0f;
    float ScreenPos[2] = {0, 0};
    float Modifier = 0.0f;
};

GenericRegion MakeGenericRegion(const WeatherRegionSource &region);
// count -1 writes the regions' own count.
void WriteWeatherChunk(ChunkWriter &w, const std::vector<WeatherRegionSource> &regions,
                       int version = kWeatherManVersion, int count = -1);
// Reads "region <type> <name> <x y z> <radius> <intensity> <red green blue>
// [screen <x y> <modifier>]" lines ('#' starts a comment).
bool ReadWeatherDescription(const std::vector<std::string> &lines, std::vector<WeatherRegionSource> &out,
                            std::string &error);
