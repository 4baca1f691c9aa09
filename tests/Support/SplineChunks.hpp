#pragma once
// Spline chunks (0x8003B000) laid out as the tools write them, for tests
// that load QuickSplines.

#include "Math/QuickSpline.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstring>
#include <vector>

struct SplineDesc {
    uint32_t hash = 0x1234;
    QuickSplineEndPointType end = QUICKSPLINE_LINE;
    float minParam = 0.0f;
    float maxParam = 0.0f;
    std::vector<bVector4> points;
    // Offset word X: the buffer starts at the boundary after payload + X + 16.
    uint32_t pointOffset = 48;
    int16_t countOverride = -1;
};

// One spline container with one child per description, laid out as the
// tools write it: record at payload + 16, points at payload + 64.
inline std::vector<uint8_t> WriteSplines(const std::vector<SplineDesc> &splines) {
    ChunkWriter w;
    w.BeginChunk(QUICKSPLINE_CHUNK_ID);
    for (const SplineDesc &d : splines) {
        w.BeginChunk(0x0003B001);
        w.WriteU32(0);
        w.WriteU32(d.pointOffset);
        w.WriteU32(0);
        w.WriteU32(0);
        QuickSpline rec;
        std::memset(&rec, 0, sizeof(rec));
        rec.nHash = d.hash;
        rec.EndPointType = d.end;
        rec.BasisType = QUICKSPLINE_OVERHAUSER;
        rec.MinParam = d.minParam;
        rec.MaxParam = d.maxParam;
        rec.NumControlPoints =
            static_cast<uint16_t>(d.countOverride >= 0 ? d.countOverride : d.points.size());
        rec.ControlPointsDirty = 1;
        w.Write(&rec, sizeof(rec));
        w.WriteU32(0);
        // Point -1, the points, then n and n + 1.
        std::vector<bVector4> buffer;
        buffer.push_back(bVector4(0, 0, 0, 0));
        buffer.insert(buffer.end(), d.points.begin(), d.points.end());
        buffer.push_back(bVector4(0, 0, 0, 0));
        buffer.push_back(bVector4(0, 0, 0, 0));
        w.Write(buffer.data(), buffer.size() * sizeof(bVector4));
        w.EndChunk();
    }
    w.EndChunk();
    return w.Bytes();
}
