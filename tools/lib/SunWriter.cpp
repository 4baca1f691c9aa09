/*
 * Copies each sun description into a fixed-size record and writes the records one after another
 * into a single aligned chunk.
 */
#include "tools/lib/SunWriter.hpp"

#include "Nokra/bStringHash.hpp"

#include <cstring>

SunChunkInfo MakeSunChunkInfo(const SunSource &sun) {
    SunChunkInfo info;
    std::memset(&info, 0, sizeof(info));
    info.Version = sun.Version;
    info.NameHash = bStringHash(sun.Name.c_str());
    // The record was zeroed, so copying one character less than the field holds leaves the name
    // terminated. The hash above covers the full name, even where the stored one is cut.
    std::strncpy(info.Name, sun.Name.c_str(), sizeof(info.Name) - 1);
    info.PositionX = sun.Position[0];
    info.PositionY = sun.Position[1];
    info.PositionZ = sun.Position[2];
    info.CarShadowPositionX = sun.CarShadowPosition[0];
    info.CarShadowPositionY = sun.CarShadowPosition[1];
    info.CarShadowPositionZ = sun.CarShadowPosition[2];
    // Layers past the sixth are dropped, and unused ones stay zero.
    for (size_t i = 0; i < sun.Layers.size() && i < 6; ++i)
        info.SunLayers[i] = sun.Layers[i];
    return info;
}

void WriteSunChunk(ChunkWriter &w, const std::vector<SunSource> &suns) {
    w.BeginChunk(BCHUNK_SUN);
    w.AlignData(16);
    for (const SunSource &sun : suns) {
        const SunChunkInfo info = MakeSunChunkInfo(sun);
        w.Write(&info, sizeof(info));
    }
    w.EndChunk();
}
