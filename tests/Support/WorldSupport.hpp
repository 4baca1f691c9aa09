#pragma once
// A collision world made by the writers and loaded through the chunk
// loaders, as the resource loader would: map data, one island, the packs.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "SurfaceSupport.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WWorld.hpp"
#include "tools/lib/TaggedDataWriter.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/WorldWriter.hpp"

// The description in `text`; `error` says what could not be read.
inline WorldDescription WorldFromText(const std::string &text, std::string &error) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    WorldDescription world;
    ReadWorldDescription(lines, 1, world, error);
    return world;
}

// Ground y = a x + b z + c over the square |x|, |z| < half, in tiles small
// enough for packed strips, all of one surface.
inline WorldDescription PlaneWorld(float half, const char *surface, float a = 0.0f, float b = 0.0f,
                                   float c = 0.0f) {
    WorldDescription w;
    const int cells = 2 * half / 10.0f > 200.0f ? 200 : static_cast<int>(2 * half / 10.0f + 0.999f);
    w.mEdge = 2 * half / static_cast<float>(cells);
    w.mMinX = w.mMinZ = -half;
    w.mRows = w.mCols = static_cast<uint32_t>(cells);
    w.mIslands.push_back(
        WorldIslandDesc{0, 0, 0, static_cast<uint16_t>(cells), static_cast<uint16_t>(cells)});
    w.mPacks.emplace_back();
    const int n = static_cast<int>(2 * half / 350.0f) + 1;
    const float t = 2 * half / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            WorldInstance inst;
            const float cx = -half + t * (static_cast<float>(i) + 0.5f),
                        cz = -half + t * (static_cast<float>(j) + 0.5f);
            inst.mPos[0] = cx;
            inst.mPos[2] = cz;
            inst.mSurfaces.push_back(surface);
            WorldStrip s;
            for (int k = 0; k < 4; ++k) {
                const float x = cx + (k < 2 ? -t : t) * 0.5f, z = cz + (k % 2 ? t : -t) * 0.5f;
                s.mVerts.insert(s.mVerts.end(), {x - cx, a * x + b * z + c, z - cz});
            }
            inst.mStrips.push_back(s);
            w.mPacks.back().mInstances.push_back(inst);
        }
    }
    return w;
}

class LoadedWorld {
public:
    // `roads`, when given, are the road network's items written in place of the
    // world's; without `all_packs` only section 0's pack is loaded (the others
    // come with their streamed sections).
    explicit LoadedWorld(const WorldDescription &world, size_t island = 0,
                         const RoadNetworkItems *roads = nullptr, bool all_packs = true) {
        ++Live();
        WWorld::Init();
        std::string error;
        Add(roads ? WorldMapChunk(world, roads) : WorldMapChunk(world));
        Add(WorldIslandChunk(world, island));
        for (const WorldPack &p : world.mPacks)
            if (all_packs || p.mSection == 0)
                Add(WorldPackChunk(p, error));
        for (auto &c : mChunks)
            Load(*c);
    }
    ~LoadedWorld() {
        for (auto it = mChunks.rbegin(); it != mChunks.rend(); ++it)
            Unload(**it);
        WWorld::Close();
        // The world object and the surfaces hold collections of the vault
        // the test loaded: the last world of a test lets go of them, so the
        // next test's world starts afresh on its own vault.
        if (--Live() == 0) {
            delete WWorld::fgWorld;
            WWorld::fgWorld = nullptr;
            ForgetSurfaces();
        }
    }
    static int Load(ArenaImage &c) {
        bChunk *chunk = reinterpret_cast<bChunk *>(c.Data());
        return chunk->GetID() == 0x0003B801 ? LoaderWCollisionPack(chunk) : LoaderCarpWGrid(chunk);
    }
    static int Unload(ArenaImage &c) {
        bChunk *chunk = reinterpret_cast<bChunk *>(c.Data());
        return chunk->GetID() == 0x0003B801 ? UnloaderWCollisionPack(chunk) : UnloaderCarpWGrid(chunk);
    }
    ArenaImage &Chunk(size_t i) { return *mChunks[i]; }
    size_t NumChunks() const { return mChunks.size(); }

private:
    static int &Live() {
        static int live = 0;
        return live;
    }
    void Add(const std::vector<uint8_t> &bytes) {
        if (!bytes.empty())
            mChunks.push_back(std::make_unique<ArenaImage>(bytes));
    }
    std::vector<std::unique_ptr<ArenaImage>> mChunks;
};

// A circle of radius r about the origin in four quarter arcs, one road of two
// 4 m lanes.
inline RoadNetworkDescription CircleRoads(float r = 100.0f) {
    RoadNetworkDescription d;
    RoadProfileDesc p;
    p.mMiddle = 1;
    p.mLanes = {RoadLaneDesc{1, 4.0f, 2.0f}, RoadLaneDesc{1, 4.0f, 2.0f}};
    d.mProfiles.push_back(p);
    d.mRoads.push_back(RoadDesc{});
    const float k = 0.5523f * r;
    const float pts[4][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    const float tangents[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
        d.mNodes.push_back(RoadNodeDesc{{pts[i][0], 0.0f, pts[i][1]}, 0});
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        RoadSegmentDesc s;
        s.mNode[0] = i;
        s.mNode[1] = j;
        s.mRoad = 0;
        s.mCurved = true;
        for (int c = 0; c < 2; ++c) {
            s.mStartHandle[c * 2] = tangents[i][c] * k;
            s.mEndHandle[c * 2] = -tangents[j][c] * k;
        }
        d.mSegments.push_back(s);
    }
    return d;
}

// The sample disc's track's collision world as generated from the source
// tree's data/tracks/L6R_A.txt: every pack at once, as if each section
// were loaded.
inline WorldDescription SampleTrackWorld(const std::string &sourceDir, std::string &error) {
    trackgen::Region region;
    if (!trackgen::GenerateRegionFromFile(sourceDir + "/data/tracks/L6R_A.txt", region, error))
        return {};
    return region.Collision;
}

// The chunk of a world's pack of the given section, as LoadedWorld adds them
// (map, island, then the packs in order).
inline size_t PackChunkIndex(const WorldDescription &world, int section) {
    for (size_t i = 0; i < world.mPacks.size(); ++i)
        if (world.mPacks[i].mSection == section)
            return 2 + i;
    return 0;
}
