/*
 * Turns weather regions into fixed-size binary records and writes them as one chunk.
 * ReadWeatherDescription parses text lines into sources, and WriteWeatherChunk puts a header
 * before the records that MakeGenericRegion builds from such sources. The records go out as raw
 * memory, so their layout is the file format.
 */
#include "tools/lib/WeatherWriter.hpp"

#include "Nokra/bStringHash.hpp"

#include <cstring>
#include <sstream>

GenericRegion MakeGenericRegion(const WeatherRegionSource &source) {
    GenericRegion r;
    // Clears padding and unset fields, which are written out too, and leaves the terminator that
    // strncpy omits for a long name.
    std::memset(static_cast<void *>(&r), 0, sizeof(r));
    std::strncpy(r.Name, source.Name.c_str(), sizeof(r.Name) - 1);
    r.Type = source.Type;
    r.FogColour = source.FogColour;
    r.PositionX = source.Position[0];
    r.PositionY = source.Position[1];
    r.PositionZ = source.Position[2];
    r.Radius = source.Radius;
    r.Intensity = source.Intensity;
    r.ScreenPosX = source.ScreenPos[0];
    r.ScreenPosY = source.ScreenPos[1];
    r.modifier = source.Modifier;
    // Hashes the copied name, so a name that was cut is hashed as stored.
    r.NameHash = bStringHash(r.Name);
    return r;
}

void WriteWeatherChunk(ChunkWriter &w, const std::vector<WeatherRegionSource> &regions, int version,
                       int count) {
    w.BeginChunk(BCHUNK_WEATHER_MAN);
    w.AlignData(16);
    WeatherManHeader h{};
    h.Version = version;
    // A given count goes into the header as it is; the loop still writes all the regions.
    h.NumRegions = count == -1 ? static_cast<int32_t>(regions.size()) : count;
    w.Write(&h, sizeof(h));
    for (const WeatherRegionSource &source : regions) {
        const GenericRegion r = MakeGenericRegion(source);
        w.Write(&r, sizeof(r));
    }
    w.EndChunk();
}

bool ReadWeatherDescription(const std::vector<std::string> &lines, std::vector<WeatherRegionSource> &out,
                            std::string &error) {
    // The index becomes the RegionType, so the order must follow that enum.
    static const char *const kTypes[NUM_REGION_TYPES] = {"rain",   "fog",     "snow",       "wind", "clear",
                                                         "tunnel", "horizon", "fog-volume", "bloom"};
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n]);
        std::string op, type;
        if (!(words >> op) || op[0] == '#')
            continue;
        WeatherRegionSource r;
        int red = 0, green = 0, blue = 0;
        bool ok = op == "region" && words >> type >> r.Name >> r.Position[0] >> r.Position[1] >>
                                        r.Position[2] >> r.Radius >> r.Intensity >> red >> green >> blue;
        int kind = -1;
        for (int k = 0; ok && k < NUM_REGION_TYPES; ++k)
            if (type == kTypes[k])
                kind = k;
        std::string more;
        if (ok && words >> more)
            ok = more == "screen" &&
                 static_cast<bool>(words >> r.ScreenPos[0] >> r.ScreenPos[1] >> r.Modifier);
        if (!ok || kind < 0 || r.Name.size() > 31) {
            error = "line " + std::to_string(n + 1) + ": cannot read \"" + lines[n] + "\"";
            return false;
        }
        r.Type = static_cast<RegionType>(kind);
        // Only the low 8 bits of a component are kept: 255 128 0 gives 0x000080FF.
        r.FogColour = static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
                      static_cast<uint32_t>(blue & 0xFF) << 16;
        // Regions read before a faulty line stay in out.
        out.push_back(r);
    }
    return true;
}
