#pragma once
// Writes emitter library chunks: effects placed in the track, with the
// proximity triggers that fire them.

#include <cstdint>
#include <vector>

#include "tools/lib/ChunkWriter.hpp"

struct EmitterTriggerSource {
    float Position[3] = {0.0f, 0.0f, 0.0f};
    float Radius = 5.0f;
    float ResetTime = 10.0f;
    uint16_t Probability = 65535;
};

struct EmitterLibrarySource {
    uint32_t GroupKey = 0;
    uint16_t Section = 0;
    float Position[3] = {0.0f, 0.0f, 0.0f};
    std::vector<EmitterTriggerSource> Triggers;
};

// One 0x3BC00 chunk of the libraries of a section.
void WriteEmitterLibraryPack(ChunkWriter &w, int section, const std::vector<EmitterLibrarySource> &libraries);
