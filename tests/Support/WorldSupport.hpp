#pragma once
// A collision world made by the writers and loaded through the chunk
// loaders, as the resource loader would: map data, one island, the packs.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WWorld.hpp"
#include "tools/lib/TaggedDataWriter.hpp"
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

class LoadedWorld {
public:
    explicit LoadedWorld(const WorldDescription &world, size_t island = 0) {
        WWorld::Init();
        std::string error;
        Add(WorldMapChunk(world));
        Add(WorldIslandChunk(world, island));
        for (const WorldPack &p : world.mPacks)
            Add(WorldPackChunk(p, error));
        for (auto &c : mChunks)
            Load(*c);
    }
    ~LoadedWorld() {
        for (auto it = mChunks.rbegin(); it != mChunks.rend(); ++it)
            Unload(**it);
        WWorld::Close();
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
    void Add(const std::vector<uint8_t> &bytes) { mChunks.push_back(std::make_unique<ArenaImage>(bytes)); }
    std::vector<std::unique_ptr<ArenaImage>> mChunks;
};

// The sample disc's track, read from the source tree's data/.
inline WorldDescription SampleTrackWorld(const std::string &sourceDir, std::string &error) {
    const std::string path = sourceDir + "/data/world/L6R_A.world";
    FILE *f = std::fopen(path.c_str(), "rb");
    std::string text;
    if (!f) {
        error = "cannot read " + path;
        return {};
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return WorldFromText(text, error);
}
