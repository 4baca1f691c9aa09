#pragma once
// Track path zones built in code: runs of square zones on the track plane.

#include <cstdint>
#include <cstring>
#include <vector>

#include "World/TrackPath.hpp"

// A run of square zones on the track plane, each 68 + 4 corners bytes.
struct ZoneRun {
    std::vector<uint8_t> mBytes;
    void Add(int type, float x0, float y0, float x1, float y1, int32_t data0 = 0) {
        TrackPathZone z{};
        z.Type = type;
        z.BBoxMin = bVector2(x0, y0);
        z.BBoxMax = bVector2(x1, y1);
        z.Data[0] = data0;
        z.NumPoints = 4;
        z.MemoryImageSize = static_cast<int16_t>(sizeof(TrackPathZone) + 4 * sizeof(bVector2));
        bVector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        size_t at = mBytes.size();
        mBytes.resize(at + z.MemoryImageSize);
        std::memcpy(&mBytes[at], &z, sizeof(z));
        std::memcpy(&mBytes[at + sizeof(z)], corners, sizeof(corners));
    }
    TrackPathZone *Zone(int i) {
        return reinterpret_cast<TrackPathZone *>(&mBytes[i * (sizeof(TrackPathZone) + 32)]);
    }
};
